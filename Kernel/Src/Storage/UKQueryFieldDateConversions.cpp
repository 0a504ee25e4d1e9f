/*
 * Turns dates into group values and captions for query rows. The date conversions replace a value
 * by the start of its week, month or year, taken from PeriodStart; the display conversions ignore
 * the value and word another column of the same row through PeriodText. Prepare must run before a
 * display conversion's Convert, because it finds that column.
 */
#include "UKQueryFieldDateConversions.h"

#include "UKAttrList.h"
#include "UKSysUtils.h"
#include "UKUtil.h"

void TQueryFieldDateConversion::Convert(const TVariant &value, const TAttrList &, TVariant &result)
{
    if (value.IsNull())
        result = TVariant::Null();
    else
        result = PeriodStart(value.AsDateTime());
}

TDateTime TQueryFieldWeekConversion::PeriodStart(TDateTime date) const
{
    return StartOfTheWeek(date);
}

TDateTime TQueryFieldMonthConversion::PeriodStart(TDateTime date) const
{
    return StartOfTheMonth(date);
}

TDateTime TQueryFieldYearConversion::PeriodStart(TDateTime date) const
{
    return StartOfTheYear(date);
}

TQueryFieldDisplayConversion::TQueryFieldDisplayConversion(const QString &dateFieldName)
    : m_dateFieldName(dateFieldName)
{
}

void TQueryFieldDisplayConversion::Prepare(TQueryBuilder *builder)
{
    // Looked up once so that Convert can read each row by index; until then the index is -1 and
    // names no column.
    m_dateFieldIndex = builder->FieldIndex(m_dateFieldName);
}

void TQueryFieldDisplayConversion::Convert(const TVariant &, const TAttrList &row, TVariant &result)
{
    if (row.IsNull(m_dateFieldIndex))
        result = TVariant::Null();
    else
        result = PeriodText(row.GetValue(m_dateFieldIndex).AsDateTime());
}

QString TQueryFieldDayDisplayConversion::PeriodText(TDateTime date) const
{
    return DateToStr(date);
}

QString TQueryFieldWeekDisplayConversion::PeriodText(TDateTime date) const
{
    return WeekCaption(date);
}

QString TQueryFieldMonthDisplayConversion::PeriodText(TDateTime date) const
{
    return MonthCaption(date);
}

QString TQueryFieldYearDisplayConversion::PeriodText(TDateTime date) const
{
    return YearCaption(date);
}

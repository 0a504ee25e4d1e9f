/*
 * Turns a period type and an offset from today into begin and end bounds, and derives display
 * text, SQL conditions and query parameters from them. GetBounds is the centre: the text, SQL and
 * reference date methods call it afresh, so their results follow the clock and are not cached.
 * Changes pass through a nesting counter that holds back OnChange until the outermost bracket
 * closes. ApplyDateRangeFilterOption maps a filter choice to a type and offset, asking a picker
 * where the user has to choose.
 */
#include "UKDateRange.h"

#include "UKAttrInfoTypes.h"
#include "UKCoatedObjectRegistry.h"
#include "UKException.h"
#include "UKStorage.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"

#include <cmath>
#include <functional>

namespace {

// A function-local static is built on first use, so the clock can be used during static
// initialisation too.
TDateRangeClock &Clock()
{
    static TDateRangeClock clock;
    return clock;
}

// The last moment of a day, as the bounds of a period end.
TDateTime EndOfDay(TDateTime day)
{
    return DateOf(day) + EncodeTime(23, 59, 59, 999).Value;
}

// Whole days from a to b (both taken without time).
int DaysBetween(TDateTime a, TDateTime b)
{
    // Dates are floating-point day counts; rounding keeps a tiny error from losing a day in the
    // cast to int.
    return int(std::lround(DateOf(b).Value - DateOf(a).Value));
}

const TCoatedClassRegistrar<TDateRange> UKDateRangeDateRangeRegistered;
// The comma expression exists only to run the registration while the module's statics are
// initialised.
const bool UKDateRangeModuleRegistered = (RegisterDataModule<TdmDateRangeType>(), true);

} // namespace

void SetDateRangeClock(const TDateRangeClock &clock)
{
    Clock() = clock;
}

TDateTime DateRangeToday()
{
    return DateOf(Clock() ? Clock()() : Date());
}

// ---- TDateRange ----

void TDateRange::InitAttrInfo(TAttrInfo *info)
{
    if (info->Name == u"DateRangeType")
    {
        auto *i = static_cast<TIntegerAttrInfo *>(info);
        i->Min = drtAll;
        i->Max = drtCustom;
        i->Flags = afHasMin | afHasMax;
    }
}

// The Null state is asked of the attribute and not read from the field, whose integer cannot
// express it.
TDateRangeType TDateRange::GetDateRangeType() const
{
    if (IsAttrNull(QStringLiteral("DateRangeType")))
        return drtAll;
    return TDateRangeType(DateRangeType);
}

void TDateRange::SetDateRangeType(TDateRangeType value)
{
    SetAttrValue(QStringLiteral("DateRangeType"), qint32(value));
}

// The offset is not a published attribute, so it opens its own change bracket. Setting the value
// it already has still counts as a change.
void TDateRange::SetOffset(qint32 value)
{
    TDateRangeChange change(*this);
    m_offset = value;
}

// First moves today by the offset, then widens the result to the whole period. With today at 15
// March 2024 and a month offset of -1, the reference is 15 February, and the bounds are 1 February
// and 29 February 23:59:59.999.
void TDateRange::GetBounds(TVariant &begin, TVariant &end) const
{
    const TDateRangeType type = GetDateRangeType();
    const TDateTime today = DateRangeToday();
    TDateTime ref = today;
    switch (type)
    {
    case drtDay:
        ref = today + m_offset;
        break;
    case drtWeek:
        ref = today + 7.0 * m_offset;
        break;
    case drtMonth:
        ref = IncMonth(today, m_offset);
        break;
    case drtYear:
        ref = IncMonth(today, 12 * m_offset);
        break;
    default:
        break;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(ref, year, month, day);
    switch (type)
    {
    case drtAll:
        begin = TVariant::Null();
        end = TVariant::Null();
        break;
    case drtDay:
        // Both bounds are the same midnight, without EndOfDay; this equality is what makes the SQL
        // condition a plain "=".
        begin = ref;
        end = ref;
        break;
    case drtWeek: {
        const TDateTime monday = StartOfTheWeek(ref);
        begin = monday;
        end = EndOfDay(monday + 6);
        break;
    }
    case drtMonth:
        begin = StartOfTheMonth(ref);
        end = EndOfDay(EncodeDate(year, month, DaysInAMonth(year, month)));
        break;
    case drtYear:
        begin = StartOfTheYear(ref);
        end = EndOfDay(EncodeDate(year, 12, 31));
        break;
    case drtCustom:
        // A custom period ignores the offset, and a Null attribute passes through as an open
        // bound.
        begin = AttrValue(AttrIndex(QStringLiteral("BeginDate")));
        end = AttrValue(AttrIndex(QStringLiteral("EndDate")));
        break;
    }
}

// The given format applies to single days and custom periods; weeks, months and years have fixed
// formats.
void TDateRange::GetDisplayText(const QString &dateFormat, QString &text) const
{
    const QString f = dateFormat.isEmpty() ? RuShortDateFormat() : dateFormat;
    TVariant begin;
    TVariant end;
    GetBounds(begin, end);
    // A Null bound formats as date 0, which its template leaves out.
    const TDateTime b = begin.IsNull() ? TDateTime() : begin.AsDateTime();
    const TDateTime e = end.IsNull() ? TDateTime() : end.AsDateTime();
    switch (GetDateRangeType())
    {
    case drtAll:
        text = KTr("Все даты");
        break;
    case drtDay:
        text = FormatDateTime(f, b);
        break;
    case drtWeek:
        text = Format(KTr("Нед %s - %s"), {FormatDateTime(u"dd/mm", b), FormatDateTime(RuShortDateFormat(), e)});
        break;
    case drtMonth:
        text = FormatDateTime(u"mmmm yyyy", b);
        break;
    case drtYear:
        text = FormatDateTime(KTr("yyyy год"), b);
        break;
    case drtCustom: {
        QString tpl;
        // The placeholders are numbered, so a template can use the end alone: with no begin,
        // "%1:s" still picks the second argument.
        if (!begin.IsNull() && !end.IsNull())
            tpl = KTr("%0:s - %1:s");
        else if (!begin.IsNull())
            tpl = KTr("с %0:s");
        else if (!end.IsNull())
            tpl = KTr("по %1:s");
        else
            tpl = KTr("Все даты");
        text = Format(tpl, {FormatDateTime(f, b), FormatDateTime(f, e)});
        break;
    }
    }
}

namespace {
// The column between two bounds, either of which may be missing; one day is
// an equality. Each operand is asked for only where its bound is set.
QString UKDateRangeCondition(const QString &columnName, const TVariant &begin, const TVariant &end,
                             const std::function<QString(const TVariant &)> &beginOperand,
                             const std::function<QString(const TVariant &)> &endOperand)
{
    // The comparison includes the time, so calendar weeks, months and years, which end at
    // 23:59:59.999, take the two-sided form below.
    if (!begin.IsNull() && !end.IsNull() && begin.AsDateTime() == end.AsDateTime())
        return columnName + QStringLiteral(" = ") + beginOperand(begin);
    QString condition;
    if (!begin.IsNull())
        condition = columnName + QStringLiteral(" >= ") + beginOperand(begin);
    if (!end.IsNull())
        condition = AndConditions(condition, columnName + QStringLiteral(" <= ") + endOperand(end));
    // Empty when both bounds are Null, meaning no restriction.
    return condition;
}
} // namespace

void TDateRange::GetSQLCondition(const QString &columnName, QString &condition) const
{
    TVariant begin;
    TVariant end;
    GetBounds(begin, end);
    const auto sqlDate = [](const TVariant &v) {
        // The quotes are part of the operand: 5 March 2024 is written as '2024-03-05'.
        return QLatin1Char('\'') + FormatDateTime(u"yyyy\"-\"mm\"-\"dd", v.AsDateTime()) + QLatin1Char('\'');
    };
    condition = UKDateRangeCondition(columnName, begin, end, sqlDate, sqlDate);
}

void TDateRange::GetSQLParamCondition(const QString &columnName, const QString &beginParam, const QString &endParam,
                                      QString &condition) const
{
    TVariant begin;
    TVariant end;
    GetBounds(begin, end);
    // The operands ignore the values and give only names, but the bounds still shape the text: a
    // single day names just beginParam, and an open side names no parameter.
    condition = UKDateRangeCondition(
        columnName, begin, end, [&beginParam](const TVariant &) { return QLatin1Char(':') + beginParam; },
        [&endParam](const TVariant &) { return QLatin1Char(':') + endParam; });
}

// Works the bounds out again, so the range must not change between building the condition and
// binding.
void TDateRange::BindSQLParams(IQuery &query, const QString &beginParam, const QString &endParam) const
{
    TVariant begin;
    TVariant end;
    GetBounds(begin, end);
    // Only the date part counts, as in the literal form.
    const auto bind = [&query](const QString &name, const TVariant &bound) {
        // A negative index means nothing to bind: the bound is open, or the query lacks the name,
        // as with endParam in a single-day condition.
        const int index = bound.IsNull() ? -1 : query.FindParam(name);
        if (index >= 0)
            query.SetParamValue(index, TVariant(DateOf(bound.AsDateTime())));
    };
    bind(beginParam, begin);
    bind(endParam, end);
}

TDateTime TDateRange::ReferenceDate() const
{
    TVariant begin;
    TVariant end;
    GetBounds(begin, end);
    if (!begin.IsNull())
        return begin.AsDateTime();
    if (!end.IsNull())
        return end.AsDateTime();
    return DateRangeToday();
}

void TDateRange::BeginChange()
{
    ++m_changeCount;
}

// The counter is already zero when DoChange runs, so a handler that changes the range sets off
// another notification.
void TDateRange::EndChange()
{
    KernelAssert(m_changeCount > 0, QStringLiteral("EndChange without BeginChange"));
    if (--m_changeCount == 0)
        DoChange();
}

void TDateRange::DoChange()
{
    if (OnChange)
        OnChange(this);
}

// Makes a lone attribute change notify by itself, after the inherited handling; within an outer
// bracket it only raises and lowers the counter.
void TDateRange::AttrChanged(int index)
{
    TDateRangeChange change(*this);
    TCoatedObject::AttrChanged(index);
}

void TDateRange::AssignTo(TCoatedObject &target) const
{
    auto *range = dynamic_cast<TDateRange *>(&target);
    if (!range)
    {
        TCoatedObject::AssignTo(target);
        return;
    }
    // The bracket is on the target, so the attribute copies and the offset reach its listeners as
    // one change, with the offset already in place.
    TDateRangeChange change(*range);
    TCoatedObject::AssignTo(target);
    range->m_offset = m_offset;
}

// ---- TdmDateRangeType ----

TdmDateRangeType::TdmDateRangeType()
{
    // The keys are the decimal values of TDateRangeType, so a new type needs an entry here and a
    // wider Max in InitAttrInfo.
    retDateRangeType->Enums.AddEnum(QStringLiteral("0"), KTr("Все даты"));
    retDateRangeType->Enums.AddEnum(QStringLiteral("1"), KTr("День"));
    retDateRangeType->Enums.AddEnum(QStringLiteral("2"), KTr("Неделя"));
    retDateRangeType->Enums.AddEnum(QStringLiteral("3"), KTr("Месяц"));
    retDateRangeType->Enums.AddEnum(QStringLiteral("4"), KTr("Год"));
    retDateRangeType->Enums.AddEnum(QStringLiteral("5"), KTr("Произвольно"));
}

TdmDateRangeType *dmDateRangeType()
{
    return DataModule<TdmDateRangeType>();
}

// ---- Filter options ----

QStringList DateRangeFilterOptionTexts()
{
    // The position of a text is its option number in TDateRangeFilterOptionIndex, so both orders
    // must change together.
    return {KTr("Все даты"),         KTr("Текущий год"),    KTr("Выбрать год..."),    KTr("Текущий месяц"),
            KTr("Выбрать месяц..."), KTr("Текущая неделя"), KTr("Выбрать неделю..."), KTr("Сегодня"),
            KTr("Выбрать день..."),  KTr("Выбрать период...")};
}

void ApplyDateRangeFilterOption(TDateRange &range, int option, IDateRangePickers &pickers)
{
    const TDateTime today = DateRangeToday();
    // Type and offset share one bracket, so listeners do not see the new type with the old offset.
    const auto set = [&range](TDateRangeType type, qint32 offset) {
        TDateRangeChange change(range);
        range.SetDateRangeType(type);
        range.SetOffset(offset);
    };
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(today, year, month, day);
    switch (option)
    {
    case droAll:
        // Stores Null instead of drtAll; the offset stays, but has no effect on this type.
        range.SetAttrValue(QStringLiteral("DateRangeType"), TVariant::Null());
        break;
    case droCurrentYear:
        set(drtYear, 0);
        break;
    case droSelectYear: {
        int y = 0, m = 0, d = 0;
        // The picker runs before any bracket opens, so a cancel leaves the range alone and sends
        // no notification. Choosing 2022 during 2024 gives -2.
        DecodeDate(pickers.SelectYear(range.ReferenceDate()), y, m, d);
        set(drtYear, y - year);
        break;
    }
    case droCurrentMonth:
        set(drtMonth, 0);
        break;
    case droSelectMonth: {
        int y = 0, m = 0, d = 0;
        // With today in February 2024, choosing November 2023 gives -12 + 11 - 2 = -3.
        DecodeDate(pickers.SelectMonth(range.ReferenceDate()), y, m, d);
        set(drtMonth, (y - year) * 12 + m - month);
        break;
    }
    case droCurrentWeek:
        set(drtWeek, 0);
        break;
    case droSelectWeek: {
        // Both dates go back to the start of their week, which makes the difference a multiple of
        // 7. From Monday 15 January 2024, choosing Sunday the 14th compares the 15th with the 8th
        // and gives -1, though the days are adjacent.
        const TDateTime chosen = pickers.SelectWeek(range.ReferenceDate());
        set(drtWeek, DaysBetween(StartOfTheWeek(today), StartOfTheWeek(chosen)) / 7);
        break;
    }
    case droToday:
        set(drtDay, 0);
        break;
    // The picker is evaluated as an argument, so it has returned before set touches the range.
    case droSelectDay:
        set(drtDay, DaysBetween(today, pickers.SelectDay(range.ReferenceDate())));
        break;
    case droSelectRange: {
        TVariant begin;
        TVariant end;
        // The picker starts from the current bounds, so a calendar period can be adjusted into a
        // custom one.
        range.GetBounds(begin, end);
        pickers.SelectDateRange(begin, end);
        // Opened only after the picker returns; it joins the type and both dates into one
        // notification.
        TDateRangeChange change(range);
        range.SetDateRangeType(drtCustom);
        range.SetAttrValue(QStringLiteral("BeginDate"), begin);
        range.SetAttrValue(QStringLiteral("EndDate"), end);
        break;
    }
    default:
        break;
    }
}

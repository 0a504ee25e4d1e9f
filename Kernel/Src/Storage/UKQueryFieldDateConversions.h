#pragma once
// Conversions that let a report group its rows by week, month or year: a date
// conversion puts every date on the first moment of its period, so equal
// periods fall together; a display conversion on a text calc field names the
// period of a date column. A day needs no date conversion.

#include "UKQueryBuilder.h"
#include "UKSysTypes.h"

#include <QString>

class TQueryFieldDateConversion : public IQueryFieldConversion
{
public:
    void Prepare(TQueryBuilder *) override {}
    // Null stays Null.
    void Convert(const TVariant &value, const TAttrList &row, TVariant &result) override;

protected:
    virtual TDateTime PeriodStart(TDateTime date) const = 0;
};

class TQueryFieldWeekConversion : public TQueryFieldDateConversion
{
protected:
    TDateTime PeriodStart(TDateTime date) const override;
};

class TQueryFieldMonthConversion : public TQueryFieldDateConversion
{
protected:
    TDateTime PeriodStart(TDateTime date) const override;
};

class TQueryFieldYearConversion : public TQueryFieldDateConversion
{
protected:
    TDateTime PeriodStart(TDateTime date) const override;
};

// Ignores the value it converts and reads the named date column of the row.
class TQueryFieldDisplayConversion : public IQueryFieldConversion
{
public:
    explicit TQueryFieldDisplayConversion(const QString &dateFieldName);
    // A name that is no column raises EUnknownFieldName.
    void Prepare(TQueryBuilder *builder) override;
    void Convert(const TVariant &value, const TAttrList &row, TVariant &result) override;

protected:
    virtual QString PeriodText(TDateTime date) const = 0;

private:
    QString m_dateFieldName;
    int m_dateFieldIndex = -1;
};

class TQueryFieldDayDisplayConversion : public TQueryFieldDisplayConversion
{
public:
    using TQueryFieldDisplayConversion::TQueryFieldDisplayConversion;

protected:
    QString PeriodText(TDateTime date) const override;
};

class TQueryFieldWeekDisplayConversion : public TQueryFieldDisplayConversion
{
public:
    using TQueryFieldDisplayConversion::TQueryFieldDisplayConversion;

protected:
    QString PeriodText(TDateTime date) const override;
};

class TQueryFieldMonthDisplayConversion : public TQueryFieldDisplayConversion
{
public:
    using TQueryFieldDisplayConversion::TQueryFieldDisplayConversion;

protected:
    QString PeriodText(TDateTime date) const override;
};

class TQueryFieldYearDisplayConversion : public TQueryFieldDisplayConversion
{
public:
    using TQueryFieldDisplayConversion::TQueryFieldDisplayConversion;

protected:
    QString PeriodText(TDateTime date) const override;
};

#pragma once
// The income and expense report data as a dynamics report groups it: by month
// (year * 100 + month of the row's date) and commodity, and by money type too
// when the rows keep their own money types.

#include "UKSysUtils.h"
#include "UVLIncomeExpenseReportData.h"

class TVLReportMonthConversion : public IQueryFieldConversion
{
public:
    void Prepare(TQueryBuilder *builder) override { m_date = builder->FieldIndex(QStringLiteral("TransferDate")); }
    void Convert(const TVariant &, const TAttrList &row, TVariant &result) override
    {
        int y = 0, m = 0, d = 0;
        DecodeDate(row.GetValue(m_date).AsDateTime(), y, m, d);
        result = qint32(y * 100 + m);
    }

private:
    int m_date = -1;
};

class TVLMonthItemReportData : public TIncomeExpenseReportData
{
public:
    QString GetTitle() const override { return QStringLiteral("Динамика доходов и расходов"); }

    // The custom period and the target money type (0: each row's own).
    void SetPeriod(TDateTime begin, TDateTime end, TId moneyType)
    {
        TIncomeExpenseReportFilter *f = Filter();
        {
            TDateRangeChange change(*f->DateRange);
            f->DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
            f->DateRange->SetAttrValue("BeginDate", begin);
            f->DateRange->SetAttrValue("EndDate", end);
        }
        f->SetAttrValue("MoneyType", moneyType);
    }

protected:
    // The month key reads only the date.
    TSummedDates SummedDates() override { return sdMonth; }
    void AfterPrepare() override
    {
        TIncomeExpenseReportData::AfterPrepare();
        AddCalcField(QStringLiteral("Month"), atInteger);
        SetConversion(QStringLiteral("Month"), std::make_shared<TVLReportMonthConversion>());
        AddGroupField(QStringLiteral("Month"));
        AddGroupField(QStringLiteral("Comm"));
        if (Filter()->MoneyType == 0)
            AddGroupField(QStringLiteral("MoneyType"));
    }
};

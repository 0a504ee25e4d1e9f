#pragma once
// Every money movement on its own row, by date and then by decreasing amount;
// budgets read their facts from it too.

#include "UVLIncomeExpenseReportData.h"

class TIncomeExpenseDetailedReportFilter : public TIncomeExpenseReportFilter
{
    K_COATED(TIncomeExpenseDetailedReportFilter, TIncomeExpenseReportFilter)
public:
    bool ShowQty = false;
    bool ShowRemarks = false;
    static void Published(TPublisher<TIncomeExpenseDetailedReportFilter> &p)
    {
        p.Field("ShowQty", &TIncomeExpenseDetailedReportFilter::ShowQty);
        p.Field("ShowRemarks", &TIncomeExpenseDetailedReportFilter::ShowRemarks);
    }
    // The report's own settings always have a value.
    static void InitAttrInfo(TAttrInfo *info)
    {
        TIncomeExpenseReportFilter::InitAttrInfo(info);
        if (QStringList{QStringLiteral("ShowQty"), QStringLiteral("ShowRemarks")}.contains(info->Name))
            info->NeverNull = true;
    }
};

class TIncomeExpenseDetailedReportData : public TIncomeExpenseReportData
{
    K_CLASS(TIncomeExpenseDetailedReportData, TIncomeExpenseReportData)
public:
    static QString Title();
    QString GetTitle() const override { return Title(); }
    std::unique_ptr<TIncomeExpenseReportFilter> CreateFilter() const override;
    TIncomeExpenseDetailedReportFilter *DetailedFilter()
    {
        return static_cast<TIncomeExpenseDetailedReportFilter *>(Filter());
    }

protected:
    void AfterPrepare() override;
};

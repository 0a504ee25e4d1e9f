/*
 * Declares the report's data together with the filter that adds the length of the period to the
 * family's common settings. The data class creates this filter type itself and reads the setting
 * back through DynamicsFilter.
 */
#pragma once
// Incomes, expenses and balance per day, week, month or year.

#include "UVLIncomeExpenseReportData.h"

enum TIncomeExpenseDynamicsReportGroupping : qint32 { iedrgDay = 0, iedrgWeek, iedrgMonth, iedrgYear };

class TIncomeExpenseDynamicsReportFilter : public TIncomeExpenseReportFilter
{
    K_COATED(TIncomeExpenseDynamicsReportFilter, TIncomeExpenseReportFilter)
public:
    // A plain integer, so it can hold a value outside the enumeration; the data class then groups
    // by day.
    qint32 Groupping = iedrgDay;
    static void Published(TPublisher<TIncomeExpenseDynamicsReportFilter> &p)
    {
        p.Field("Groupping", &TIncomeExpenseDynamicsReportFilter::Groupping);
    }
    // The report's own settings always have a value.
    static void InitAttrInfo(TAttrInfo *info)
    {
        TIncomeExpenseReportFilter::InitAttrInfo(info);
        if (QStringList{QStringLiteral("Groupping")}.contains(info->Name))
            info->NeverNull = true;
    }
};

class TIncomeExpenseDynamicsReportData : public TIncomeExpenseReportData
{
    K_CLASS(TIncomeExpenseDynamicsReportData, TIncomeExpenseReportData)
public:
    static QString Title();
    QString GetTitle() const override { return Title(); }
    std::unique_ptr<TIncomeExpenseReportFilter> CreateFilter() const override;
    // The cast holds because Filter() gets its object from the virtual CreateFilter; an override
    // in a derived class must return this filter type or a descendant.
    TIncomeExpenseDynamicsReportFilter *DynamicsFilter() { return static_cast<TIncomeExpenseDynamicsReportFilter *>(Filter()); }

protected:
    void AfterPrepare() override;
    TSummedDates SummedDates() override;
};

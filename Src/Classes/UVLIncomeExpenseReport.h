#pragma once
// The printed report base of the income and expense family: the template's
// totals per money type, the texts of the filter and the side's caption.

#include "UKAutoBuildReport.h"
#include "UKQueryDataGroups.h"
#include "UKType.h"

#include <QHash>

class TIncomeExpenseReportData;

class TIncomeExpenseReport : public TAutoBuildReport
{
public:
    // Each report gives its template file name ("Reports\" + name + ".frf") for the data;
    // the data is not owned.
    TIncomeExpenseReport(const QString &templateFileName, TIncomeExpenseReportData *data);
    // With a template made by the caller (tests, reports built in memory).
    TIncomeExpenseReport(const IReportTemplatePtr &reportTemplate, TIncomeExpenseReportData *data);

    TIncomeExpenseReportData *Data() const { return m_data; }

protected:
    void AfterOpenQuery(TReportDocument &document) override;
    // The column over the rows of a group (level -1: all) as display texts, one
    // line each: money types and units by their registries, quantities and sums as such.
    QString GroupTexts(const IQueryDataGroupsPtr &groups, const TVariantDynArray &keyValues, int level,
                       const QString &column) const;
    void GetValue(const QString &name, TVariant &value) override;
    void DoUserFunction(const QString &name, const TVariant &arg1, const TVariant &arg2, const TVariant &arg3,
                        TVariant &value) override;

private:
    // "Filter.<name>": the filter's texts; Empty when the name is not one of them.
    TVariant FilterValue(const QString &name) const;
    TIncomeExpenseReportData *m_data;
    IQueryDataGroupsPtr m_groups;
    // Each money type's place in the rows' order (by sign, then by id), when the rows show several.
    QHash<TId, int> m_moneyTypeOrder;
};

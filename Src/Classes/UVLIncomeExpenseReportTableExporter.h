#pragma once
// The spreadsheet export base of the income and expense family: columns are
// described by the operation registries, the sides and sums by its own attributes.

#include "UKRegistry.h"
#include "UKReportTableExporter.h"

class TIncomeExpenseReportTableExporter : public TReportDataTableExporter
{
public:
    explicit TIncomeExpenseReportTableExporter(TQueryBuilder *builder);
    ~TIncomeExpenseReportTableExporter() override;
    // The title of the report data.
    QString GetTitle() override;

protected:
    TRegistryAttr *GetFieldAttr(const QString &column) override;
    TVariant ShownValue(const QString &column, const TRegistryAttr *attr, const TVariant &value) override;
    // The columns whose empty reference bears the unclassified rows' name, as the printed report names it.
    virtual QStringList UnclassifiedColumns() { return {}; }

private:
    // "Income", "Expense", "Balance", "Qty", "TransferDateDisplay", "IsIncome"; the side an enumeration
    // of "Расход" and "Доход".
    std::unique_ptr<TRegistryItem> m_ownAttrs;
    std::shared_ptr<TRegistryFloat> m_qty; // no number format: the spreadsheet shows the decimals there are
    std::shared_ptr<TRegistryEnumType> m_side;
};

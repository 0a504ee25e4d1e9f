#include "UVLIncomeExpenseReportTableExporter.h"

#include "UKRegistryItemDM.h"
#include "UKTranslate.h"
#include "UKRegistryTypes.h"
#include "UVLIncomeExpenseReportData.h"
#include "UVLTransactionRegistry.h"

TIncomeExpenseReportTableExporter::TIncomeExpenseReportTableExporter(TQueryBuilder *builder)
    : TReportDataTableExporter(builder)
    , m_ownAttrs(std::make_unique<TRegistryItem>())
{
    const auto &money = DataModule<TdmRegistryTypes>()->rfMoney;
    m_ownAttrs->Attrs().AddAttr(QStringLiteral("Income"), KTr("Доход"))->SetAttrType(money);
    m_ownAttrs->Attrs().AddAttr(QStringLiteral("Expense"), KTr("Расход"))->SetAttrType(money);
    m_ownAttrs->Attrs().AddAttr(QStringLiteral("Balance"), KTr("Баланс"))->SetAttrType(money);
    m_ownAttrs->Attrs().AddAttr(QStringLiteral("IsIncome"), KTr("Доход"));
}

TIncomeExpenseReportTableExporter::~TIncomeExpenseReportTableExporter() = default;

QString TIncomeExpenseReportTableExporter::GetTitle()
{
    auto *data = dynamic_cast<TIncomeExpenseReportData *>(Builder());
    return data ? data->GetTitle() : QString();
}

TRegistryAttr *TIncomeExpenseReportTableExporter::GetFieldAttr(const QString &column)
{
    if (TRegistryAttr *attr = DataModule<TdmTransactionRegistry>()->riRepository->FindAttr(column))
        return attr;
    if (TRegistryAttr *attr = DataModule<TdmTransferItemInListRegistry>()->riRepository->FindAttr(column))
        return attr;
    if (TRegistryAttr *attr = m_ownAttrs->FindAttr(column))
        return attr;
    return TReportDataTableExporter::GetFieldAttr(column);
}

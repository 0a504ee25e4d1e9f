/*
 * Gives the table export of income and expense reports its title, column descriptions and
 * displayed values. The constructor fills a private registry item with attributes for the columns
 * these reports calculate themselves. GetFieldAttr resolves a result column against that item
 * before it tries the shared registries, and ShownValue replaces a missing value with the
 * unclassified name before the base class formats the rest.
 */
#include "UVLIncomeExpenseReportTableExporter.h"

#include "UKRegistryItemDM.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UKRegistryTypes.h"
#include "UVLDocumentRegistry.h"
#include "UVLIncomeExpenseReportData.h"
#include "UVLReportUtil.h"
#include "UVLTransactionRegistry.h"

TIncomeExpenseReportTableExporter::TIncomeExpenseReportTableExporter(TQueryBuilder *builder)
    : TReportDataTableExporter(builder)
    , m_ownAttrs(std::make_unique<TRegistryItem>())
    , m_qty(std::make_shared<TRegistryFloat>(-1))
{
    const auto &money = DataModule<TdmRegistryTypes>()->rfMoney;
    m_ownAttrs->Attrs().AddAttr(QStringLiteral("Income"), KTr("Доход"))->SetAttrType(money);
    m_ownAttrs->Attrs().AddAttr(QStringLiteral("Expense"), KTr("Расход"))->SetAttrType(money);
    m_ownAttrs->Attrs().AddAttr(QStringLiteral("Balance"), KTr("Баланс"))->SetAttrType(money);
    // A quantity with the decimals it has, as the reports print it (0,125), not rounded to hundredths.
    m_ownAttrs->Attrs().AddAttr(QStringLiteral("Qty"), KTr("Кол-во"))->SetAttrType(m_qty);
    // The period of a line as the dynamics report names it.
    m_ownAttrs->Attrs().AddAttr(QStringLiteral("TransferDateDisplay"), KTr("Период"));
    // The keys follow the coding the report data's conversions use for IsIncome: 1 is income, 0 is
    // expense.
    m_side = std::make_shared<TRegistryEnumType>();
    m_side->Enums.AddEnum(QStringLiteral("0"), KTr("Расход"));
    m_side->Enums.AddEnum(QStringLiteral("1"), KTr("Доход"));
    m_ownAttrs->Attrs()
        .AddAttr(QStringLiteral("IsIncome"), Format(u"%s / %s", {DataModule<TdmIncomeRegistry>()->riRepository->ObjectName,
                                                                 DataModule<TdmExpenseRegistry>()->riRepository->ObjectName}))
        ->SetAttrType(m_side);
}

TIncomeExpenseReportTableExporter::~TIncomeExpenseReportTableExporter() = default;

QString TIncomeExpenseReportTableExporter::GetTitle()
{
    // The title belongs to the report data class, so a builder of another type yields an empty
    // title.
    auto *data = dynamic_cast<TIncomeExpenseReportData *>(Builder());
    return data ? data->GetTitle() : QString();
}

TRegistryAttr *TIncomeExpenseReportTableExporter::GetFieldAttr(const QString &column)
{
    // The family's own columns first: the registries know other columns of these names.
    if (TRegistryAttr *attr = m_ownAttrs->FindAttr(column))
        return attr;
    // The order decides which caption and type win: a column known to both registries takes its
    // attribute from the transaction registry.
    if (TRegistryAttr *attr = DataModule<TdmTransactionRegistry>()->riRepository->FindAttr(column))
        return attr;
    if (TRegistryAttr *attr = DataModule<TdmTransferItemInListRegistry>()->riRepository->FindAttr(column))
        return attr;
    return TReportDataTableExporter::GetFieldAttr(column);
}

TVariant TIncomeExpenseReportTableExporter::ShownValue(const QString &column, const TRegistryAttr *attr,
                                                      const TVariant &value)
{
    // A numeric 0 counts as missing just like null or empty, but this matters only for the columns
    // listed in UnclassifiedColumns(). In other columns a 0 goes on to the base class as a real
    // value.
    const bool none = value.IsNullOrEmpty() || (value.IsNumeric() && value.AsInt64() == 0);
    if (none && UnclassifiedColumns().contains(column, Qt::CaseInsensitive))
        return UVLReportUnclassifiedName();
    return TReportDataTableExporter::ShownValue(column, attr, value);
}

/*
 * Supplies the values that a printed income and expense report asks for by name. AfterOpenQuery
 * prepares the groups and the order of the money types from the loaded rows. GetValue then answers
 * totals from them through GroupTexts, and names starting with "Filter." through FilterValue, but
 * only where the base class left the value empty. DoUserFunction adds one function that turns the
 * side's number into a caption. Names are compared without regard to case.
 */
#include "UVLIncomeExpenseReport.h"

#include "UKClassifier.h"
#include "UKRegistryItemDM.h"
#include "UKTranslate.h"
#include "UKTreeUtil.h"
#include "UKSysUtils.h"
#include "UKUtil.h"
#include "UVLDocumentRegistry.h"
#include "UVLIncomeExpenseReportData.h"
#include "UVLMoneyType.h"
#include "UVLRefBookRegistry.h"
#include "UVLReportUtil.h"
#include "UVLTransactionRegistry.h"

#include <QCollator>
#include <algorithm>
#include <numeric>

TIncomeExpenseReport::TIncomeExpenseReport(const QString &templateFileName, TIncomeExpenseReportData *data)
    : TIncomeExpenseReport(std::make_shared<TFileFreeRepTemplate>(templateFileName), data)
{
}

TIncomeExpenseReport::TIncomeExpenseReport(const IReportTemplatePtr &reportTemplate, TIncomeExpenseReportData *data)
    : TAutoBuildReport(reportTemplate, nullptr, data)
    , m_data(data)
{
}

void TIncomeExpenseReport::AfterOpenQuery(TReportDocument &document)
{
    TAutoBuildReport::AfterOpenQuery(document);
    m_groups = m_data->CreateGroups({QStringLiteral("MoneyType")});
    // Groups come in the order of their keys, the money types' ids; the rows come by sign. Totals list
    // the money types as the rows above them do, compared as the rows were sorted.
    m_moneyTypeOrder.clear();
    const int sign = m_data->FindFieldIndex(QStringLiteral("MoneyType.Sign")),
              moneyType = m_data->FindFieldIndex(QStringLiteral("MoneyType"));
    // Without both columns the order stays empty, and GroupTexts leaves the lines in the groups'
    // own order.
    if (sign < 0 || moneyType < 0)
        return;
    QHash<TId, const TAttrList *> byMoneyType; // a row of each
    for (int i = 0; i < m_data->RowCount(); ++i) {
        const TAttrList *row = m_data->GetRow(i);
        // A later row replaces an earlier one of the same money type; either will do, since only
        // the sign and the id are compared.
        byMoneyType.insert(row->GetValue(moneyType).AsInt64(), row);
    }
    QList<const TAttrList *> rows = byMoneyType.values();
    const TAttrListComparer comparer({sign, moneyType});
    std::sort(rows.begin(), rows.end(),
              [&comparer](const TAttrList *a, const TAttrList *b) { return comparer.Compare(*a, *b) < 0; });
    // Ranks start at 0: if money type 7 sorts before money type 3, then 7 gets 0 and 3 gets 1.
    for (qsizetype i = 0; i < rows.size(); ++i)
        m_moneyTypeOrder.insert(rows.at(i)->GetValue(moneyType).AsInt64(), int(i));
}

// Reads the column's values for the group, sorts their positions by money type and joins the
// display texts. Sums and money types go through the same ranks, so the second line of TotalIncome
// belongs to the money type on the second line of TotalMoneyTypes.
QString TIncomeExpenseReport::GroupTexts(const IQueryDataGroupsPtr &groups, const TVariantDynArray &keyValues,
                                         int level, const QString &column) const
{
    // Until AfterOpenQuery has run there are no groups, and the totals are empty texts.
    if (!groups)
        return QString();
    const auto is = [&column](const char *name) { return column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    // The income registries' attributes format expense figures as well. A column that is none of
    // the three named below is shown as a sum.
    TRegistryAttr *attr = nullptr;
    if (is("MoneyType"))
        attr = DataModule<TdmIncomeRegistry>()->riRepository->FindAttr(QStringLiteral("MoneyType"));
    else if (is("Qty"))
        attr = DataModule<TdmIncomeItemRegistry>()->riRepository->FindAttr(QStringLiteral("Qty"));
    else if (is("Comm.UnitType"))
        attr = DataModule<TdmCommodityRegistry>()->riRepository->FindAttr(QStringLiteral("UnitType"));
    else
        attr = DataModule<TdmIncomeItemRegistry>()->riRepository->FindAttr(QStringLiteral("Total"));
    TVariantDynArray values;
    groups->GetColumnValues(keyValues, level, values, m_data->FieldIndex(column));
    QList<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    // Positions are sorted rather than values, because the rank comes from a second list that runs
    // parallel to them. Quantities and units keep the groups' order.
    if (!m_moneyTypeOrder.isEmpty() && !is("Qty") && !is("Comm.UnitType")) {
        TVariantDynArray moneyTypes;
        groups->GetColumnValues(keyValues, level, moneyTypes, m_data->FieldIndex(QStringLiteral("MoneyType")));
        // A money type without a rank gets -1 and comes first. With ids 3 and 7 ranked 1 and 0,
        // the positions 0, 1 become 1, 0.
        const auto rank = [&](int i) { return m_moneyTypeOrder.value(moneyTypes.value(i).AsInt64(), -1); };
        std::stable_sort(order.begin(), order.end(), [&rank](int a, int b) { return rank(a) < rank(b); });
    }
    QStringList lines;
    for (int i : std::as_const(order))
        lines << (attr ? attr->DisplayTextOrDefault(values.at(i), QString()) : values.at(i).AsString());
    return lines.join(QStringLiteral("\r\n"));
}

namespace {

// Turns the chosen ids into a sorted list of names. An id with no node in the tree is left out
// without an error, and a list with no names at all reads "Нет".
QString UVLIncomeExpenseGroupNames(TIncomeExpenseReportFilter &filter)
{
    const IObjectSparseArrayPtr nodes = CollectTreeNodes(filter.GetCommGroupClassifier(), false);
    QStringList names;
    for (TId id : TextToIds(filter.CommGroups)) {
        TObject *node = nullptr;
        // This folder stands for all groups and is no group itself, so its caption is fixed
        // instead of being read from a node.
        if (id == TClassifierFolder::AllFolderId)
            names << KTr("Все");
        else if (nodes->TryGet(id, node) && dynamic_cast<TCoatedObject *>(node))
            names << static_cast<TCoatedObject *>(node)->GetAttrValue(QStringLiteral("Name")).AsString();
    }
    if (filter.ShowUnclassifiedComms)
        names << KTr("Неклассифицированные");
    // Compares by the locale's rules, where a plain string comparison would go by character codes.
    QCollator collator;
    std::sort(names.begin(), names.end(),
              [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return names.isEmpty() ? KTr("Нет") : names.join(QStringLiteral(", "));
}

} // namespace

TVariant TIncomeExpenseReport::FilterValue(const QString &name) const
{
    // Filter() creates the filter when there is none yet, which is why the pointer is used without
    // a test.
    TIncomeExpenseReportFilter &f = *m_data->Filter();
    const auto is = [&name](const char *n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("Period")) {
        QString text;
        f.DateRange->GetDisplayText(QString(), text);
        return text;
    }
    if (is("MoneyType"))
        return ReportMoneyTypeName(f.MoneyType);
    if (is("CommGroups"))
        return UVLIncomeExpenseGroupNames(f);
    if (is("Accounts"))
        return ReportListText(f.Accounts, QStringLiteral("Account"),
                                        DataModule<TdmAccountRegistry>()->riRepository->RepositoryCaption, KTr("Все"));
    if (is("Comms"))
        return ReportListText(f.Comms, QStringLiteral("Comm"), KTr("Доп. статьи"), KTr("Нет"));
    if (is("Organizations"))
        return ReportListText(f.Organizations, QStringLiteral("TradePlace"),
                                        DataModule<TdmOrganizationRegistry>()->riRepository->RepositoryCaption,
                                        KTr("Все"));
    if (is("UsersVL"))
        return ReportListText(f.UsersVL, QStringLiteral("UserVL"),
                                        DataModule<TdmUserVLRegistry>()->riRepository->RepositoryCaption, KTr("Все"));
    return TVariant();
}

void TIncomeExpenseReport::GetValue(const QString &name, TVariant &value)
{
    TAutoBuildReport::GetValue(name, value);
    if (!value.IsEmpty())
        return;
    // The template's variable, then the data column it lists. A pair is enough for another sum, as
    // GroupTexts formats unknown columns that way.
    static const QList<QPair<const char *, const char *>> totals = {{"TotalIncome", "Income"},
                                                                    {"TotalExpense", "Expense"},
                                                                    {"TotalBalance", "Balance"},
                                                                    {"TotalMoneyTypes", "MoneyType"}};
    for (const auto &[variable, column] : totals)
        if (name.compare(QLatin1String(variable), Qt::CaseInsensitive) == 0) {
            value = GroupTexts(m_groups, {}, -1, QLatin1String(column));
            return;
        }
    // Exactly two parts are accepted: "Filter.Period" passes "Period" on, while a name with a
    // second dot leaves the value empty.
    const QStringList parts = name.split(QLatin1Char('.'));
    if (parts.size() == 2 && parts.first().compare(QLatin1String("Filter"), Qt::CaseInsensitive) == 0)
        value = FilterValue(parts.last());
}

void TIncomeExpenseReport::DoUserFunction(const QString &name, const TVariant &arg1, const TVariant &arg2,
                                          const TVariant &arg3, TVariant &value)
{
    TAutoBuildReport::DoUserFunction(name, arg1, arg2, arg3, value);
    // Other functions, and a null or empty argument, keep whatever the base class put into the
    // value.
    if (name.compare(QLatin1String("GetIsIncomeDisplay"), Qt::CaseInsensitive) != 0 || arg1.IsNullOrEmpty())
        return;
    // 1 is the income side, as in the IsIncome column; any other number gives the expense caption.
    const QString caption = arg1.AsInteger() == 1 ? DataModule<TdmIncomeRegistry>()->riRepository->RepositoryCaption
                                                  : DataModule<TdmExpenseRegistry>()->riRepository->RepositoryCaption;
    // The single quotes are part of the value that the template receives.
    value = QStringLiteral("'%1'").arg(caption);
}

/*
 * Gives reports their common steps: amounts brought to one money type, groups lifted to an
 * ancestor, and SQL and caption texts made from id lists. The field conversions run inside a
 * query: Prepare sets them up for a run, Convert answers row by row, and ConvertId of the derived
 * class decides what is shown. The money converter instead rewrites the loaded rows of the builder
 * in place. Id lists go through the same parser for the SQL condition, the memory filter and the
 * caption, so all three read a list alike.
 */
#include "UVLReportUtil.h"

#include "UKClassifier.h"
#include "UKGraphBuilder.h"
#include "UKGraphUtil.h"
#include "UKQueryBuilder.h"
#include "UKRegistryItemDM.h"
#include "UKSQLTokenizer.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKTreeUtil.h"
#include "UKUtil.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeRateGetter.h"
#include "UVLRefBookRegistry.h"
#include "UVLTransactionRegistry.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// Column names become indexes here, so the builder must have its columns already, and they must
// not move before Execute.
TValuesMoneyTypeConverter::TValuesMoneyTypeConverter(TQueryBuilder *data, const QString &moneyTypeColumn,
                                                     const QString &signColumn, TId targetMoneyType,
                                                     const QStringList &valueColumns, const QString &dateColumn,
                                                     const QStringList &sumColumns)
    : m_data(data)
    , m_moneyTypeColumn(data->FieldIndex(moneyTypeColumn))
    , m_signColumn(data->FieldIndex(signColumn))
    , m_dateColumn(data->FieldIndex(dateColumn))
    , m_target(targetMoneyType)
{
    for (const QString &name : valueColumns)
        m_valueColumns << data->FieldIndex(name);
    for (const QString &name : sumColumns)
        m_sumColumns << data->FieldIndex(name);
}

void TValuesMoneyTypeConverter::Execute()
{
    const QString sign = DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign->DisplayText(TVariant(m_target));
    // Each row's day and money type read once: read in the sort's comparisons they
    // cost more than the whole conversion.
    struct TDatedRow
    {
        double Day;
        TId MoneyType;
        TAttrList *Row;
    };
    // Pointers to the rows are sorted, not the rows themselves, so the builder keeps its own
    // order.
    std::vector<TDatedRow> rows;
    rows.reserve(size_t(m_data->RowCount()));
    for (int i = 0; i < m_data->RowCount(); ++i) {
        TAttrList *row = m_data->GetRow(i);
        // Dropping the time of day lets purchases of one day share a rate: 45000.25 and 45000.75
        // both become 45000.
        rows.push_back({std::floor(row->GetValue(m_dateColumn).AsDateTime().Value),
                        row->GetValue(m_moneyTypeColumn).AsInt64(), row});
    }
    // The getter answers for days that never increase: last day first.
    std::sort(rows.begin(), rows.end(), [](const TDatedRow &a, const TDatedRow &b) { return a.Day > b.Day; });
    TMoneyTypeRateGetter getter(m_target);
    // After the descending sort the last element holds the earliest day and the first the latest.
    // An empty vector has neither, hence the check.
    if (!rows.empty())
        getter.SetSpan(TDateTime(rows.back().Day), TDateTime(rows.front().Day));
    // The rate of the pair's last day asked, kept while the days repeat.
    struct TLastRate
    {
        double Day;
        double Rate;
    };
    // One entry per source money type. Rows of one currency on days 5, 5 and 4 ask the getter
    // twice, not three times.
    QHash<TId, TLastRate> last;
    const TVariant target(m_target);
    for (const TDatedRow &dated : rows) {
        TAttrList &row = *dated.Row;
        // A rate is needed only for an amount to convert: nothing times any rate is nothing.
        const auto nonZero = [&row](int column) { return std::abs(row.GetDouble(column)) > 0.00001; };
        const bool amounts = std::any_of(m_valueColumns.cbegin(), m_valueColumns.cend(), nonZero) ||
                             std::any_of(m_sumColumns.cbegin(), m_sumColumns.cend(), nonZero);
        double rate = 1;
        // A row already in the target money type, or one with nothing but zero amounts, keeps the
        // rate of 1 and asks the getter nothing.
        if (dated.MoneyType != m_target && amounts) {
            auto it = last.find(dated.MoneyType);
            // A new day replaces the entry. As days only go down, the replaced one will not be
            // needed again.
            if (it == last.end() || it->Day != dated.Day)
                it = last.insert(dated.MoneyType, {dated.Day, getter.GetRate(TDateTime(dated.Day), dated.MoneyType)});
            rate = it->Rate;
        }
        for (int column : std::as_const(m_valueColumns))
            row.SetValue(column, row.GetDouble(column) * rate);
        for (int column : std::as_const(m_sumColumns))
            row.SetValue(column, ConvertSum(row.GetDouble(column), rate));
        // From here on the row counts as being in the target money type, so a second conversion to
        // the same target would use a rate of 1.
        row.SetValue(m_moneyTypeColumn, target);
        row.SetValue(m_signColumn, sign);
    }
}

void ConvertValuesToMoneyType(TQueryBuilder *data, const QString &moneyTypeColumn, const QString &signColumn,
                              TId targetMoneyType, const QStringList &valueColumns, const QString &dateColumn,
                              const QStringList &sumColumns)
{
    TValuesMoneyTypeConverter(data, moneyTypeColumn, signColumn, targetMoneyType, valueColumns, dateColumn, sumColumns)
        .Execute();
}

TParentBasicFieldConversion::TParentBasicFieldConversion(TClassifier *classifier, const QString &columnName,
                                                         int level)
    : m_classifier(classifier)
    , m_level(std::max(level, 1))
    , m_columnName(columnName)
{
}

void TParentBasicFieldConversion::Prepare(TQueryBuilder *builder)
{
    // The column index, the tree nodes and the cached answers belong to one run. Answers kept from
    // an earlier run could reflect an older tree.
    m_column = builder->FieldIndex(m_columnName);
    m_nodes = CollectTreeNodes(m_classifier, false);
    m_results.clear();
}

void TParentBasicFieldConversion::Convert(const TVariant &, const TAttrList &row, TVariant &result)
{
    const TVariant source = row.GetValue(m_column);
    // A missing group becomes id 0, which the ConvertId methods treat as no group.
    const TId id = source.IsNullOrEmpty() ? 0 : source.AsInt64();
    // Many rows share a group: its answer is worked out once per run.
    if (const auto known = m_results.constFind(id); known != m_results.cend()) {
        result = *known;
        return;
    }
    // The group, its ancestors, the folder of all groups and the root.
    m_path.clear();
    m_path << id;
    TObject *node = nullptr;
    // Climbs from the group to the root, so the path runs from the deepest node up. For an id not
    // in the tree it holds just that id.
    if (m_nodes->TryGet(id, node))
        for (auto *tree = dynamic_cast<TObjTreeObject *>(node); tree && (tree = tree->GetParentNode());)
            m_path << tree->Id();
    // The subtracted 2 stands for the folder and the root at the end. For group G in S in
    // top-level T the path is G, S, T, folder, root: level 1 gives index 2, T; level 2 gives S;
    // level 3 gives G. Level 4 would give -1, which is raised to 0, so G itself stands in.
    result = ConvertId(m_path.at(std::max(int(m_path.size()) - m_level - 2, 0)));
    m_results.insert(id, result);
}

TVariant TParentFieldConversion::ConvertId(TId id)
{
    return id == 0 ? TVariant::Null() : TVariant(qint64(id));
}

TParentNameFieldConversion::TParentNameFieldConversion(TClassifier *classifier, const IRepositoryLookupPtr &lookup,
                                                       const QString &columnName, int level)
    : TParentBasicFieldConversion(classifier, columnName, level)
    , m_lookup(lookup)
{
}

QString UVLReportUnclassifiedName()
{
    return KTr("Неклассифицированные");
}

TVariant TParentNameFieldConversion::ConvertId(TId id)
{
    if (id == 0)
        return UVLReportUnclassifiedName();
    TVariant name;
    // A missing lookup, an unknown id and an empty name all end in Null, distinct from the text
    // given to rows without a group.
    if (m_lookup && m_lookup->LookupValue(TVariant(qint64(id)), QStringLiteral("Name"), name) && !name.IsEmpty())
        return name;
    return TVariant::Null();
}

void TReferenceNameFieldConversion::Convert(const TVariant &value, const TAttrList &, TVariant &result)
{
    result = value.IsNullOrEmpty() ? TVariant(UVLReportUnclassifiedName()) : value;
}

void AddTrendGraph(TGraph *graph)
{
    // The key is built from the source graph's key, so the trend has one of its own on the same
    // chart.
    auto *trend = new TGraph(graph->Chart(), graph->ValueFormat(), false, ctGraph, {ctHistogram, ctGraph},
                             Format(KTr("Тренд (%s)"), {graph->Title()}), graph->Key() + QStringLiteral(" (Trend)"));
    trend->SetEnabledByDefault(false);
    trend->SetKeepsChartType(true);
    trend->SetColor(0);
    // The trend is computed from the points the graph has now, so call this after the graph has
    // been filled.
    FillTrendSeries(*graph, *trend);
    graph->Builder()->AddGraph(trend);
}

QString ReportIdsSQL(const TIdArray &ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (TId id : ids)
        parts << QString::number(id);
    // Ids 3, 7 and 12 give "3,7,12". An empty array gives an empty text, which would make a broken
    // IN (), so the caller has to rule that out.
    return parts.join(QLatin1Char(','));
}

QString ReportShortListCondition(const QString &path, const QString &list)
{
    const TIdArray ids = TextToIds(list);
    // The limit counts characters, not ids: "100001;100002;100003" is exactly 20 long and goes
    // into the SQL, while one more id drops the condition. A caller therefore has to filter the
    // loaded rows as well.
    if (list.isEmpty() || list.size() > 20 || ids.isEmpty())
        return QString();
    return QStringLiteral("%1 IN (%2)").arg(path, ReportIdsSQL(ids));
}

QSet<TId> ReportIdSet(const QString &list)
{
    QSet<TId> set;
    // Repeated ids collapse into one, and the set makes the check per row quick.
    for (TId id : TextToIds(list))
        set.insert(id);
    return set;
}

QString ReportColumnPath(const TQueryColumnMap &columnMap, const QString &column)
{
    // The map is searched by the upper-case name, and a column it lacks stands for its own path.
    // "Expense.Account" then becomes "Expense-*Account".
    QString path = columnMap.value(column.toUpper(), column);
    path.replace(QLatin1Char('.'), QStringLiteral("-*"));
    return path;
}

QStringList ReportSelectItems(const QString &fields)
{
    TSQLTokenizer tokenizer(fields);
    QStringList items;
    int depth = 0, start = 0;
    while (tokenizer.Next()) {
        const TSQLToken &t = *tokenizer.Token();
        if (t.Kind() == tkOpenParen)
            ++depth;
        else if (t.Kind() == tkCloseParen)
            --depth;
        else if (t.Kind() == tkComma && depth == 0) {
            // Token positions count from 1 and the text from 0, so Start() - 1 is the comma and
            // Start() the character after it. In "A,F(B,C)" the first comma has Start() 2: the
            // item is "A", and the next begins at index 2. The comma inside the parentheses is met
            // at depth 1 and skipped.
            items << fields.mid(start, t.Start() - 1 - start);
            start = t.Start();
        }
    }
    // What follows the last comma is added without a check, so an empty text gives one empty item.
    // Spaces around items are kept.
    return items << fields.mid(start);
}

QString ReportListText(const QString &list, const QString &attrName, const QString &caption,
                       const QString &emptyText)
{
    TRegistryAttr *attr = DataModule<TdmTransferItemInListRegistry>()->riRepository->FindAttr(attrName);
    QStringList names;
    // Without the attribute the ids themselves are shown as numbers.
    for (TId id : TextToIds(list))
        names << (attr ? attr->DisplayTextOrDefault(TVariant(id), QString()) : IdToStr(id));
    return Format(u"%s: %s", {caption, names.isEmpty() ? emptyText : names.join(QStringLiteral(", "))});
}

QString ReportMoneyTypeName(TId moneyType)
{
    if (moneyType == 0)
        return KTr("Исходная валюта");
    TMoneyType m;
    // The record is loaded anew on each call, so keep the result when many rows need it.
    m.LoadById(moneyType);
    return m.GetAttrValue(QStringLiteral("Name")).AsString();
}

QString ReportAttrFormat(TRegistryItem *item, const QString &attrName)
{
    TRegistryAttr *attr = item ? item->FindAttr(attrName) : nullptr;
    // A missing item, a missing attribute and a type other than float all give an empty format.
    auto *number = attr ? dynamic_cast<TRegistryFloat *>(attr->AttrType()) : nullptr;
    return number ? number->GetDisplayFormat() : QString();
}

QString ReportTemplateLiteral(const QString &text)
{
    QString quoted = text;
    // The text a'b becomes 'a''b'. An undoubled quote would end the literal early.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("'%1'").arg(quoted);
}

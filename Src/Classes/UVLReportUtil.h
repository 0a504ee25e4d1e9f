#pragma once
// Helpers shared by several reports: a group column turned into its ancestor
// at a nesting level, the conversion of amount columns of a report query into
// one money type by the rate of each row's day, and a chart's trend lines.

#include "UKObject.h"
#include "UKQueryBuilder.h"
#include "UKRegistry.h"
#include "UKSparseArray.h"
#include "UKType.h"

#include <QSet>
#include <QStringList>

class TClassifier;
class TGraph;
class TRegistryItem;

// A row's group id becomes its ancestor at depth Level of the classifier's
// tree (top-level groups are depth 1), or itself when it lies higher.
class TParentBasicFieldConversion : public IQueryFieldConversion
{
public:
    // A level below 1 counts as 1; the classifier is not owned.
    TParentBasicFieldConversion(TClassifier *classifier, const QString &columnName, int level);
    void Prepare(TQueryBuilder *builder) override;
    void Convert(const TVariant &value, const TAttrList &row, TVariant &result) override;
    int Level() const { return m_level; }

protected:
    virtual TVariant ConvertId(TId id) = 0;

private:
    TClassifier *m_classifier;
    int m_level;
    int m_column = -1;
    QString m_columnName;
    IObjectSparseArrayPtr m_nodes;
    QList<TId> m_path;
    QHash<TId, TVariant> m_results; // by group, within one run
};

// The ancestor's id; Null for no group.
class TParentFieldConversion : public TParentBasicFieldConversion
{
public:
    using TParentBasicFieldConversion::TParentBasicFieldConversion;

protected:
    TVariant ConvertId(TId id) override;
};

// The ancestor's name from the group repository's lookup; "Неклассифицированные"
// for no group, Null for an id the lookup does not know.
class TParentNameFieldConversion : public TParentBasicFieldConversion
{
public:
    TParentNameFieldConversion(TClassifier *classifier, const IRepositoryLookupPtr &lookup,
                               const QString &columnName, int level);

protected:
    TVariant ConvertId(TId id) override;

private:
    IRepositoryLookupPtr m_lookup;
};

// The one name of rows without a reference (a line without an article, an operation at no
// organization) in every report, spreadsheet, chart and panel.
QString UVLReportUnclassifiedName();

// A reference's name, and "Неклассифицированные" for rows that have none, as
// their group is named: a chart's category is never left without a text.
class TReferenceNameFieldConversion : public IQueryFieldConversion
{
public:
    void Prepare(TQueryBuilder *) override {}
    void Convert(const TVariant &value, const TAttrList &row, TVariant &result) override;
};

class TValuesMoneyTypeConverter : public TObject
{
    K_CLASS(TValuesMoneyTypeConverter, TObject)
public:
    // The sum columns are converted as the value columns are, then rounded to
    // the kopeck as every sum is when it is set: a report's totals, balances
    // and remains add up the very amounts its rows show.
    TValuesMoneyTypeConverter(TQueryBuilder *data, const QString &moneyTypeColumn, const QString &signColumn,
                              TId targetMoneyType, const QStringList &valueColumns, const QString &dateColumn,
                              const QStringList &sumColumns = {});
    // Every row: its values times the rate of its day (Null as 0), then the target's money type and sign.
    void Execute();

private:
    TQueryBuilder *m_data;
    int m_moneyTypeColumn;
    int m_signColumn;
    int m_dateColumn;
    QList<int> m_valueColumns;
    QList<int> m_sumColumns;
    TId m_target;
};

void ConvertValuesToMoneyType(TQueryBuilder *data, const QString &moneyTypeColumn, const QString &signColumn,
                              TId targetMoneyType, const QStringList &valueColumns, const QString &dateColumn,
                              const QStringList &sumColumns = {});

// A line of the graph's least-squares trend on the same chart, off until the
// user switches it on, black and a line whatever the chart type.
void AddTrendGraph(TGraph *graph);

// Ids are written as numbers: the list text is parsed first, so a text that
// is no id list raises before any SQL is made.
QString ReportIdsSQL(const TIdArray &ids);
// "path IN (ids)" while the list text is short (at most 20 characters) and not
// empty; longer lists are left to the rows' filter in memory.
QString ReportShortListCondition(const QString &path, const QString &list);
// The ids of a ";"-separated list; empty lets every row pass.
QSet<TId> ReportIdSet(const QString &list);
// The SQL path of a result column in a part: "." becomes the inner reference "-*".
QString ReportColumnPath(const TQueryColumnMap &columnMap, const QString &column);
// The items of a select list, split at its commas outside parentheses.
QStringList ReportSelectItems(const QString &fields);
// "<caption>: <names>" of an id list, the names through an attribute of the
// transfer item list registry ("Account", "TradePlace", "UserVL", "Comm").
QString ReportListText(const QString &list, const QString &attrName, const QString &caption,
                       const QString &emptyText);
// The money type's name; "Исходная валюта" for none.
QString ReportMoneyTypeName(TId moneyType);
// The display format of a float attribute of a registry item; empty when it has none.
QString ReportAttrFormat(TRegistryItem *item, const QString &attrName);
// A text literal of the template language: in single quotes, each one inside doubled.
QString ReportTemplateLiteral(const QString &text);

/*
 * Renders query objects to SQL text and, for a SELECT, replaces reference paths by alias.column
 * plus the joins that reach them. RenderSelect reads FROM into an alias map and passes the other
 * clauses through TPathResolver, which registers joins in one shared TReferenceJoins. The FROM
 * text is written only after that, because any clause can add a join or make an existing one
 * INNER. RenderUnion renders its parts one by one, each with its own aliases and joins. INSERT,
 * UPDATE and DELETE are put together from their fragments without resolving paths.
 */
#include "UKQueryWorks.h"
#include "UKException.h"
#include "UKSQLTokenizer.h"
#include "UKStorageException.h"

#include <QHash>

namespace {
const QString CRLF = QStringLiteral("\r\n");

void Check(bool condition, const char *what)
{
    if (!condition)
        RaiseKernelError(QString::fromLatin1(what));
}

QList<TSQLToken> Tokenize(const QString &text)
{
    QList<TSQLToken> tokens;
    TSQLTokenizer t(text);
    while (t.Next())
        tokens.append(*t.Token());
    return tokens;
}

bool IsArrow(TSQLTokenKind k)
{
    return k == tkForward || k == tkReverse || k == tkForwardInner || k == tkReverseInner;
}

// Resolves the clauses of one SELECT; the depths follow the scan.
class TPathResolver
{
public:
    TPathResolver(IStorage &storage, TAliasMap &aliasMap, const QString &text, const QStringList &fromAliases,
                  TReferenceJoins &joins)
        : m_storage(storage)
        , m_aliasMap(aliasMap)
        , m_text(text)
        , m_fromAliases(fromAliases)
        , m_joins(joins)
    {
    }

    QString Run();

private:
    QString Text(const TSQLToken &t) const { return m_text.mid(t.Start() - 1, t.Length()); }
    // Alias and column of the path tokens [first, last); empty when it stays as written.
    std::pair<QString, QString> ResolvePath(int first, int last) const;

    IStorage &m_storage;
    TAliasMap &m_aliasMap;
    const QString &m_text;
    const QStringList &m_fromAliases;
    TReferenceJoins &m_joins;
    QList<TSQLToken> m_tokens;
    // Parenthesis depth of the outermost nested SELECT being scanned, 0 outside one. Inside it a
    // bare name may belong to the sub-select's own tables, so only paths that begin with a known
    // alias are resolved.
    int m_subSelectDepth = 0;
};

// Scans the clause once: a word starts a path, the loop finds where it ends, and ResolvePath
// decides whether it is replaced. With FROM Doc d, where Doc.Account refers to table Account,
// Account->Name becomes Account1.Name and a join to Account as Account1 is registered.
QString TPathResolver::Run()
{
    m_tokens = Tokenize(m_text);
    TRecentTokens recent(2);
    TStringModifier modifier(m_text);
    int depth = 0;
    const int n = int(m_tokens.size());
    int i = 0;
    while (i < n) {
        const TSQLToken t = m_tokens.at(i);
        if (t.Kind() != tkWord) {
            if (t.Kind() == tkOpenParen) {
                ++depth;
            } else if (t.Kind() == tkCloseParen) {
                --depth;
                // A SELECT nested deeper does not move the mark: in (select .. (select ..)) it
                // stays 1 at depth 2 and is cleared when the outer parenthesis closes.
                if (depth < m_subSelectDepth)
                    m_subSelectDepth = 0;
            } else if (t.Kind() == tkSelect) {
                if (m_subSelectDepth == 0 && depth > 0)
                    m_subSelectDepth = depth;
            }
            recent.Add(t);
            ++i;
            continue;
        }
        // In Amount Total the second word names the output column and must not become d.Total,
        // even if the table has such a column.
        if (depth == 0) {
            const auto prev = recent.Get(0), prev2 = recent.Get(1);
            const bool afterValue = prev && prev->Kind() == tkBlank && prev2
                                    && (prev2->Kind() == tkWord || prev2->Kind() == tkCloseParen
                                        || prev2->Kind() == tkParam || prev2->Kind() == tkString);
            if (afterValue || (prev && prev->Kind() == tkCloseParen)) { // a column alias
                recent.Add(t);
                ++i;
                continue;
            }
        }
        // j ends one past the last token of the path. Outside braces a blank ends it; inside them
        // blanks separate column names, as in ExpenseItem<-{Expense Parent}Comm. A comma inside
        // braces stops the scan, and the missing bracket is reported below.
        int j = i + 1;
        bool braces = false;
        for (; j < n; ++j) {
            const TSQLTokenKind k = m_tokens.at(j).Kind();
            if (!braces) {
                if (k == tkWord || k == tkDot || IsArrow(k))
                    continue;
                if (k == tkOpenBrace) {
                    braces = true;
                    continue;
                }
                if (k == tkCloseBrace)
                    throw EUnexpectedToken(m_text, m_tokens.at(j).Start());
                break;
            }
            if (k == tkWord || k == tkBlank)
                continue;
            if (k == tkCloseBrace) {
                braces = false;
                continue;
            }
            if (k == tkOpenBrace)
                throw EUnexpectedToken(m_text, m_tokens.at(j).Start());
            break;
        }
        if (braces)
            throw ERRevRefBracketNotFound(m_text);
        // A path cannot end with an arrow: nothing names the column it reaches.
        if (IsArrow(m_tokens.at(j - 1).Kind()))
            throw EUnexpectedToken(m_text, m_tokens.at(j - 1).Start());
        const auto [alias, column] = ResolvePath(i, j);
        // Positions refer to the original text, since the tokens were read before any replacement.
        // An empty alias or column leaves the path as written, as for a function name.
        if (!alias.isEmpty() && !column.isEmpty())
            modifier.Replace(t.Start(), m_tokens.at(j - 1).End() - t.Start(), alias + QLatin1Char('.') + column);
        // The first word stands for the whole path, so after Account->Name and a blank the next
        // word is still recognised as a column alias.
        recent.Add(t);
        i = j;
    }
    return modifier.Apply();
}

// Finds the alias the path starts from, then walks the tokens: column holds the last word read,
// and each arrow moves alias to a joined row. In d.Account->Bank->Name the first arrow turns d and
// Account into Account1, the second turns Account1 and Bank into Bank1, and the result is
// Bank1.Name, if the columns refer to tables of the same names.
std::pair<QString, QString> TPathResolver::ResolvePath(int first, int last) const
{
    QString alias, column;
    int walk = first;
    const bool hasSecond = first + 1 < last;
    if (hasSecond && m_tokens.at(first + 1).Kind() == tkDot) {
        alias = Text(m_tokens.at(first));
        walk = first + 2;
    } else if (m_subSelectDepth == 0) {
        const QString t0 = Text(m_tokens.at(first));
        const TSQLTokenKind k1 = hasSecond ? m_tokens.at(first + 1).Kind() : tkOther;
        // Before a reverse arrow the first word is a table, not a column. The path starts from the
        // first FROM item whose table is referred to by a field of that table.
        if (k1 == tkReverse || k1 == tkReverseInner) {
            const IMetaDataPtr md = m_storage.GetMetaData(t0);
            for (const QString &fa : m_fromAliases) {
                const QString table = m_aliasMap.Table(fa);
                bool refers = false;
                for (int c = 0; c < md->FieldCount() && !refers; ++c)
                    refers = md->FieldInfo(c).ReferenceTable.compare(table, Qt::CaseInsensitive) == 0;
                if (refers) {
                    alias = fa;
                    break;
                }
            }
        } else {
            // The first FROM table that has the column wins, so the order of the items decides
            // between equal names.
            for (const QString &fa : m_fromAliases)
                if (m_storage.GetMetaData(m_aliasMap.Table(fa))->FindFieldIndex(t0) >= 0) {
                    alias = fa;
                    break;
                }
        }
    } else {
        return {};
    }
    if (alias.isEmpty() || !m_aliasMap.Contains(alias))
        return {};

    for (int k = walk; k < last; ++k) {
        const TSQLToken &t = m_tokens.at(k);
        switch (t.Kind()) {
        case tkWord: column = Text(t); break;
        case tkForward:
        case tkForwardInner: alias = m_joins.AddForward(alias, column, t.Kind() == tkForwardInner); break;
        case tkReverse:
        case tkReverseInner: {
            // Here column holds the table named before the arrow. Columns in braces are taken as
            // given; otherwise every field of that table that refers to the table of alias is
            // used.
            QStringList columns;
            if (k + 1 < last && m_tokens.at(k + 1).Kind() == tkOpenBrace) {
                k += 2;
                for (; k < last && m_tokens.at(k).Kind() != tkCloseBrace; ++k)
                    if (m_tokens.at(k).Kind() == tkWord)
                        columns << Text(m_tokens.at(k));
            } else {
                const QString fromTable = m_aliasMap.Table(alias);
                const IMetaDataPtr md = m_storage.GetMetaData(column);
                for (int c = 0; c < md->FieldCount(); ++c)
                    if (md->FieldInfo(c).ReferenceTable.compare(fromTable, Qt::CaseInsensitive) == 0)
                        columns << md->FieldInfo(c).Name;
            }
            alias = m_joins.AddReverse(alias, column, t.Kind() == tkReverseInner, columns);
            break;
        }
        default: break;
        }
    }
    return {alias, column};
}

// Collects the words written before a dot, such as Account1 in Account1.Name, so that NewAlias
// does not give a join a name the text already uses. They are upper-cased because NewAlias looks
// them up that way.
QSet<QString> ReservedWords(const QStringList &clauses)
{
    QSet<QString> words;
    for (const QString &clause : clauses) {
        const QList<TSQLToken> tokens = Tokenize(clause);
        for (int i = 0; i + 1 < tokens.size(); ++i)
            if (tokens.at(i).Kind() == tkWord && tokens.at(i + 1).Kind() == tkDot)
                words.insert(clause.mid(tokens.at(i).Start() - 1, tokens.at(i).Length()).toUpper());
    }
    return words;
}

// The output column names of a SELECT's field list, lower-cased.
QStringList OutputNames(const QString &fields)
{
    // The last word outside parentheses before a comma is the name: d.Account, sum(Amount) Total
    // gives account and total. A column without such a word adds an empty name, which keeps list
    // indexes in step with column positions.
    const QString text = fields.toLower();
    QStringList names;
    QString current;
    int depth = 0;
    TSQLTokenizer t(text);
    while (t.Next()) {
        const TSQLToken &tok = *t.Token();
        switch (tok.Kind()) {
        case tkOpenParen: ++depth; break;
        case tkCloseParen: --depth; break;
        case tkWord:
            if (depth == 0)
                current = t.TokenText(tok);
            break;
        case tkComma:
            if (depth == 0) {
                names << current;
                current.clear();
            }
            break;
        default: break;
        }
    }
    names << current;
    return names;
}

// Replaces each sort item that names an output column by its position, counted from 1, and keeps
// the direction: with the names account and total, Total DESC becomes 2 desc. An item that matches
// no name stays, in lower case.
QString UnionOrderBy(const QString &orderBy, const QString &firstFields)
{
    const QStringList names = OutputNames(firstFields);
    QStringList items = orderBy.toLower().split(QLatin1Char(','));
    for (QString &item : items) {
        QString examined = TrimSQL(item);
        QString ending;
        for (const QString &e : {QStringLiteral("desc"), QStringLiteral("asc")}) {
            // A blank or control character must precede the direction, so a column called mydesc
            // keeps its whole name. The size test comes first to keep the index from falling below
            // 0.
            if (examined.size() > e.size() && examined.endsWith(e)
                && examined.at(examined.size() - e.size() - 1).unicode() <= 32) {
                ending = e;
                examined = TrimSQL(examined.left(examined.size() - e.size() - 1));
                break;
            }
        }
        // An empty item must not match the empty name of an unnamed column.
        const int pos = examined.isEmpty() ? -1 : int(names.indexOf(examined));
        if (pos >= 0)
            item = QString::number(pos + 1) + (ending.isEmpty() ? QString() : QLatin1Char(' ') + ending);
    }
    return items.join(QLatin1Char(','));
}
} // namespace

QString TrimSQL(const QString &s)
{
    int b = 0, e = int(s.size());
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

ISelectQueryTextPtr TUnionSelectQueryText::GetPart(int index) const
{
    CheckIndex(index, 0, int(m_parts.size()) - 1);
    return m_parts.at(index);
}

quint8 TUnionSelectQueryText::GetUnionKind(int index) const
{
    CheckIndex(index, 0, int(m_kinds.size()) - 1);
    return m_kinds.at(index);
}

void TUnionSelectQueryText::AddPart(const ISelectQueryTextPtr &select, quint8 kind)
{
    // Both lists grow together, so one index serves part and kind. The first part's kind is
    // stored, but RenderUnion does not read it, as nothing precedes that part.
    m_parts.append(select);
    m_kinds.append(kind);
}

TReferenceJoin::TReferenceJoin(const QString &table, const QString &fromAlias, const QString &newAlias,
                               const QStringList &columns, bool reverse, bool inner)
    : m_table(table)
    , m_fromAlias(fromAlias)
    , m_newAlias(newAlias)
    , m_columns(columns)
    , m_reverse(reverse)
    , m_inner(inner)
{
}

// A forward join on d.Account gives LEFT JOIN Account Account1 ON d.Account = Account1.Id. A
// reverse join with two columns gives two conditions linked by OR, so a row that refers through
// either column is found.
QString TReferenceJoin::GetText() const
{
    if (m_columns.isEmpty())
        return {};
    QStringList conditions;
    for (const QString &c : m_columns) {
        // forward: the starting row's column equals the new row's Id;
        // reverse: the new rows' column equals the starting row's Id
        if (m_reverse)
            conditions << m_newAlias + QLatin1Char('.') + c + QStringLiteral(" = ") + m_fromAlias + QStringLiteral(".Id");
        else
            conditions << m_fromAlias + QLatin1Char('.') + c + QStringLiteral(" = ") + m_newAlias + QStringLiteral(".Id");
    }
    return (m_inner ? QStringLiteral("INNER") : QStringLiteral("LEFT")) + QStringLiteral(" JOIN ") + m_table
           + QLatin1Char(' ') + m_newAlias + QStringLiteral(" ON ") + conditions.join(QStringLiteral(" OR "));
}

TReferenceJoins::TReferenceJoins(IStorage &storage, TAliasMap &aliasMap, const QSet<QString> &reservedWords)
    : m_storage(storage)
    , m_aliasMap(aliasMap)
    , m_reserved(reservedWords)
{
}

TReferenceJoinPtr TReferenceJoins::GetJoin(int index) const
{
    CheckIndex(index, 0, int(m_joins.size()) - 1);
    return m_joins.at(index);
}

// Tries the table name with 1, 2 and so on until it is neither an alias nor reserved: if Account1
// is taken, Account gives Account2. The alias enters the map at once, so that the next call skips
// it and the next arrow of a path can find its table.
QString TReferenceJoins::NewAlias(const QString &table)
{
    for (int n = 1;; ++n) {
        const QString alias = table + QString::number(n);
        if (!m_aliasMap.Contains(alias) && !m_reserved.contains(alias.toUpper())) {
            m_aliasMap.Insert(alias, table);
            return alias;
        }
    }
}

QString TReferenceJoins::AddForward(const QString &alias, const QString &column, bool inner)
{
    // Paths with the same alias and column share one join, whichever clause they stand in, so
    // Account->Name and Account->Code read the same row.
    const QString key = alias.toUpper() + QLatin1Char('\n') + column.toUpper();
    TReferenceJoinPtr join = m_forward.value(key);
    if (!join) {
        const IMetaDataPtr md = m_storage.GetMetaData(m_aliasMap.Table(alias));
        const int idx = md->FindFieldIndex(column);
        Check(idx >= 0, "AddForward: the column is not in the table");
        const QString refTable = md->FieldInfo(idx).ReferenceTable;
        Check(!refTable.isEmpty(), "AddForward: the column has no foreign key");
        join = std::make_shared<TReferenceJoin>(refTable, alias, NewAlias(refTable), QStringList{column}, false, false);
        m_joins.append(join);
        m_forward.insert(key, join);
    }
    // This applies to a join found in the hash too: once one path asks for INNER, all paths
    // through the join get it, whatever the order of the clauses.
    if (inner)
        join->MakeInner();
    return join->NewAlias();
}

QString TReferenceJoins::AddReverse(const QString &alias, const QString &table, bool inner, const QStringList &columns)
{
    // The columns belong to the key because other columns reach other rows. Their order counts as
    // well: the same columns listed differently make a second join.
    const QString key = alias.toUpper() + QLatin1Char('\n') + table.toUpper() + QLatin1Char('\n')
                        + columns.join(QLatin1Char(';')).toUpper();
    TReferenceJoinPtr join = m_reverse.value(key);
    if (!join) {
        join = std::make_shared<TReferenceJoin>(table, alias, NewAlias(table), columns, true, false);
        m_joins.append(join);
        m_reverse.insert(key, join);
    }
    if (inner)
        join->MakeInner();
    return join->NewAlias();
}

QString ResolveReferencePaths(IStorage &storage, TAliasMap &aliasMap, const QString &text,
                              const QStringList &fromAliases, TReferenceJoins &joins)
{
    return TPathResolver(storage, aliasMap, text, fromAliases, joins).Run();
}

QString RenderSelect(IStorage *storage, const ISelectQueryText &select)
{
    IStoragePtr holder;
    if (!storage) {
        holder = GetStorage();
        storage = holder.get();
    }
    TAliasMap aliasMap;
    QStringList fromAliases, fromItems;
    // An item is a table with an optional alias: Account a gives table Account and alias a, while
    // Account alone serves as both and is written Account Account.
    for (const QString &rawItem : select.From().split(QLatin1Char(','))) {
        const QString item = TrimSQL(rawItem);
        Check(!item.isEmpty(), "RenderSelect: an empty item in FROM");
        const QStringList words = item.split(QLatin1Char(' '));
        const QString table = words.first(), alias = words.last();
        aliasMap.Insert(alias, table);
        fromAliases << alias;
        fromItems << table + QLatin1Char(' ') + alias;
    }
    // All clauses must be searched before the first is resolved; otherwise an alias generated for
    // the fields could clash with a prefix used in WHERE.
    TReferenceJoins joins(*storage, aliasMap,
                          ReservedWords({select.Fields(), select.Where(), select.GroupBy(), select.OrderBy()}));
    auto resolve = [&](const QString &clause) {
        return ResolveReferencePaths(*storage, aliasMap, clause, fromAliases, joins);
    };
    const QString fields = resolve(select.Fields());
    const QString groupBy = resolve(TrimSQL(select.GroupBy()));
    const QString orderBy = resolve(TrimSQL(select.OrderBy()));
    const QString where = resolve(TrimSQL(select.Where()));

    QString s = QStringLiteral("SELECT ");
    if (select.First() >= 0)
        s += QStringLiteral("FIRST ") + QString::number(select.First()) + QLatin1Char(' ');
    if (select.Distinct())
        s += QStringLiteral("DISTINCT ");
    // Each join follows the FROM item its path starts from: a join's condition
    // may name only the tables of its own item.
    QHash<QString, int> itemOf;
    for (int i = 0; i < fromAliases.size(); ++i)
        itemOf.insert(fromAliases.at(i).toUpper(), i);
    // Creation order puts a join after the one it starts from, so its item is already known. With
    // FROM Doc d,Unit u and the path d.Account->Bank->Name, Account1 starts from d and gets item
    // 0, and Bank1 takes 0 from Account1; both joins are written before the comma and Unit u.
    for (int i = 0; i < joins.JoinCount(); ++i) {
        const TReferenceJoinPtr join = joins.GetJoin(i);
        const int item = itemOf.value(join->FromAlias().toUpper(), int(fromItems.size()) - 1);
        itemOf.insert(join->NewAlias().toUpper(), item);
        fromItems[item] += CRLF + join->GetText();
    }
    s += fields + CRLF + QStringLiteral("FROM ") + fromItems.join(QLatin1Char(','));
    if (!where.isEmpty())
        s += CRLF + QStringLiteral("WHERE ") + where;
    if (!groupBy.isEmpty())
        s += CRLF + QStringLiteral("GROUP BY ") + groupBy;
    if (!orderBy.isEmpty())
        s += CRLF + QStringLiteral("ORDER BY ") + orderBy;
    return s;
}

QString RenderUnion(IStorage *storage, const IUnionSelectQueryText &unionText)
{
    Check(unionText.PartCount() > 0, "RenderUnion: a union needs at least one part");
    QString s = RenderSelect(storage, *unionText.GetPart(0));
    // A kind other than ukUnion is written as UNION ALL, which keeps duplicate rows.
    for (int i = 1; i < unionText.PartCount(); ++i)
        s += CRLF + (unionText.GetUnionKind(i) == ukUnion ? QStringLiteral("UNION") : QStringLiteral("UNION ALL")) + CRLF
             + RenderSelect(storage, *unionText.GetPart(i));
    const QString orderBy = TrimSQL(unionText.OrderBy());
    if (orderBy.isEmpty())
        return s;
    // A single part is a plain SELECT and can be sorted by names, so they are kept. For more parts
    // the first one's fields supply the names, as they name the columns of the whole union.
    if (unionText.PartCount() == 1)
        return s + CRLF + QStringLiteral("ORDER BY ") + orderBy;
    // A union can only be ordered by result columns: names become positions.
    return s + CRLF + QStringLiteral("ORDER BY ") + UnionOrderBy(orderBy, unionText.GetPart(0)->Fields());
}

QString RenderInsert(const IInsertQueryText &insert)
{
    // Fields and values are pasted as given, so the caller must keep them equal in number and
    // order.
    return QStringLiteral("INSERT INTO ") + insert.TableName() + QStringLiteral(" (") + insert.Fields()
           + QStringLiteral(") VALUES (") + insert.Values() + QLatin1Char(')');
}

QString RenderUpdate(const IUpdateQueryText &update)
{
    QString s = QStringLiteral("UPDATE ") + update.TableName() + QStringLiteral(" SET ") + update.Fields();
    // A condition of blanks alone counts as none; the statement then has no WHERE and updates
    // every row of the table.
    const QString where = TrimSQL(update.Where());
    if (!where.isEmpty())
        s += QStringLiteral(" WHERE ") + where;
    return s;
}

QString RenderDelete(const IDeleteQueryText &del)
{
    QString s = QStringLiteral("DELETE FROM ") + del.TableName();
    // As in RenderUpdate, an empty condition drops WHERE, and the statement then deletes every row
    // of the table.
    const QString where = TrimSQL(del.Where());
    if (!where.isEmpty())
        s += QStringLiteral(" WHERE ") + where;
    return s;
}

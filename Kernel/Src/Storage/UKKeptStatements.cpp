/*
 * Turns a statement text into its positional form and keeps prepared Firebird statements between
 * queries. The constructor of a statement only parses; the engine's handles are set elsewhere and
 * end here, either freed through the engine or merely released. The pool holds idle statements in
 * a list, latest given back first, with a hash from text to list positions, and both must change
 * together. Take hands a statement over entirely, and GiveBack decides whether it returns to the
 * pool. Drop and Abandon empty the pool and raise the generation, so statements out at that moment
 * are freed when they come back.
 */
#include "UKKeptStatements.h"

#include <firebird/Interface.h>

using namespace Firebird;

namespace {

// ":Name" markers to "?", skipping literals, quoted names and comments.
void ParseParams(const QString &sql, QString &positional, QStringList &names, QList<int> &markers)
{
    // One pass copies the text and records markers as it goes. For "A = :X and B = :x and C = ?"
    // the names become "X" and "", and the markers 0, 0, 1: a repeated name shares its parameter
    // whatever its case, while each "?" gets a parameter of its own.
    positional.clear();
    positional.reserve(sql.size());
    const int n = int(sql.size());
    auto isNameChar = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
               || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_') || c == QLatin1Char('$');
    };
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    // A doubled quote stays inside the literal, so in 'it''s :x' the ":x" is still
                    // text and not a marker.
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed literal leaves j at n; the clamp then copies the rest of the text and
            // ends the loop.
            j = std::min(j + 1, n);
            positional += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            int j = int(sql.indexOf(QLatin1Char('\n'), i));
            j = j < 0 ? n : j;
            positional += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int j = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            j = j < 0 ? n : j + 2;
            positional += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameChar(sql.at(i + 1))) {
            int j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            int idx = -1;
            // Empty names belong to "?" markers and are never matched.
            for (int k = 0; k < names.size(); ++k)
                if (!names.at(k).isEmpty() && names.at(k).compare(name, Qt::CaseInsensitive) == 0) {
                    idx = k;
                    break;
                }
            if (idx < 0) {
                idx = int(names.size());
                names << name;
            }
            markers << idx;
            positional += QLatin1Char('?');
            i = j;
        } else if (c == QLatin1Char('?')) {
            markers << int(names.size());
            names << QString();
            positional += c;
            ++i;
        } else {
            positional += c;
            ++i;
        }
    }
}

} // namespace

TPreparedStatement::TPreparedStatement(const QString &sql)
    : Sql(sql)
{
    ParseParams(sql, PositionalSql, ParamNames, MarkerParams);
}

void TPreparedStatement::ReleaseHandles()
{
    // The pointers are cleared below, so a second call does nothing and IsPrepared turns false.
    if (InMeta)
        InMeta->release();
    if (OutMeta)
        OutMeta->release();
    if (Statement)
        Statement->release();
    InMeta = OutMeta = nullptr;
    Statement = nullptr;
}

void TPreparedStatement::Unprepare(ThrowStatusWrapper &status)
{
    if (Statement) {
        // After a successful free the pointer is cleared, or ReleaseHandles would release the
        // statement twice. When free throws, the pointer is still set and ReleaseHandles gives up
        // the reference instead.
        try {
            Statement->free(&status);
            Statement = nullptr; // freed, which releases it
        } catch (...) {
        }
    }
    ReleaseHandles();
}

TKeptStatements::~TKeptStatements()
{
    // The attachment's end drops them; whatever is left has lost its attachment.
    for (TPreparedStatementPtr &p : m_free)
        p->ReleaseHandles();
}

TPreparedStatementPtr TKeptStatements::Take(const QString &sql)
{
    const auto found = m_byText.find(sql);
    if (found == m_byText.end())
        return std::make_unique<TPreparedStatement>(sql);
    // The list position is copied out first, because erasing the hash entry ends the use of
    // "found".
    const TList::iterator it = found.value();
    m_byText.erase(found);
    TPreparedStatementPtr p = std::move(*it);
    m_free.erase(it);
    return p;
}

void TKeptStatements::GiveBack(TPreparedStatementPtr statement, ThrowStatusWrapper &status)
{
    if (!statement->IsPrepared() || statement->ChangesSchema || statement->Generation != m_generation
        || m_byText.count(statement->Sql) >= MaxPerText) {
        statement->Unprepare(status);
        return;
    }
    // The text is copied before the move, since the hash still needs it as a key afterwards.
    const QString sql = statement->Sql;
    m_free.push_front(std::move(statement));
    m_byText.insert(sql, m_free.begin());
    // Each call adds at most one statement, so dropping one from the back is enough: the 129th
    // pushes out the one given back longest ago.
    if (int(m_free.size()) > MaxKept) {
        const TList::iterator oldest = std::prev(m_free.end());
        (*oldest)->Unprepare(status);
        Forget(oldest);
    }
}

void TKeptStatements::Forget(TList::iterator it)
{
    // Several kept statements may share the text, so the entry is told by its list position. It
    // has to go before the list node, which owns the text being compared; Unprepare leaves that
    // text in place.
    for (auto h = m_byText.find((*it)->Sql); h != m_byText.end() && h.key() == (*it)->Sql; ++h)
        if (h.value() == it) {
            m_byText.erase(h);
            break;
        }
    m_free.erase(it);
}

TKeptStatements::TList TKeptStatements::TakeAll()
{
    // The pool is already empty and in its new generation before the caller touches the first
    // handle.
    ++m_generation;
    m_byText.clear();
    TList taken;
    taken.swap(m_free);
    return taken;
}

void TKeptStatements::Drop(ThrowStatusWrapper &status)
{
    for (TPreparedStatementPtr &p : TakeAll())
        p->Unprepare(status);
}

void TKeptStatements::Abandon()
{
    for (TPreparedStatementPtr &p : TakeAll())
        p->ReleaseHandles();
}

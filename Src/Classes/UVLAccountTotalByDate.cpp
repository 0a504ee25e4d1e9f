/*
 * Rebuilds the stored running totals of accounts by date from the operations that moved their
 * balances. TotalInvalidDate steers the work: checkpoints before it are kept, those from it on are
 * recomputed, and a null date means the whole history. RebuildAccountTotals wraps one transaction
 * around Rebuild, which deletes the outdated rows, merges the operations of all adjusters by date,
 * inserts the new totals and then moves the invalid date forward. MakeLastTotalBeforeQuery
 * supplies the balance from which such a run continues.
 */
#include "UVLAccountTotalByDate.h"

#include "UKAmountSum.h"
#include "UKCoatedObjectRegistry.h"
#include "UKSysUtils.h"
#include "UKUtil.h"
#include "UVLAccount.h"
#include "UVLAccountAdjust.h"

#include <QMap>
#include <QSet>
#include <vector>

namespace {

// "a.Id IN (...)" over the given ids, in lists the server accepts; empty for no ids.
QString AccountCondition(const TIdArray &ids)
{
    if (ids.isEmpty())
        return QString();
    QStringList parts;
    for (qsizetype i = 0; i < ids.size(); i += 1000) {
        QStringList chunk;
        for (qsizetype j = i; j < qMin(ids.size(), i + 1000); ++j)
            chunk << QString::number(ids[j]);
        parts << QStringLiteral("a.Id IN (") + chunk.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    // Several lists are joined by OR and need the outer parentheses, because callers append the
    // result with AND. 2500 ids make lists of 1000, 1000 and 500.
    return parts.size() == 1 ? parts.first() : QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QString AndCondition(const QString &a, const QString &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    // Adds no parentheses, so an operand containing OR must bring its own.
    return a + QStringLiteral(" AND ") + b;
}

// The operations of one adjuster on the selected accounts, in date order,
// undated ones first.
struct TAdjusterCursor
{
    IQueryPtr Query;
    bool Subtract = false;
    bool Active = false;
    TVariant Date;

    // Once the rows run out, Date keeps its last value, so Active has to be checked before Date is
    // used.
    void Fetch()
    {
        Active = Query->Next();
        if (Active)
            Date = Query->GetValue(1);
    }
};

IQueryPtr OpenAdjusterQuery(const IStoragePtr &storage, const TAccountAdjuster *adj, const QString &accountCond,
                            const TVariant &toDate)
{
    // A reverse path from Account over the adjuster's account column.
    const QString path = adj->RecordClass->GetTableName() + QStringLiteral("*-{") + adj->AccountAttr + u'}';
    const QString date = path + adj->DateAttr;
    auto select = std::make_shared<TSelectQueryText>(QStringLiteral("Account a"));
    select->SetFields(QStringLiteral("a.Id, ") + date + QStringLiteral(" OpDate, ") + path + adj->AmountAttr
                      + QStringLiteral(" Amount"));
    // An undated operation counts before every date: it is read whatever the
    // invalid date, and the merge adds it where the running total starts from zero.
    QString dated = u'(' + date + QStringLiteral(" >= a.TotalInvalidDate OR a.TotalInvalidDate IS NULL)");
    if (!toDate.IsNullOrEmpty())
        dated += QStringLiteral(" AND ") + date + QStringLiteral(" <= :ToDate");
    // A comparison with a null date is never true in SQL, so undated operations need this separate
    // test to be read.
    QString where = u'(' + date + QStringLiteral(" IS NULL OR (") + dated + QStringLiteral("))");
    for (const QString &name : adj->FilterNames)
        where = AndCondition(where, path + name + QStringLiteral(" = :") + name);
    where = AndCondition(where, accountCond);
    select->SetWhere(where);
    // The merge treats a cursor's current row as its earliest remaining one, which holds only for
    // sorted rows.
    select->SetOrderBy(date);
    IQueryPtr q = storage->CreateQuery(select);
    // FilterNames and FilterValues run in parallel: each name serves both as the column compared
    // and as the parameter that receives the value at the same index.
    for (int i = 0; i < adj->FilterNames.size(); ++i)
        q->SetParamValueByName(adj->FilterNames[i], adj->FilterValues[i]);
    if (!toDate.IsNullOrEmpty())
        q->SetParamValueByName(QStringLiteral("ToDate"), toDate);
    q->Execute();
    return q;
}

// False when every account's checkpoints are valid past ToDate: nothing to rebuild.
bool DeleteStaleTotals(const IStoragePtr &storage, const QString &accountCond, const TVariant &toDate,
                       TIdArray &selected)
{
    const bool bounded = !toDate.IsNullOrEmpty();
    // The day after ToDate. With ToDate 31 March, an account invalid from 1 April is skipped,
    // while one invalid from 20 March loses its rows from the 20th to the 31st.
    const double validFrom = bounded ? DateOf(toDate.AsDateTime()).Value + 1 : 0;
    bool stale = false;
    auto select = std::make_shared<TSelectQueryText>(QStringLiteral("Account a"));
    select->SetFields(QStringLiteral("a.Id, a.TotalInvalidDate"));
    select->SetWhere(accountCond);
    IQueryPtr accounts = storage->CreateQuery(select);
    accounts->Execute();
    const QString toCond = toDate.IsNullOrEmpty() ? QString() : QStringLiteral(" AND TotalDate <= :ToDate");
    IQueryPtr all, from;
    while (accounts->Next()) {
        const TId id = accounts->GetValue(0).AsInt64();
        const TVariant invalid = accounts->GetValue(1);
        // Accounts that are still valid are listed too; the last loop of Rebuild decides for each
        // whether its invalid date has to move.
        selected << id;
        // Such an account has no checkpoint or dated operation from its invalid date up to ToDate.
        if (bounded && !invalid.IsNullOrEmpty() && invalid.AsDateTime().Value >= validFrom)
            continue;
        stale = true;
        // Two statements are created on demand and reused with new parameters. The one for a null
        // invalid date has no FromDate parameter, so that parameter is set for the other alone.
        IQueryPtr &del = invalid.IsNullOrEmpty() ? all : from;
        if (!del) {
            del = storage->CreateQuery(QStringLiteral("DELETE FROM AccountTotalByDate WHERE Account = :Account")
                                       + (invalid.IsNullOrEmpty() ? QString() : QStringLiteral(" AND TotalDate >= :FromDate"))
                                       + toCond);
        }
        del->SetParamValueByName(QStringLiteral("Account"), id);
        if (!invalid.IsNullOrEmpty())
            del->SetParamValueByName(QStringLiteral("FromDate"), invalid);
        if (!toDate.IsNullOrEmpty())
            del->SetParamValueByName(QStringLiteral("ToDate"), toDate);
        del->Execute();
    }
    return stale;
}

void Rebuild(const TIdArray &ids, const IStoragePtr &storage, const TVariant &toDate)
{
    const QString accountCond = AccountCondition(ids);
    TIdArray selected;
    // Reading the operations costs a scan of every adjuster's table even when none qualifies.
    if (!DeleteStaleTotals(storage, accountCond, toDate, selected))
        return;

    TAccountAdjust &adjust = GetAccountAdjust();
    std::vector<TAdjusterCursor> cursors(size_t(adjust.GetCount()));
    for (int k = 0; k < adjust.GetCount(); ++k) {
        const TAccountAdjuster *adj = adjust.GetItem(k);
        TAdjusterCursor &c = cursors[size_t(k)];
        c.Subtract = adj->Subtract;
        c.Query = OpenAdjusterQuery(storage, adj, accountCond, toDate);
        // Places each cursor on its first row, as the merge below expects.
        c.Fetch();
    }

    // Starting balances: the checkpoint before each account's invalid date. The totals are carried
    // in kopecks: a running sum of doubles of 14 digits drifts by a kopeck from what the operations show.
    QMap<TId, TCurrency> running;
    QSet<TId> fromZero; // accounts without an earlier checkpoint
    {
        auto select = std::make_shared<TSelectQueryText>(QStringLiteral("Account a"));
        const QString last = storage->GetSQLText(
            MakeLastTotalBeforeQuery(QStringLiteral("Total"), QStringLiteral("a.Id"), QStringLiteral("a.TotalInvalidDate")));
        // For a null TotalInvalidDate the comparison in the subquery matches nothing, so the total
        // comes back null and the account starts from zero, just like one without an earlier
        // checkpoint.
        select->SetFields(QStringLiteral("a.Id, (") + last + QStringLiteral(") Total"));
        select->SetWhere(accountCond);
        IQueryPtr q = storage->CreateQuery(select);
        q->Execute();
        while (q->Next()) {
            const TId id = q->GetValue(0).AsInt64();
            const TVariant total = q->GetValue(1);
            running.insert(id, total.IsNullOrEmpty() ? TCurrency() : AmountKopecks(total.AsDouble()));
            if (total.IsNullOrEmpty())
                fromZero.insert(id);
        }
    }

    IQueryPtr insert = storage->CreateQuery(QStringLiteral(
        "INSERT INTO AccountTotalByDate (Account, Total, TotalDate) VALUES (:Account, :Total, :TotalDate)"));
    QMap<TId, TCurrency> changes;
    TVariant lastDay;
    // Each pass takes the smallest date among the cursors, collects all operations with that date
    // and writes one total per changed account. Cursors standing at days 5, 9 and at 5, 7 give
    // passes for 5, 7 and 9.
    for (;;) {
        TVariant day;
        // A null day is a real value here, standing for undated operations, so a separate flag
        // tells whether a row was found.
        bool any = false;
        for (const TAdjusterCursor &c : cursors)
            if (c.Active && (!any || CompareVariants(c.Date, day) < 0)) {
                day = c.Date;
                any = true;
            }
        if (!any)
            break;
        for (TAdjusterCursor &c : cursors) {
            while (c.Active && CompareVariants(c.Date, day) == 0) {
                const TVariant amount = c.Query->GetValue(2);
                // Rounded as each operation moved the account's balance.
                if (!amount.IsNullOrEmpty())
                {
                    const TCurrency v = AmountKopecks(amount.AsDouble());
                    // A new entry starts at zero. Operations of several adjusters on the same date
                    // gather here, so they end up in one checkpoint.
                    TCurrency &change = changes[c.Query->GetValue(0).AsInt64()];
                    change = c.Subtract ? change - v : change + v;
                }
                c.Fetch();
            }
        }
        const bool undated = day.IsNullOrEmpty();
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            const TId account = it.key();
            // Changes that cancel out, such as +500 and -500, write no row, because the preceding
            // checkpoint still gives the right total.
            if (it.value() == TCurrency())
                continue;
            // Undated operations make no row; they open the running total of an
            // account whose history is rebuilt from zero, and are already part of
            // every earlier checkpoint otherwise.
            if (undated && !fromZero.contains(account))
                continue;
            // The change is added to the balance so far, and the sum becomes the base for the
            // account's next date: 1000 with a change of -250 stores 750.
            const TCurrency total = running.value(account) + it.value();
            running.insert(account, total);
            if (undated)
                continue;
            insert->SetParamValueByName(QStringLiteral("Account"), account);
            insert->SetParamValueByName(QStringLiteral("Total"), total.ToDouble());
            insert->SetParamValueByName(QStringLiteral("TotalDate"), day);
            insert->Execute();
        }
        // Without this the changes of one date would be counted again on the next.
        changes.clear();
        if (!undated)
            lastDay = day;
    }

    // With a ToDate the totals hold up to the day after it; otherwise up to the day after the last
    // dated operation among the selected accounts. If there is neither, the invalid dates stay as
    // they are.
    TVariant validFrom;
    if (!toDate.IsNullOrEmpty())
        validFrom = TDateTime(DateOf(toDate.AsDateTime()).Value + 1);
    else if (!lastDay.IsNullOrEmpty())
        validFrom = TDateTime(DateOf(lastDay.AsDateTime()).Value + 1);
    else
        return;
    for (const TId id : selected) {
        std::unique_ptr<TAccount> account = TStoredRecord::CreateInStorage<TAccount>(storage);
        account->LoadById(id);
        // The date moves only forward, so an account already valid beyond this run keeps its later
        // date.
        if (account->IsAttrNull(QStringLiteral("TotalInvalidDate"))
            || account->TotalInvalidDate < validFrom.AsDateTime()) {
            account->SetAttrValue(QStringLiteral("TotalInvalidDate"), validFrom);
            account->Save();
        }
    }
}

const bool UVLAccountTotalByDateRegistered = [] {
    const TCoatedClassRegistrar<TAccountTotalByDate> reg;
    return true;
}();

} // namespace

void RebuildAccountTotals(const TIdArray &accounts, const IStoragePtr &storage, const TVariant &toDate)
{
    const IStoragePtr s = GetStorage(storage);
    // Deleting, inserting and moving the invalid dates succeed or fail together. If the inserts
    // fail, the rollback brings the deleted checkpoints back and the caller receives the
    // exception.
    s->StartTransaction();
    try {
        Rebuild(accounts, s, toDate);
        s->Commit();
    } catch (...) {
        s->Rollback();
        throw;
    }
}

ISelectQueryTextPtr MakeLastTotalBeforeQuery(const QString &totalExpr, const QString &accountExpr,
                                             const QString &dateExpr)
{
    auto select = std::make_shared<TSelectQueryText>(TAccountTotalByDate::GetTableName());
    select->SetFields(totalExpr);
    // The expressions go into the SQL text as they are, so a caller passes either a column of the
    // outer query or a literal already in quotes. The comparison is strict: a checkpoint on the
    // given date itself is not returned.
    select->SetWhere(Format(u"Account = %s AND TotalDate < %s", {accountExpr, dateExpr}));
    // Descending order with a limit of one row picks the latest checkpoint before the date.
    select->SetOrderBy(QStringLiteral("TotalDate DESC"));
    select->SetFirst(1);
    return select;
}

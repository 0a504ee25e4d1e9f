/*
 * Writes the reference rows first, then a random stream of dated documents, counting money in
 * whole kopecks and turning it into double where an amount is bound. MakeReferenceBooks fills the
 * id lists that Generate draws from and fixes the order of accounts its pairing arithmetic relies
 * on. An account's index ties the Accounts of the figures to the lists of money types and
 * balances. Those two lists are fields that keep growing while the figures start empty, so
 * Generate is for one call per object. GenerateDailyRates comes after it, as it reads the money
 * types made there. The storage is held by reference and has to outlive the generator.
 */
#pragma once
// A household's database of ten years, written through the program's storage
// (TIBStorage) with prepared statements from a seeded generator, so that every
// run makes the same database: users, accounts in three money types,
// commodities in groups, shops, monthly incomes, expenses with item lines,
// transfers and exchanges. Balances are kept as they run and written to the
// accounts; the generator then checks each against the sums the balance
// adjusters of the program read, and stops the process on a difference.

#include "UKStorage.h"
#include "UKSysUtils.h"
#include "UVLIBStorage.h"
#include "VLAdjustersBalance.h"

#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <cstdio>
#include <cstdlib>

// What a run wrote. Lines counts the item lines of incomes and expenses; transfers and exchanges
// add to Documents alone. The position of an id in Accounts is the account index used throughout
// the generator.
struct THouseholdFigures
{
    int Documents = 0;
    int Lines = 0;
    QList<TId> Users;
    QList<TId> Accounts;
};

class THouseholdGenerator
{
public:
    THouseholdGenerator(TIBStorage &storage, quint32 seed)
        : m_storage(storage)
        , m_rnd(seed)
    {
    }

    // Books and documents share one random sequence, so an added, removed or reordered draw
    // changes each document after it. Zero documents skips the loop and its division, leaving the
    // reference books and zero balances.
    THouseholdFigures Generate(int documents)
    {
        THouseholdFigures f;
        m_storage.StartTransaction();
        // Has to come before the loop, whose draws need non-empty lists of users, accounts,
        // commodities and shops.
        MakeReferenceBooks(f);
        const TDateTime start = EncodeDate(2015, 1, 1);
        constexpr int days = HouseholdDays;
        // The queries of the loop are prepared once and executed many times, across its commits
        // too. Parameters are bound by position, so a change to a column list has to be matched in
        // the CopyQueryParams call below.
        IQueryPtr income = Prepare("INSERT INTO Income (Id, Account, MoneyType, Total, TotalItems, TransferDate, UserVL, "
                                   "ObjVersion) VALUES (?, ?, ?, ?, ?, ?, ?, 1)");
        IQueryPtr incomeItem = Prepare("INSERT INTO IncomeItem (Id, Income, Comm, Total, TradePlace, TransferDate, Qty, "
                                       "Price, Idx) VALUES (NEXT VALUE FOR IdGen, ?, ?, ?, ?, ?, 1, ?, ?)");
        IQueryPtr expense = Prepare("INSERT INTO Expense (Id, Account, CommonTradePlace, Disc, DiscInPrice, DiscPercent, "
                                    "DiscType, MoneyType, Total, TotalItems, TransferDate, UserVL, ObjVersion) "
                                    "VALUES (?, ?, ?, 0, 0, 0, 0, ?, ?, ?, ?, ?, 1)");
        IQueryPtr expenseItem = Prepare("INSERT INTO ExpenseItem (Id, Expense, Comm, Price, Qty, Total, TradePlace, "
                                        "TransferDate, Disc, Idx) VALUES (NEXT VALUE FOR IdGen, ?, ?, ?, ?, ?, ?, ?, 0, ?)");
        IQueryPtr transfer = Prepare("INSERT INTO MoneyTransfer (Id, Source, Amount, Dest, DestAmount, MoneyType, "
                                     "Organization, Comm, TransferDate, UserVL, ObjVersion) "
                                     "VALUES (NEXT VALUE FOR IdGen, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)");
        IQueryPtr exchange = Prepare("INSERT INTO MoneyExchange (Id, Source, SourceAmount, SourceMoneyType, Dest, "
                                     "DestAmount, DestMoneyType, ExchangeDate, Rate, Comm, UserVL, ObjVersion) "
                                     "VALUES (NEXT VALUE FOR IdGen, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)");
        for (int d = 0; d < documents; ++d) {
            // Spreads the documents evenly in date order; the integer division gives whole days
            // from 0 to days - 1. With 100,000 documents, d = 27 gives 98604 / 100000 = 0 and d =
            // 28 gives 102256 / 100000 = 1. The product is taken in qint64 because an int would
            // overflow at larger counts.
            const TDateTime day = start + double(qint64(d) * days / documents);
            const TId user = f.Users.at(m_rnd.bounded(f.Users.size()));
            const int account = m_rnd.bounded(f.Accounts.size());
            // Out of 100: 0 to 9 is an income, 10 to 89 an expense, 90 to 95 a transfer and 96 to
            // 99 an exchange.
            const quint32 kind = m_rnd.bounded(100);
            if (kind < 10) { // an income: salary or a sale, one or two lines
                // The id is taken here rather than by NEXT VALUE in the SQL, because the item rows
                // have to carry it.
                const TId id = m_storage.NewId(QString());
                const int lines = 1 + m_rnd.bounded(2);
                qint64 total = 0;
                // The sums are drawn before anything is written, since the income row, inserted
                // ahead of its items, already holds their total.
                QList<qint64> sums;
                for (int i = 0; i < lines; ++i)
                    total += sums.emplace_back(1000000 + m_rnd.bounded(9000000)); // kopecks
                CopyQueryParams(*income, {id, f.Accounts[account], m_accountMoneyType[account], Money(total), Money(total),
                                          day, user});
                income->Execute();
                for (int i = 0; i < lines; ++i) {
                    // Qty is the constant 1 in the SQL, so the same sum is bound as Total and as
                    // Price.
                    CopyQueryParams(*incomeItem, {id, Pick(m_commodities), Money(sums[i]), Pick(m_shops), day,
                                                  Money(sums[i]), i});
                    incomeItem->Execute();
                }
                m_balance[account] += total;
                f.Lines += lines;
            } else if (kind < 90) { // an expense of one to five lines in one shop
                const TId id = m_storage.NewId(QString());
                const TId shop = Pick(m_shops);
                const int lines = 1 + m_rnd.bounded(5);
                struct TLine { TId Comm; qint64 Price; int Qty; };
                QList<TLine> items;
                qint64 total = 0;
                for (int i = 0; i < lines; ++i) {
                    // Price is 1000 to 200999 kopecks, that is 10.00 to 2009.99, and Qty 1 to 3.
                    // The braces make the three draws run left to right, which keeps the sequence
                    // the same under any compiler.
                    const TLine l{Pick(m_commodities), 1000 + m_rnd.bounded(200000), 1 + int(m_rnd.bounded(3))};
                    items.append(l);
                    total += l.Price * l.Qty;
                }
                // With the discounts fixed at 0, Total and TotalItems are the same figure.
                CopyQueryParams(*expense, {id, f.Accounts[account], shop, m_accountMoneyType[account], Money(total),
                                           Money(total), day, user});
                expense->Execute();
                for (int i = 0; i < lines; ++i) {
                    CopyQueryParams(*expenseItem, {id, items[i].Comm, Money(items[i].Price), items[i].Qty,
                                                   Money(items[i].Price * items[i].Qty), shop, day, i});
                    expenseItem->Execute();
                }
                m_balance[account] -= total;
                f.Lines += lines;
            } else if (kind < 96) { // a transfer to the other account of the same money type
                // Flipping the lowest bit swaps 0 with 1, 2 with 3 and 4 with 5, the pairs
                // MakeReferenceBooks appends. It breaks if a money type gets an odd number of
                // accounts.
                const int dest = account ^ 1;
                const qint64 amount = 100000 + m_rnd.bounded(5000000);
                CopyQueryParams(*transfer, {f.Accounts[account], Money(amount), f.Accounts[dest], Money(amount),
                                            m_accountMoneyType[account], m_bank, m_serviceComm, day, user});
                transfer->Execute();
                m_balance[account] -= amount;
                m_balance[dest] += amount;
            } else { // an exchange into another money type
                // Two places on is the same kind of account in the next money type, wrapping at
                // the end: with six accounts, 1 goes to 3 and 5 goes to 1.
                const int dest = (account + 2) % f.Accounts.size();
                const qint64 amount = 100000 + m_rnd.bounded(5000000);
                // Units of the source money type for one unit of the destination. From roubles to
                // dollars it is 75 / 1 = 75, so 150000 kopecks become 2000 cents; from euros to
                // roubles it is 1 / 85.
                const double rate = m_rates[m_accountMoneyType[dest]] / m_rates[m_accountMoneyType[account]];
                // Rounded to a whole hundredth once, and that same number goes into the row and
                // into the balance, so the two cannot drift apart.
                const qint64 destAmount = qRound64(double(amount) / rate);
                CopyQueryParams(*exchange, {f.Accounts[account], Money(amount), m_accountMoneyType[account],
                                            f.Accounts[dest], Money(destAmount), m_accountMoneyType[dest], day, rate,
                                            m_serviceComm, user});
                exchange->Execute();
                m_balance[account] -= amount;
                m_balance[dest] += destAmount;
            }
            ++f.Documents;
            if (d % 5000 == 4999) { // transactions of a bounded size
                m_storage.Commit();
                m_storage.StartTransaction();
            }
        }
        // The accounts were inserted with a balance of 0; the running balances reach them here,
        // after the last document.
        IQueryPtr balance = Prepare("UPDATE Account SET Balance = ? WHERE Id = ?");
        for (int a = 0; a < f.Accounts.size(); ++a) {
            balance->SetParamValue(0, Money(m_balance[a]));
            balance->SetParamValue(1, f.Accounts[a]);
            balance->Execute();
        }
        m_storage.Commit();
        // Runs after the commit, so it compares what was committed.
        CheckBalances(f);
        return f;
    }

    // After Generate: a rate of each other money type in roubles for every day of the
    // household's years, in whole roubles.
    void GenerateDailyRates()
    {
        m_storage.StartTransaction();
        IQueryPtr rate = Prepare("INSERT INTO MoneyTypeRate (Id, BuyMoneyType, SellMoneyType, Rate, RateDate, "
                                 "ObjVersion) VALUES (NEXT VALUE FOR IdGen, ?, ?, ?, ?, 1)");
        const TDateTime start = EncodeDate(2015, 1, 1);
        // Each money type but the rouble gets one row a day, 2 * 3652 = 7304 in all, in a single
        // transaction.
        for (auto it = m_rates.cbegin(); it != m_rates.cend(); ++it) {
            if (it.key() == RoubleId())
                continue;
            // Stored as the program stores a pair: the smaller id buys.
            const TId buy = qMin(it.key(), RoubleId()), sell = qMax(it.key(), RoubleId());
            for (int d = 0; d < HouseholdDays; ++d) {
                // Moves the base rate through a nine-day cycle from -4 to +4: for 75, day 0 gives
                // 71, day 8 gives 79 and day 9 is 71 again.
                const double roubles = it.value() + double(d % 9) - 4;
                // The rate follows the direction of the pair: when the rouble has the smaller id
                // and so buys, the reciprocal is stored, 1 / 71 instead of 71.
                CopyQueryParams(*rate, {buy, sell, buy == RoubleId() ? 1 / roubles : roubles, start + double(d)});
                rate->Execute();
            }
        }
        m_storage.Commit();
    }
    // Finds the rouble by its rate of exactly 1.0, so no other money type may be given that rate.
    // Before Generate the hash is empty and the answer is 0.
    TId RoubleId() const { return m_rates.key(1.0); }

private:
    // Shared by the documents and the daily rates, so that each day a document can fall on has a
    // rate.
    static constexpr int HouseholdDays = 3652;
    static double Money(qint64 kopecks) { return double(kopecks) / 100.0; }
    TId Pick(const QList<TId> &ids) { return ids.at(m_rnd.bounded(ids.size())); }
    IQueryPtr Prepare(const char *sql) { return m_storage.CreateQuery(QString::fromUtf8(sql)); }

    // Binds a new id ahead of params, so the first placeholder of the SQL has to be the Id. It
    // prepares the statement on each call, which suits the few hundred reference rows but not the
    // documents.
    TId Insert(const char *sql, const TVariantDynArray &params)
    {
        const TId id = m_storage.NewId(QString());
        IQueryPtr q = Prepare(sql);
        TVariantDynArray all{id};
        all.append(params);
        CopyQueryParams(*q, all);
        q->Execute();
        return id;
    }

    // The first column of the first row, or Null when the query gives no row.
    TVariant Cell(const QString &sql, const TVariantDynArray &params = {})
    {
        IQueryPtr q = m_storage.CreateQuery(sql);
        CopyQueryParams(*q, params);
        q->Execute();
        return q->Next() ? q->GetValue(0) : TVariant::Null();
    }

    void MakeReferenceBooks(THouseholdFigures &f)
    {
        // The template's user has the empty password; the others get the same.
        const TId first = Cell(QStringLiteral("SELECT FIRST 1 Id FROM UserVL")).AsInt64();
        f.Users.append(first);
        for (const char *name : {"Анна", "Иван"})
            f.Users.append(Insert("INSERT INTO UserVL (Id, Name, Name_mir, PasswordHash, ObjVersion) "
                                  "SELECT ?, ?, UPPER(?), PasswordHash, 1 FROM UserVL WHERE Id = ?",
                                  {QString::fromUtf8(name), QString::fromUtf8(name), first}));
        // Rate is in roubles for one unit.
        const struct { const char *Name, *Code, *Sign; double Rate; } types[] = {
            {"Рубль", "RUB", "р.", 1.0}, {"Доллар США", "USD", "$", 75.0}, {"Евро", "EUR", "€", 85.0}};
        for (const auto &t : types) {
            const TId id = Insert("INSERT INTO MoneyType (Id, Name, Name_mir, Code, Sign, ObjVersion) "
                                  "VALUES (?, ?, UPPER(?), ?, ?, 1)",
                                  {QString::fromUtf8(t.Name), QString::fromUtf8(t.Name), QString::fromUtf8(t.Code),
                                   QString::fromUtf8(t.Sign)});
            m_rates[id] = t.Rate;
            // Two accounts per money type, next to each other: transfers go between the pair.
            for (const char *kind : {"Кошелек", "Карта"}) {
                const QString name = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(kind), QString::fromUtf8(t.Code));
                f.Accounts.append(Insert("INSERT INTO Account (Id, Name, Name_mir, Balance, MoneyType, ObjVersion) "
                                         "VALUES (?, ?, UPPER(?), 0, ?, 1)",
                                         {name, name, id}));
                m_accountMoneyType.append(id);
                m_balance.append(0);
            }
        }
        for (int g = 0; g < 12; ++g) {
            const QString group = QStringLiteral("Группа %1").arg(g + 1);
            const TId gid = Insert("INSERT INTO CommGroup (Id, Name, Name_mir, ObjVersion) VALUES (?, ?, UPPER(?), 1)",
                                   {group, group});
            for (int c = 0; c < 25; ++c) {
                const QString name = QStringLiteral("Товар %1-%2").arg(g + 1).arg(c + 1);
                m_commodities.append(Insert("INSERT INTO Commodity (Id, Name, Name_mir, Parent, RecalcAttr, ObjVersion) "
                                            "VALUES (?, ?, UPPER(?), ?, 0, 1)",
                                            {name, name, gid}));
            }
        }
        for (int s = 0; s < 60; ++s) {
            const QString name = QStringLiteral("Магазин %1").arg(s + 1);
            m_shops.append(Insert("INSERT INTO Organization (Id, Name, Name_mir, ObjVersion) VALUES (?, ?, UPPER(?), 1)",
                                  {name, name}));
        }
        // Kept out of m_shops, so no income or expense line is drawn with it; transfers name it as
        // their organization.
        m_bank = Insert("INSERT INTO Organization (Id, Name, Name_mir, ObjVersion) VALUES (?, 'Банк', 'БАНК', 1)", {});
        // The commodities are in by now, so a row is found even if the table began empty.
        m_serviceComm = Cell(QStringLiteral("SELECT FIRST 1 Id FROM Commodity ORDER BY Id")).AsInt64();
    }

    // Each account's balance against the sums of the operations the adjusters read.
    void CheckBalances(const THouseholdFigures &f)
    {
        for (int a = 0; a < f.Accounts.size(); ++a) {
            const double sum = VLAdjustersBalance(m_storage, f.Accounts[a]);
            const double stored = Cell(QStringLiteral("SELECT Balance FROM Account WHERE Id = ?"), {f.Accounts[a]}).AsDouble();
            // Half a kopeck: a difference of one whole kopeck, 0.01, is caught, while the rounding
            // noise of doubles passes.
            if (qAbs(stored - sum) > 0.005) {
                std::fprintf(stderr, "account %lld: balance %.2f, adjusters' sum %.2f\n", f.Accounts[a], stored, sum);
                std::abort();
            }
        }
    }

    TIBStorage &m_storage;
    QRandomGenerator m_rnd;
    QList<TId> m_accountMoneyType;
    // Running balances in kopecks by account index. Being integers, they add up exactly over any
    // number of documents, and nothing stops them from going below zero.
    QList<qint64> m_balance;
    QHash<TId, double> m_rates;
    QList<TId> m_commodities;
    QList<TId> m_shops;
    TId m_bank = 0;
    TId m_serviceComm = 0;
};

/*
 * Reads the CSV books and the document lines, writes them as database rows and keeps a second set
 * of books in memory to check them by. Import drives it all: reference books first, since they
 * fill the maps from file ids to database ids, then the documents, which look their references up
 * there, then the balance check. Each booking also moves the account's running balance in whole
 * minor units, and that integer is what the stored rows must reproduce. Any input error is thrown
 * as EHouseholdImport and ends the run. The report at the end is independent of the importer and
 * needs only a connected default storage.
 */
#pragma once
// The household of the neutral files (../shared/household: CSV reference books
// and one JSON document a line, amounts in minor units) loaded into a new
// database restored from the template, through the program's storage with
// prepared statements, one transaction per batch of documents. The database
// is written under a temporary name and renamed only when every account's
// balance equals the sum the files give, so that bad input never leaves a
// half-imported database under the final name. Also the year's income and
// expense report over such a database, converted into roubles.

#include "UKStorage.h"
#include "UKSysUtils.h"
#include "UVLIBStorage.h"
#include "VLAdjustersBalance.h"
#include "FirebirdForcedWrites.h"
#include "VLIncomeExpenseSums.h"
#include "VlTemplateRestore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTextStream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

// Where the input went wrong: the file, its line (0: the file as a whole) and why.
class EHouseholdImport : public std::runtime_error
{
public:
    // what() carries the whole "file:line: reason" text, while the parts are kept separately so
    // that a caller can build its own message, as main does when it puts the source folder before
    // the file.
    EHouseholdImport(const QString &file, int line, const QString &reason)
        : std::runtime_error(QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(reason).toStdString())
        , File(file)
        , Line(line)
        , Reason(reason)
    {
    }
    QString File;
    int Line;
    QString Reason;
};

// Documents counts the non-blank lines of documents.jsonl. Lines counts one for an income and the
// number of items for an expense; transfers and exchanges add none, and neither do opening
// balances.
struct THouseholdImportResult
{
    int Documents = 0;
    int Lines = 0;
    double Seconds = 0;
    QMap<QString, qint64> Balances; // the file's account id -> closing balance in minor units
};

// The id maps and running balances live in the object and are not cleared between runs, so each
// import needs a fresh importer.
class THouseholdImporter
{
public:
    using TProgress = std::function<void(int documents)>;

    // Progress is told every ProgressStep documents.
    static constexpr int ProgressStep = 10000;
    // Bounds the size of one transaction. ProgressStep is a multiple of it, so a progress call
    // comes just after a commit.
    static constexpr int BatchDocuments = 5000;

    // All work goes to databasePath + ".part", so the final name appears only at the rename. An
    // exception during the load closes the connection, deletes the partial file and is passed on
    // to the caller.
    THouseholdImportResult Import(const QString &sourceDir, const QString &databasePath, const TProgress &progress = {})
    {
        QElapsedTimer clock;
        clock.start();
        m_dir = QDir(sourceDir);
        m_progress = progress;
        for (const char *name : {"currencies.csv", "rates.csv", "users.csv", "accounts.csv", "categories.csv",
                                 "commodities.csv", "shops.csv", "documents.jsonl"})
            if (!QFileInfo::exists(m_dir.filePath(QString::fromLatin1(name))))
                throw EHouseholdImport(QString::fromLatin1(name), 0, QStringLiteral("the file is missing"));
        // An existing database is never overwritten; the caller has to remove it or choose another
        // name.
        if (QFileInfo::exists(databasePath))
            throw EHouseholdImport(databasePath, 0, QStringLiteral("the database exists already"));
        const QString part = databasePath + QStringLiteral(".part");
        // A run that was killed may have left its partial file behind, and the restore should
        // start without one.
        QFile::remove(part);
        const QString error = RestoreTemplateDatabase(part);
        if (!error.isEmpty())
            throw EHouseholdImport(part, 0, error);
        // Synchronous writes are switched off to speed up the load. A crash meanwhile can cost
        // only the .part file, which is disposable; they are switched on again before the file
        // gets its final name.
        SetForcedWrites(part, false);
        auto storage = std::make_unique<TIBStorage>();
        THouseholdImportResult result;
        // Tells the handler below whether Connect returned, since only then is there a transaction
        // to roll back or a connection to close.
        bool connected = false;
        try {
            storage->Connect(QString(), part, QString(), QString());
            connected = true;
            m_storage = storage.get();
            // ImportDocuments commits and reopens this transaction after every full batch, so one
            // is always open when it returns.
            m_storage->StartTransaction();
            ImportReferenceBooks();
            ImportDocuments(result);
            CheckBalances(result);
            // Covers the last, incomplete batch together with the Balance columns written by
            // CheckBalances.
            m_storage->Commit();
            // The statements are members and would outlive the local storage they were created
            // from, so they are let go while it is still connected.
            ReleaseStatements();
            m_storage->Disconnect();
        } catch (...) {
            ReleaseStatements();
            if (connected) {
                if (storage->GetTransactionLevel() > 0)
                    storage->Rollback();
                storage->Disconnect();
            }
            m_storage = nullptr;
            QFile::remove(part);
            throw;
        }
        m_storage = nullptr;
        SetForcedWrites(part, true);
        // QFile::rename does not replace an existing file, so a database that appeared under this
        // name during the load is kept. The .part file then stays, and the next import to the same
        // path removes it.
        if (!QFile::rename(part, databasePath))
            throw EHouseholdImport(databasePath, 0, QStringLiteral("cannot rename the written database to it"));
        // The time includes the template restore and the balance check, not just the inserts.
        result.Seconds = clock.elapsed() / 1000.0;
        return result;
    }

private:
    using TRow = QHash<QString, QString>;
    // An account while the import runs: Balance is the sum the files give so far, in minor units,
    // and Line is its row in accounts.csv, kept for the message when the check fails.
    struct TAccount
    {
        TId Id = 0;
        QString Currency;
        qint64 Balance = 0;
        int Line = 0;
    };
    // Where a document stands and what it holds, passed along so that any helper can name the
    // place in its error. File and Doc are references to locals of ImportDocuments, so it must not
    // be kept beyond the handling of its line.
    struct TDocumentLine
    {
        const QString &File;
        int Line;
        const QJsonObject &Doc;
    };

    // RFC 4180 fields: quotes around a field that holds a comma or a quote.
    static QStringList SplitCsv(const QString &line)
    {
        // Walks the line once with a flag for being inside quotes, where commas are plain text and
        // a doubled quote stands for one. For example 7,"a,""b""", splits into three fields: 7,
        // then a,"b" and an empty one. A quoted field cannot run over a line end, because ReadCsv
        // hands over single lines.
        QStringList fields;
        QString field;
        bool quoted = false;
        for (int i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (quoted) {
                if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"')
                    field += line[++i];
                else if (c == u'"')
                    quoted = false;
                else
                    field += c;
            } else if (c == u'"')
                quoted = true;
            else if (c == u',')
                fields << std::exchange(field, QString());
            else
                field += c;
        }
        // The last field has no comma after it, so it is added here; a line ending in a comma thus
        // gets its empty last field.
        fields << field;
        return fields;
    }

    // Each row with its line number in "#line".
    QList<TRow> ReadCsv(const QString &name, const QStringList &columns) const
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            throw EHouseholdImport(name, 0, QStringLiteral("cannot be read: ") + f.errorString());
        QTextStream in(&f);
        const QStringList header = SplitCsv(in.readLine());
        // Columns are found by name, so their order is free and extra ones do no harm. Checking
        // here matters because a missing key in a row would read as an empty string later.
        for (const QString &c : columns)
            if (!header.contains(c))
                throw EHouseholdImport(name, 1, QStringLiteral("no column \"%1\"").arg(c));
        QList<TRow> rows;
        for (int line = 2; !in.atEnd(); ++line) {
            const QString text = in.readLine();
            if (text.isEmpty())
                continue;
            const QStringList fields = SplitCsv(text);
            // Also keeps fields[i] below within range, as the loop runs over the header's size.
            if (fields.size() != header.size())
                throw EHouseholdImport(name, line, QStringLiteral("%1 fields instead of %2").arg(fields.size()).arg(header.size()));
            TRow row;
            for (int i = 0; i < header.size(); ++i)
                row.insert(header[i], fields[i]);
            row.insert(QStringLiteral("#line"), QString::number(line));
            rows << row;
        }
        return rows;
    }

    static int LineOf(const TRow &row) { return row.value(QStringLiteral("#line")).toInt(); }

    // Refuses empty text, trailing characters and numbers beyond 64 bits instead of letting them
    // become 0.
    static qint64 Integer(const QString &file, int line, const QString &what, const QString &text)
    {
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        if (!ok)
            throw EHouseholdImport(file, line, QStringLiteral("%1 \"%2\" is no integer").arg(what, text));
        return v;
    }

    // Only the ten-character form such as 2025-03-09 is accepted; the length check keeps out a
    // time or other text after the date.
    static TDateTime Day(const QString &file, int line, const QString &text)
    {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (!d.isValid() || text.size() != 10)
            throw EHouseholdImport(file, line, QStringLiteral("the date \"%1\" does not parse").arg(text));
        return EncodeDate(d.year(), d.month(), d.day());
    }

    // "75.1234" as an exact decimal of ten-thousandths.
    static qint64 TenThousandths(const QString &file, int line, const QString &text)
    {
        // Builds the value from two integers so that no binary rounding enters. "75.5" gives 75 *
        // 10000 = 750000, its fraction is padded from "5" to "5000", and the result is 755000.
        const QStringList parts = text.split(u'.');
        bool ok = parts.size() <= 2 && !parts[0].isEmpty();
        qint64 v = ok ? parts[0].toLongLong(&ok) * 10000 : 0;
        if (ok && parts.size() == 2) {
            const QString frac = parts[1];
            // One to four decimals are accepted; a fifth is an error and is not rounded away.
            ok = !frac.isEmpty() && frac.size() <= 4;
            if (ok)
                v += (frac + QString(4 - frac.size(), u'0')).toLongLong(&ok);
        }
        // Callers divide by the rate, so zero has to be refused here along with negative values.
        if (!ok || v <= 0)
            throw EHouseholdImport(file, line, QStringLiteral("the rate \"%1\" is no positive decimal").arg(text));
        return v;
    }

    IQueryPtr Prepare(const char *sql) { return m_storage->CreateQuery(QString::fromUtf8(sql)); }

    // The new id is put in front of params, so the statement's first placeholder must be Id and
    // the rest must follow in the order given. The id is returned so that the caller can map the
    // file's key to it.
    TId Insert(const IQueryPtr &q, const TVariantDynArray &params)
    {
        const TId id = m_storage->NewId(QString());
        TVariantDynArray all{id};
        all.append(params);
        CopyQueryParams(*q, all);
        q->Execute();
        return id;
    }

    // Returns a reference into the map, good only until the map changes. An unknown key is an
    // input error at the given line, so no row is written with a reference that the files do not
    // define.
    template <class T>
    static const T &Find(const QHash<QString, T> &map, const QString &key, const QString &file, int line,
                         const QString &what)
    {
        const auto it = map.constFind(key);
        if (it == map.constEnd())
            throw EHouseholdImport(file, line, QStringLiteral("unknown %1 \"%2\"").arg(what, key));
        return *it;
    }

    // The order follows the references: users and currencies come before rates and accounts,
    // categories before commodities, and accounts last, because an opening balance needs a user, a
    // currency and the correction commodity.
    void ImportReferenceBooks()
    {
        // The template must hold at least one user; the one with the lowest id supplies the
        // PasswordHash that the INSERT ... SELECT below copies.
        IQueryPtr firstUser = Prepare("SELECT FIRST 1 Id FROM UserVL ORDER BY Id");
        firstUser->Execute();
        firstUser->Next();
        const TId templateUser = firstUser->GetValue(0).AsInt64();
        // The users get the template user's password, the empty one.
        IQueryPtr user = Prepare("INSERT INTO UserVL (Id, Name, Name_mir, PasswordHash, ObjVersion) "
                                 "SELECT ?, ?, UPPER(?), PasswordHash, 1 FROM UserVL WHERE Id = ?");
        // The name is passed twice, for Name and for the upper-cased Name_mir, and the same
        // pattern returns in the other books. With the id that Insert puts in front, the four
        // placeholders are id, name, name, templateUser.
        for (const TRow &r : ReadCsv(QStringLiteral("users.csv"), {QStringLiteral("id"), QStringLiteral("name")}))
            m_users.insert(r["id"], Insert(user, {r["name"], r["name"], templateUser}));

        IQueryPtr moneyType = Prepare("INSERT INTO MoneyType (Id, Name, Name_mir, Code, Sign, ObjVersion) "
                                      "VALUES (?, ?, UPPER(?), ?, ?, 1)");
        // The code serves as both Code and Sign. Code is what RoubleId searches for when the
        // report is run.
        for (const TRow &r : ReadCsv(QStringLiteral("currencies.csv"), {QStringLiteral("code"), QStringLiteral("name")}))
            m_moneyTypes.insert(r["code"], Insert(moneyType, {r["name"], r["name"], r["code"], r["code"]}));
        // Every rate is quoted against the rouble, so a currencies.csv without RUB stops the
        // import here.
        m_rouble = Find(m_moneyTypes, QStringLiteral("RUB"), QStringLiteral("currencies.csv"), 0, QStringLiteral("currency"));

        // Stored as the program stores a pair: the smaller id buys, the rate in units of the seller.
        IQueryPtr rate = Prepare("INSERT INTO MoneyTypeRate (Id, BuyMoneyType, SellMoneyType, Rate, RateDate, ObjVersion) "
                                 "VALUES (NEXT VALUE FOR IdGen, ?, ?, ?, ?, 1)");
        const QString ratesFile = QStringLiteral("rates.csv");
        for (const TRow &r : ReadCsv(ratesFile, {QStringLiteral("date"), QStringLiteral("currency"),
                                                 QStringLiteral("rub_per_unit")})) {
            const int line = LineOf(r);
            const TId type = Find(m_moneyTypes, r["currency"], ratesFile, line, QStringLiteral("currency"));
            const double roubles = double(TenThousandths(ratesFile, line, r["rub_per_unit"])) / 10000;
            const TId buy = qMin(type, m_rouble), sell = qMax(type, m_rouble);
            // With 80 roubles to the unit, a rouble id of 5 and a currency id of 9, the rouble
            // buys and 1 / 80 = 0.0125 is stored; if the currency had the smaller id, 80 would be
            // stored as it is.
            CopyQueryParams(*rate, {buy, sell, buy == m_rouble ? 1 / roubles : roubles, Day(ratesFile, line, r["date"])});
            rate->Execute();
        }

        IQueryPtr group = Prepare("INSERT INTO CommGroup (Id, Name, Name_Mir, Parent, ObjVersion) VALUES (?, ?, UPPER(?), ?, 1)");
        IQueryPtr comm = Prepare("INSERT INTO Commodity (Id, Name, Name_mir, Parent, UnitType, RecalcAttr, ObjVersion) "
                                 "VALUES (?, ?, UPPER(?), ?, ?, 0, 1)");
        // Expense categories become commodity groups, the commodities go under their category;
        // income categories: the top level groups, the second level income items.
        const QString catFile = QStringLiteral("categories.csv");
        for (const TRow &r : ReadCsv(catFile, {QStringLiteral("id"), QStringLiteral("parent_id"), QStringLiteral("kind"),
                                               QStringLiteral("name")})) {
            const int line = LineOf(r);
            const QString kind = r["kind"];
            if (kind != QLatin1String("expense") && kind != QLatin1String("income"))
                throw EHouseholdImport(catFile, line, QStringLiteral("unknown category kind \"%1\"").arg(kind));
            const bool top = r["parent_id"].isEmpty();
            // Parents are looked up among the groups made so far, so a parent's row must come
            // before its children's. Expense categories can nest to any depth, but an income item
            // is not in m_groups and cannot be a parent.
            const TVariant parent = top ? TVariant::Null()
                                        : TVariant(Find(m_groups, r["parent_id"], catFile, line, QStringLiteral("category")));
            if (kind == QLatin1String("income") && !top)
                m_incomeItems.insert(r["id"], Insert(comm, {r["name"], r["name"], parent, TVariant::Null()}));
            else
                m_groups.insert(r["id"], Insert(group, {r["name"], r["name"], parent}));
        }
        IQueryPtr unit = Prepare("INSERT INTO UnitType (Id, Name, Name_mir, ShortName, RecalcAttr, ObjVersion) "
                                 "VALUES (?, ?, UPPER(?), ?, 0, 1)");
        const QString commFile = QStringLiteral("commodities.csv");
        for (const TRow &r : ReadCsv(commFile, {QStringLiteral("id"), QStringLiteral("is_group"), QStringLiteral("name"),
                                                QStringLiteral("unit"), QStringLiteral("category_id")})) {
            if (r["is_group"] == QLatin1String("1"))
                continue; // the commodities' own grouping repeats the categories'
            const int line = LineOf(r);
            const TId parent = Find(m_groups, r["category_id"], commFile, line, QStringLiteral("category"));
            TVariant unitId = TVariant::Null();
            if (!r["unit"].isEmpty()) {
                // Units have no file of their own: each is created when a commodity first names it
                // and reused after that. The short name is cut to 8 characters.
                if (!m_units.contains(r["unit"]))
                    m_units.insert(r["unit"], Insert(unit, {r["unit"], r["unit"], r["unit"].left(8)}));
                unitId = m_units[r["unit"]];
            }
            m_commodities.insert(r["id"], Insert(comm, {r["name"], r["name"], parent, unitId}));
        }
        IQueryPtr org = Prepare("INSERT INTO Organization (Id, Name, Name_mir, ObjVersion) VALUES (?, ?, UPPER(?), 1)");
        for (const TRow &r : ReadCsv(QStringLiteral("shops.csv"), {QStringLiteral("id"), QStringLiteral("name")}))
            m_shops.insert(r["id"], Insert(org, {r["name"], r["name"]}));
        // Transfers need an organization and every movement without an item of its own a service commodity.
        m_bank = Insert(org, {QStringLiteral("Банк"), QStringLiteral("Банк")});
        IQueryPtr service = Prepare("SELECT c.Id FROM Commodity c WHERE c.Name = ?");
        // One prepared query serves both lookups. The names are those of commodities expected in
        // the template, and the result is 0 when none has the name.
        const auto serviceComm = [&service](const char *name) {
            service->SetParamValue(0, QString::fromUtf8(name));
            service->Execute();
            return service->Next() ? service->GetValue(0).AsInt64() : TId(0);
        };
        m_transferComm = serviceComm("Перевод");
        m_exchangeComm = serviceComm("Обмен валюты");
        // Unlike the two above, this commodity is created here, without a group or a unit; the
        // opening balances are booked on it.
        m_correctionComm = Insert(comm, {QStringLiteral("Корректировка остатка"), QStringLiteral("Корректировка остатка"),
                                         TVariant::Null(), TVariant::Null()});

        // Opening balances as the program books a balance correction: an income or an expense of the difference.
        IQueryPtr account = Prepare("INSERT INTO Account (Id, Name, Name_mir, Balance, MoneyType, ObjVersion) "
                                    "VALUES (?, ?, UPPER(?), 0, ?, 1)");
        const QString accFile = QStringLiteral("accounts.csv");
        for (const TRow &r : ReadCsv(accFile, {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("currency"),
                                               QStringLiteral("owner_user_id"), QStringLiteral("opening_minor"),
                                               QStringLiteral("opening_date")})) {
            const int line = LineOf(r);
            TAccount a;
            a.Currency = r["currency"];
            a.Line = line;
            // The row starts with a Balance of 0. The real figure is written by CheckBalances once
            // it has been confirmed.
            a.Id = Insert(account, {r["name"], r["name"], Find(m_moneyTypes, a.Currency, accFile, line, QStringLiteral("currency"))});
            // Must come before the booking below, which changes the Balance of the copy in the map
            // and not that of the local a.
            m_accounts.insert(r["id"], a);
            const qint64 opening = Integer(accFile, line, QStringLiteral("opening_minor"), r["opening_minor"]);
            // A zero opening books nothing, and its owner and date are then not looked at.
            if (opening != 0) {
                const TId owner = Find(m_users, r["owner_user_id"], accFile, line, QStringLiteral("user"));
                const TDateTime day = Day(accFile, line, r["opening_date"]);
                // Booked amounts stay positive and the kind of document carries the sign: an
                // opening of -2500 becomes an expense of 2500, which brings the running balance to
                // -2500.
                if (opening > 0)
                    BookIncome(m_accounts[r["id"]], m_correctionComm, opening, day, owner, QStringLiteral("Начальный остаток"));
                else
                    BookExpense(m_accounts[r["id"]], m_correctionComm, -opening, day, owner);
            }
        }
    }

    // Called by whoever books first, either an opening balance or ImportDocuments. m_income stands
    // for all six statements in the callers' test, so they must be set and released together.
    void PrepareDocumentStatements()
    {
        m_income = Prepare("INSERT INTO Income (Id, Account, MoneyType, Total, TotalItems, TransferDate, UserVL, Remarks, "
                           "ObjVersion) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)");
        m_incomeItem = Prepare("INSERT INTO IncomeItem (Id, Income, Comm, Total, TransferDate, Qty, Price, Idx) "
                               "VALUES (NEXT VALUE FOR IdGen, ?, ?, ?, ?, 1, ?, 0)");
        m_expense = Prepare("INSERT INTO Expense (Id, Account, CommonTradePlace, Disc, DiscInPrice, DiscPercent, DiscType, "
                            "MoneyType, Total, TotalItems, TransferDate, UserVL, ObjVersion) "
                            "VALUES (?, ?, ?, 0, 0, 0, 0, ?, ?, ?, ?, ?, 1)");
        m_expenseItem = Prepare("INSERT INTO ExpenseItem (Id, Expense, Comm, Price, Qty, Total, TradePlace, TransferDate, "
                                "Disc, Idx) VALUES (NEXT VALUE FOR IdGen, ?, ?, ?, ?, ?, ?, ?, 0, ?)");
        m_transfer = Prepare("INSERT INTO MoneyTransfer (Id, Source, Amount, Dest, DestAmount, Fee, FeeType, MoneyType, "
                             "Organization, Comm, TransferDate, UserVL, ObjVersion) "
                             "VALUES (NEXT VALUE FOR IdGen, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?, 1)");
        m_exchange = Prepare("INSERT INTO MoneyExchange (Id, Source, SourceAmount, SourceMoneyType, Dest, DestAmount, "
                             "DestMoneyType, ExchangeDate, Rate, Fee, FeeType, Comm, UserVL, ObjVersion) "
                             "VALUES (NEXT VALUE FOR IdGen, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, 1)");
    }

    // Resetting a handle that is already empty does nothing, so this may run on any failure path,
    // even before the statements were prepared.
    void ReleaseStatements()
    {
        for (IQueryPtr *q : {&m_income, &m_incomeItem, &m_expense, &m_expenseItem, &m_transfer, &m_exchange})
            q->reset();
    }

    // Amounts remain integers in all sums and comparisons and become a decimal only as a statement
    // parameter: 12345 is passed as 123.45.
    static double Money(qint64 minor) { return double(minor) / 100.0; }

    // Writes an income with a single item of quantity 1 whose price is the whole amount. The
    // amount is in minor units of the account's own currency.
    void BookIncome(TAccount &account, TId comm, qint64 amount, TDateTime day, TId user, const QString &note)
    {
        if (!m_income)
            PrepareDocumentStatements();
        // The id is fetched beforehand because the item row must refer to its income.
        const TId id = m_storage->NewId(QString());
        CopyQueryParams(*m_income, {id, account.Id, m_moneyTypes[account.Currency], Money(amount), Money(amount), day,
                                    user, note});
        m_income->Execute();
        CopyQueryParams(*m_incomeItem, {id, comm, Money(amount), day, Money(amount)});
        m_incomeItem->Execute();
        // Follows both inserts, so the running balance counts only what was written.
        account.Balance += amount;
    }

    // The counterpart for a negative opening balance: one item, quantity 1, no shop. Expenses from
    // the documents have several lines and a shop and are written by ImportDocument itself.
    void BookExpense(TAccount &account, TId comm, qint64 amount, TDateTime day, TId user)
    {
        if (!m_income)
            PrepareDocumentStatements();
        const TId id = m_storage->NewId(QString());
        CopyQueryParams(*m_expense, {id, account.Id, TVariant::Null(), m_moneyTypes[account.Currency], Money(amount),
                                     Money(amount), day, user});
        m_expense->Execute();
        CopyQueryParams(*m_expenseItem, {id, comm, Money(amount), 1, Money(amount), TVariant::Null(), day, 0});
        m_expenseItem->Execute();
        account.Balance -= amount;
    }

    // A member of the document: its text, its integer, or the account, user or money type it names.
    static QJsonValue Member(const TDocumentLine &d, const QJsonObject &o, const char *name)
    {
        // An absent member and an explicit null are treated alike: both are errors at the
        // document's line.
        const QJsonValue v = o.value(QLatin1String(name));
        if (v.isUndefined() || v.isNull())
            throw EHouseholdImport(d.File, d.Line, QStringLiteral("no \"%1\"").arg(QLatin1String(name)));
        return v;
    }
    static QString Key(const TDocumentLine &d, const QJsonObject &o, const char *name)
    {
        const QJsonValue v = Member(d, o, name);
        // An id may be written as 7 or as "7"; both give the key "7", which is how the CSV books
        // spell it.
        return v.isString() ? v.toString() : QString::number(v.toInteger());
    }
    static qint64 Minor(const TDocumentLine &d, const QJsonObject &o, const char *name)
    {
        const QJsonValue v = Member(d, o, name);
        // JSON numbers are doubles, so a fraction has to be caught: for 12.5 toInteger falls back
        // to 0, which differs from 12.5, and the amount is refused. 1250 passes.
        if (!v.isDouble() || v.toDouble() != double(v.toInteger()))
            throw EHouseholdImport(d.File, d.Line, QStringLiteral("\"%1\" is no integer").arg(QLatin1String(name)));
        return v.toInteger();
    }
    // Returns the map's own entry, so that the caller can move its running balance. No accounts
    // are added while documents are read, so two such references can be held at once, as transfers
    // and exchanges do.
    TAccount &AccountOf(const TDocumentLine &d, const char *name, const QString &currency)
    {
        const QString key = Key(d, d.Doc, name);
        const auto it = m_accounts.find(key);
        if (it == m_accounts.end())
            throw EHouseholdImport(d.File, d.Line, QStringLiteral("unknown account \"%1\"").arg(key));
        // Balances are kept in the account's currency, and an amount in another one would be added
        // to it as if it were the same.
        if (it->Currency != currency)
            throw EHouseholdImport(d.File, d.Line,
                                   QStringLiteral("account \"%1\" is in %2, not in %3").arg(key, it->Currency, currency));
        return *it;
    }
    TId MoneyTypeOf(const TDocumentLine &d, const char *name) const
    {
        return Find(m_moneyTypes, Key(d, d.Doc, name), d.File, d.Line, QStringLiteral("currency"));
    }

    void ImportDocuments(THouseholdImportResult &result)
    {
        // Needed when no account had an opening balance, since nothing has prepared the statements
        // by then.
        if (!m_income)
            PrepareDocumentStatements();
        const QString file = QStringLiteral("documents.jsonl");
        QFile f(m_dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            throw EHouseholdImport(file, 0, QStringLiteral("cannot be read: ") + f.errorString());
        int line = 0;
        while (!f.atEnd()) {
            const QByteArray text = f.readLine();
            // Counted before the test for a blank line, so messages give the line as an editor
            // shows it.
            ++line;
            if (text.trimmed().isEmpty())
                continue;
            QJsonParseError parse;
            const QJsonDocument json = QJsonDocument::fromJson(text, &parse);
            if (parse.error != QJsonParseError::NoError || !json.isObject())
                throw EHouseholdImport(file, line, QStringLiteral("not a JSON object: ") +
                                                       (parse.error != QJsonParseError::NoError ? parse.errorString()
                                                                                                : QStringLiteral("another value")));
            const QJsonObject doc = json.object();
            const TDocumentLine d{file, line, doc};
            ImportDocument(d, result);
            // With 12000 documents this commits after 5000 and 10000, and the last 2000 are left
            // to Import's final commit.
            if (++result.Documents % BatchDocuments == 0) {
                m_storage->Commit();
                m_storage->StartTransaction();
            }
            if (m_progress && result.Documents % ProgressStep == 0)
                m_progress(result.Documents);
        }
    }

    // Reads the type, date and user that every document has, then branches on the type. References
    // and amounts are resolved through helpers that throw, so a faulty document ends the import
    // and is not skipped.
    void ImportDocument(const TDocumentLine &d, THouseholdImportResult &result)
    {
        const QString type = Key(d, d.Doc, "type");
        const TDateTime day = Day(d.File, d.Line, Key(d, d.Doc, "date"));
        const TId user = Find(m_users, Key(d, d.Doc, "user"), d.File, d.Line, QStringLiteral("user"));
        if (type == QLatin1String("income")) {
            const QString currency = Key(d, d.Doc, "currency");
            // Called only for its check, so that an unknown currency is reported as such and not
            // as a mismatch with the account. BookIncome finds the money type through the account.
            MoneyTypeOf(d, "currency");
            const TId item = Find(m_incomeItems, Key(d, d.Doc, "category"), d.File, d.Line, QStringLiteral("income category"));
            const QJsonValue note = d.Doc.value(QLatin1String("note"));
            // The note is optional: without one, or with a value that is not a string, the remark
            // is a null string.
            BookIncome(AccountOf(d, "account", currency), item, Minor(d, d.Doc, "amount_minor"), day, user,
                       note.isString() ? note.toString() : QString());
            ++result.Lines;
        } else if (type == QLatin1String("expense")) {
            const QString currency = Key(d, d.Doc, "currency");
            const TId moneyType = MoneyTypeOf(d, "currency");
            TAccount &account = AccountOf(d, "account", currency);
            const TId shop = Find(m_shops, Key(d, d.Doc, "shop"), d.File, d.Line, QStringLiteral("shop"));
            const QJsonValue lines = Member(d, d.Doc, "lines");
            if (!lines.isArray() || lines.toArray().isEmpty())
                throw EHouseholdImport(d.File, d.Line, QStringLiteral("\"lines\" is no list of lines"));
            const qint64 total = Minor(d, d.Doc, "total_minor");
            const TId id = m_storage->NewId(QString());
            CopyQueryParams(*m_expense, {id, account.Id, shop, moneyType, Money(total), Money(total), day, user});
            // The expense goes in before its lines are checked, as they refer to its id. If a
            // check fails later, the exception discards the whole database, so no expense with
            // missing lines survives.
            m_expense->Execute();
            qint64 sum = 0;
            int idx = 0;
            for (const QJsonValue &lv : lines.toArray()) {
                const QJsonObject l = lv.toObject();
                const TId comm = Find(m_commodities, Key(d, l, "commodity"), d.File, d.Line, QStringLiteral("commodity"));
                bool ok = false;
                const double qty = Key(d, l, "qty").toDouble(&ok);
                if (!ok)
                    throw EHouseholdImport(d.File, d.Line, QStringLiteral("the quantity \"%1\" is no number").arg(Key(d, l, "qty")));
                const qint64 amount = Minor(d, l, "amount_minor");
                // Price, quantity and amount are stored as the file gives them; the amount is not
                // recomputed from the other two. The shop is repeated on each line, and idx
                // numbers the lines from 0.
                CopyQueryParams(*m_expenseItem, {id, comm, Money(Minor(d, l, "price_minor")), qty, Money(amount), shop,
                                                 day, idx++});
                m_expenseItem->Execute();
                sum += amount;
            }
            // Lines of 1999 and 501 must meet a total of exactly 2500; since both sides are
            // integers, no tolerance is needed.
            if (sum != total)
                throw EHouseholdImport(d.File, d.Line, QStringLiteral("the lines make %1, the total says %2").arg(sum).arg(total));
            account.Balance -= total;
            // After the loop idx equals the number of lines written.
            result.Lines += idx;
        } else if (type == QLatin1String("transfer")) {
            const QString currency = Key(d, d.Doc, "currency");
            const TId moneyType = MoneyTypeOf(d, "currency");
            // Both accounts are checked against the one currency, so the same amount can leave the
            // first and reach the second. Movements between currencies have to come as an
            // exchange.
            TAccount &from = AccountOf(d, "from_account", currency);
            TAccount &to = AccountOf(d, "to_account", currency);
            const qint64 amount = Minor(d, d.Doc, "amount_minor");
            CopyQueryParams(*m_transfer, {from.Id, Money(amount), to.Id, Money(amount), moneyType, m_bank, m_transferComm,
                                          day, user});
            m_transfer->Execute();
            from.Balance -= amount;
            to.Balance += amount;
        } else if (type == QLatin1String("exchange")) {
            const QString fromCurrency = Key(d, d.Doc, "from_currency"), toCurrency = Key(d, d.Doc, "to_currency");
            TAccount &from = AccountOf(d, "from_account", fromCurrency);
            TAccount &to = AccountOf(d, "to_account", toCurrency);
            const qint64 fromAmount = Minor(d, d.Doc, "from_amount_minor"), toAmount = Minor(d, d.Doc, "to_amount_minor");
            // The program's rate: units of the destination for one unit of the source; the file's is roubles for one
            // unit of the other money type.
            const double roubles = double(TenThousandths(d.File, d.Line, Key(d, d.Doc, "rate"))) / 10000;
            // At 80 roubles to the unit, roubles into the other currency store 0.0125 and the way
            // back stores 80. Without roubles on either side the rate comes from the amounts:
            // 10000 into 9000 gives 0.9, though the document must still carry a valid "rate".
            const double rate = fromCurrency == QLatin1String("RUB") ? 1 / roubles
                                : toCurrency == QLatin1String("RUB") ? roubles
                                                                     : double(toAmount) / double(fromAmount);
            CopyQueryParams(*m_exchange, {from.Id, Money(fromAmount), MoneyTypeOf(d, "from_currency"), to.Id,
                                          Money(toAmount), MoneyTypeOf(d, "to_currency"), day, rate, m_exchangeComm, user});
            m_exchange->Execute();
            // Each account moves by its own amount from the file, so rounding in the rate cannot
            // affect the balances.
            from.Balance -= fromAmount;
            to.Balance += toAmount;
        } else
            throw EHouseholdImport(d.File, d.Line, QStringLiteral("unknown document type \"%1\"").arg(type));
    }

    // Every account's balance as the files give it against what the program's adjusters read back;
    // the files' closing balances of meta.json too when it is there.
    void CheckBalances(THouseholdImportResult &result)
    {
        QJsonObject closing;
        QFile meta(m_dir.filePath(QStringLiteral("meta.json")));
        // Without the file, closing stays empty, every lookup in it below is undefined and only
        // the comparison with the database remains.
        if (meta.open(QIODevice::ReadOnly))
            closing = QJsonDocument::fromJson(meta.readAll()).object().value(QLatin1String("closing_balances_minor")).toObject();
        IQueryPtr balance = Prepare("UPDATE Account SET Balance = ? WHERE Id = ?");
        for (auto it = m_accounts.cbegin(); it != m_accounts.cend(); ++it) {
            // Rounding is needed before an exact comparison, since 0.29 * 100 is slightly below 29
            // as a double. The read goes through the importer's own connection and so includes the
            // batch that is not yet committed.
            const qint64 stored = qRound64(VLAdjustersBalance(*m_storage, it->Id) * 100);
            if (stored != it->Balance)
                throw EHouseholdImport(QStringLiteral("accounts.csv"), it->Line,
                                       QStringLiteral("account \"%1\": the database holds %2, the files give %3, "
                                                      "difference %4 minor units")
                                           .arg(it.key()).arg(stored).arg(it->Balance).arg(stored - it->Balance));
            const QJsonValue expected = closing.value(it.key());
            if (!expected.isUndefined() && expected.toInteger() != it->Balance)
                throw EHouseholdImport(QStringLiteral("meta.json"), 0,
                                       QStringLiteral("account \"%1\": the documents give %2, meta.json %3, "
                                                      "difference %4 minor units")
                                           .arg(it.key()).arg(it->Balance).arg(expected.toInteger())
                                           .arg(it->Balance - expected.toInteger()));
            // Only now does the Balance column take the place of its initial 0, when the figure
            // has passed both comparisons.
            CopyQueryParams(*balance, {Money(it->Balance), it->Id});
            balance->Execute();
            result.Balances.insert(it.key(), it->Balance);
        }
    }

    QDir m_dir;
    TProgress m_progress;
    // Not owned: it points to the storage held by Import and is null outside a run, so the helpers
    // that use it work only while Import is running.
    TIBStorage *m_storage = nullptr;
    // From the files' keys to database ids: currencies are keyed by code, units by their text and
    // the others by the id column. They are filled with the reference books and only read while
    // documents are imported.
    QHash<QString, TId> m_users, m_moneyTypes, m_groups, m_incomeItems, m_commodities, m_units, m_shops;
    QHash<QString, TAccount> m_accounts;
    TId m_rouble = 0, m_bank = 0, m_transferComm = 0, m_exchangeComm = 0, m_correctionComm = 0;
    // Created from m_storage and run again with new parameters for each document, so that the SQL
    // is not prepared anew for every row.
    IQueryPtr m_income, m_incomeItem, m_expense, m_expenseItem, m_transfer, m_exchange;
};

// A year's income and expense report over the process's default storage, in
// roubles, by month and item: its totals and those of each month, in roubles.
struct THouseholdYearReport
{
    double Income = 0, Expense = 0;
    // March 2025 has the key 202503, so the map's order is that of the calendar.
    std::map<int, std::pair<double, double>> Months; // year * 100 + month -> (income, expense)
    int Groups = 0;

    // Finds the rouble by its code because its id differs from one database to the next; the
    // result is 0 when there is no such money type.
    static TId RoubleId(IStorage &storage)
    {
        IQueryPtr q = storage.CreateQuery(QStringLiteral("SELECT Id FROM MoneyType WHERE Code = 'RUB'"));
        q->Execute();
        return q->Next() ? q->GetValue(0).AsInt64() : TId(0);
    }

    // Sums of the report's groups.
    static THouseholdYearReport FromSums(const TVLIncomeExpenseSums &sums)
    {
        // Adds each group to its month and to the year, with s[0] as income and s[1] as expense.
        // Two groups of 202503 holding (100, 0) and (0, 40) give that month (100, 40) and count as
        // 2 groups.
        THouseholdYearReport r;
        r.Groups = int(sums.size());
        for (const auto &[key, s] : sums) {
            // A month's first group creates its entry with both sums at zero; months without any
            // group do not appear at all.
            auto &m = r.Months[int(std::get<0>(key))];
            m.first += s[0];
            m.second += s[1];
            r.Income += s[0];
            r.Expense += s[1];
        }
        return r;
    }
    static THouseholdYearReport Run(int year, TId rouble)
    {
        // The period is the whole calendar year, and rouble is the money type id the sums are
        // asked for in. A default storage must be set and connected before the call.
        return FromSums(VLIncomeExpenseDataSums(EncodeDate(year, 1, 1), EncodeDate(year, 12, 31), rouble));
    }
};

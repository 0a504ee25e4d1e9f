/*
 * Gives tests a database that starts at the old schema and can be moved up version by version.
 * SetUp opens the copy through the base fixture and diverts application exceptions into Errors. A
 * test then calls WalkTo, which runs the registered patches in order and inserts sample rows just
 * before certain steps, so those steps have data to convert. Afterwards the test inspects the
 * result through the query helpers, which use the same Storage the steps have worked on.
 */
#pragma once
// A copy of the oldest released database (schema 1.0.0), which the build
// makes from its SQL and passes through gbak backup and restore, as an old
// database reaches Firebird 3, behind the program's storage, walked up by the registered update
// steps. Rows of the tables that steps create are added right after the step
// that creates them, before the steps that fill them.

#include "Schema/SilentProgress.h"
#include "TemplateStorage.h"
#include "TestFirebirdEngine.h"
#include "TestQueries.h"
#include "UKAppException.h"
#include "UKException.h"
#include "UKStorage.h"
#include "UVLDBInfo.h"
#include "UVLDBUpdate.h"
#include "UVLIBStorage.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// Lets a version be written inline as an expression, since MakeVersion fills an output argument.
inline TDBVersion DBVersionOf(int major, int minor, int release)
{
    TDBVersion v;
    MakeVersion(v, major, minor, release);
    return v;
}

class TOldSchemaStorageTest : public TTemplateStorageTest
{
protected:
    // The base fixture asks for this path; overriding it is what swaps the template database for
    // the old one, whose location comes from the build.
    QString SourceDatabase() override { return QStringLiteral(VELMORA_TEST_OLD_SCHEMA_FDB); }

    void SetUp() override
    {
        // The base part goes first. The handler set next captures this fixture, so it must not
        // outlive it; TearDown puts the previous one back.
        TTemplateStorageTest::SetUp();
        m_previousHandler = SetApplicationExceptionHandler(
            [this](TObject *, std::exception_ptr e) { Errors << GetExceptionMessage(e); });
    }

    void TearDown() override
    {
        // The old handler returns before the base cleanup, so an exception reported during that
        // cleanup no longer lands in Errors.
        SetApplicationExceptionHandler(std::move(m_previousHandler));
        TTemplateStorageTest::TearDown();
    }

    // Runs the pending registered steps up to the given version, each with
    // the patches it needs before it.
    void WalkTo(int major, int minor, int release)
    {
        // The target is inclusive: a step of exactly this version still runs, and the first later
        // one ends the walk.
        const TDBVersion target = DBVersionOf(major, minor, release);
        const std::unique_ptr<TDBUpdater> updater = GetDBUpdateManager().GetUpdater(1);
        // Without an updater the walk ends quietly and the database stays as it is, so a test
        // should check DBVersion rather than rely on WalkTo having moved it.
        if (!updater)
            return;
        // Patches gather here until a versioned step closes the group. For patch A, patch B, step
        // 1.0.2, all three run as one updater in that order, and the next group starts empty.
        TDBPatchList chunk;
        for (const IDBPatchPtr &item : updater->Steps()) {
            chunk << item;
            const IDBUpdatePtr step = std::dynamic_pointer_cast<IDBUpdate>(item);
            // An item that is not an IDBUpdate has no version of its own, so it waits in the chunk
            // for the step that follows.
            if (!step)
                continue;
            // Leaving here drops the whole chunk, including the patches gathered for the step
            // beyond the target. Patches after the last step are not run either.
            if (CompareVersion3(step->GetVersion(), target) > 0)
                break;
            // Rows go in before the step runs and after all earlier groups, when the tables it
            // converts already exist.
            AddRowsBefore(step->GetVersion());
            TDBUpdater(chunk).Run(std::make_shared<TSilentProgress>());
            chunk.clear();
        }
    }

    QString DBVersion() { return LoadDBInfo()->FormatVersion(); }

    TVariant Value(const QString &sql, const TVariantDynArray &params = {})
    {
        // Only the first column's first row counts; a query without rows gives a default TVariant
        // instead of failing.
        const TVariantDynArray c = Column(sql, params);
        return c.isEmpty() ? TVariant() : c.first();
    }
    // Every row as its columns' texts joined by "|", Null as "<null>".
    QStringList Rows(const QString &sql, const TVariantDynArray &params = {})
    {
        return SqlRows(*Storage, sql, params);
    }

    bool ColumnExists(const QString &table, const QString &column)
    {
        // Firebird keeps unquoted names in upper case, so UPPER lets tests pass names in the
        // spelling used elsewhere, such as "StoredReport".
        return !Column(QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = UPPER(:t) "
                                      "AND RDB$FIELD_NAME = UPPER(:c)"),
                       {table, column})
                    .isEmpty();
    }
    bool IsNotNull(const QString &table, const QString &column)
    {
        // The catalog stores Null for a nullable column, which COALESCE turns into 0. Only the
        // column's own flag is read, not that of its domain.
        return Value(QStringLiteral("SELECT COALESCE(RDB$NULL_FLAG, 0) FROM RDB$RELATION_FIELDS "
                                    "WHERE RDB$RELATION_NAME = UPPER(:t) AND RDB$FIELD_NAME = UPPER(:c)"),
                     {table, column})
                   .AsInteger() == 1;
    }

    // Messages of the steps whose errors were not fatal.
    QStringList Errors;

private:
    // Rows of the tables earlier steps created, as users of those versions made them.
    void AddRowsBefore(const TDBVersion &v)
    {
        // Versions are compared for equality, so each set of rows belongs to one step and is added
        // only when WalkTo reaches it.
        if (CompareVersion3(v, DBVersionOf(1, 0, 2)) == 0) {
            const QString insert =
                QStringLiteral("INSERT INTO StoredReport (Id, Name, Name_mir, ReportType, ReportFilter) "
                               "VALUES (GEN_ID(StoredReport, 1), :n, UPPER(:n), :t, :f)");
            Exec(insert, {QStringLiteral("По статьям"), QStringLiteral("IncomeExpenseByCommReportDlg"),
                          QStringLiteral("<Object><CommGroups>2;3;4</CommGroups><Title>Отчет</Title></Object>")});
            Exec(insert, {QStringLiteral("Остатки"), QStringLiteral("AccountRemainsReportDlg"),
                          QStringLiteral("<Object><CommGroups>2;3;4</CommGroups></Object>")});
        } else if (CompareVersion3(v, DBVersionOf(1, 1, 1)) == 0) {
            const QString insert = QStringLiteral(
                "INSERT INTO Budget (Id, Name, Name_mir, MoneyType, PeriodType, IncludeExchangeFee, "
                "IncludeTransferFee, Accounts) VALUES (GEN_ID(Budget, 1), :n, UPPER(:n), 1, :p, 0, 0, :a)");
            Exec(insert, {QStringLiteral("Семейный"), 2, QStringLiteral("1;2")});
            // The second budget has Null accounts, so the step meets both a filled list and a
            // missing one.
            Exec(insert, {QStringLiteral("Отпуск"), 3, TVariant::Null()});
        } else if (CompareVersion3(v, DBVersionOf(1, 3, 1)) == 0) {
            // The credits differ in balance, interest type, base sum and payments. The first has a
            // PaymentCount of 3 but only two payment rows, with statuses 1 and 2; the second has
            // none.
            AddCredits(QStringLiteral("Borrowing"),
                       {{0, 1, 1, 3, 100, TVariant::Null(), {1, 2}}, {50, 1, 1, 0, 100, 7.0, {}}});
            AddCredits(QStringLiteral("Lending"), {{0, 0, 1, 2, 100, 11.0, {0, 1}}, {0, 1, 0, 4, 100, 9.0, {}}});
        }
    }

    // Filled by position in the lists above, so reordering the fields would silently change the
    // test data.
    struct TCredit
    {
        double Balance;
        int AutoBuildPayments, InterestType, PaymentCount;
        double CreditSum;
        TVariant PaymentBaseSum;
        QList<int> PaymentStatuses;
    };
    void AddCredits(const QString &table, const QList<TCredit> &credits)
    {
        int n = 0;
        for (const TCredit &c : credits) {
            // The id is drawn before the insert because the payment rows below refer to it. The
            // generator bears the table's name.
            const qint64 id = Value(QStringLiteral("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE").arg(table)).AsInt64();
            const QString name = QStringLiteral("%1 %2").arg(table).arg(++n);
            Exec(QStringLiteral("INSERT INTO %1 (Id, Account, AutoBuildPayments, Balance, Comm, CreditDate, CreditSum, "
                                "InterestRate, InterestType, MoneyType, Name, Name_mir, Organization, PaymentBaseSum, "
                                "PaymentCount, PaymentsState, Periodicity, UserVL) VALUES (:id, 1, :a, :b, 1, "
                                "'2008-04-01', :s, 12, :it, 1, :n, UPPER(:n), 2, :pbs, :pc, 0, 3, 1)")
                     .arg(table),
                 {id, c.AutoBuildPayments, c.Balance, c.CreditSum, c.InterestType, name, c.PaymentBaseSum,
                  c.PaymentCount});
            // Payments are numbered from 0 within each credit, in the order of PaymentStatuses.
            int indx = 0;
            for (int status : c.PaymentStatuses)
                Exec(QStringLiteral("INSERT INTO %1Payment (Id, Credit, Generated, HiddenInCalendar, Indx, Interest, "
                                    "PaymentDate, Principal, Status) VALUES (GEN_ID(%1Payment, 1), :c, 1, 0, :i, 1, "
                                    "'2008-05-01', 10, :s)")
                         .arg(table),
                     {id, indx++, status});
        }
    }

    TApplicationExceptionHandler m_previousHandler;
};

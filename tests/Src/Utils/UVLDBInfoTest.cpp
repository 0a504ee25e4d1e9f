// The database information row, read and written in a database restored from
// the built template.
#include "TemplateStorage.h"
#include "UKCoatedObjectRegistry.h"
#include "UKException.h"
#include "UKSysUtils.h"
#include "UVLDBInfo.h"

#include <gtest/gtest.h>

namespace {

// Checks how the information row is read, filled at the first start and saved. ReadDBInfo accepts
// an empty table and returns a new record, LoadDBInfo throws on one, and InitDBInfo sets the dates
// or creates the row. The tests act through these functions and the record, then look at the
// stored values with plain SQL, so that a record cannot vouch for itself. Each fixture test works
// on its own copy of the template and may therefore delete rows or alter the table.
class DBInfoTest : public TTemplateStorageTest
{
protected:
    // CreateDate and LastUpdated of the only row, as stored.
    std::pair<TVariant, TVariant> StoredDates()
    {
        IQueryPtr q = Storage->CreateQuery(QStringLiteral("SELECT CreateDate, LastUpdated FROM DBInfo"));
        q->Execute();
        EXPECT_TRUE(q->Next());
        return {q->GetValue(0), q->GetValue(1)};
    }
};

TEST_F(DBInfoTest, RestoredTemplateIsAt159AndGetsItsCreationDateAtTheFirstStart)
{
    {
        // The block ends this record's life before InitDBInfo runs, so the checks below depend on
        // stored values alone.
        const std::unique_ptr<TDBInfo> info = ReadDBInfo();
        EXPECT_FALSE(info->IsNew());
        EXPECT_GT(info->Id(), 0);
        EXPECT_EQ(info->FormatVersion(), QStringLiteral("1.5.9.x"));
        EXPECT_TRUE(info->IsAttrNull(QStringLiteral("CreateDate")));
        EXPECT_TRUE(info->IsAttrNull(QStringLiteral("LastUpdated")));
        EXPECT_FALSE(info->IsModified());
    }

    // The two readings enclose the call, so the stored moment must lie between them.
    const TDateTime before = Now();
    InitDBInfo();
    const TDateTime after = Now();

    const auto [created, updated] = StoredDates();
    ASSERT_FALSE(created.IsNull());
    ASSERT_FALSE(updated.IsNull());
    // The column keeps ten-thousandths of a second; Now() has milliseconds.
    constexpr double slack = 1.0 / 86400 / 1000;
    // Values are in days, so slack is one millisecond, or ten units of the column: enough for what
    // rounding on either side can shift.
    EXPECT_GE(created.AsDateTime().Value, before.Value - slack);
    EXPECT_LE(created.AsDateTime().Value, after.Value + slack);
    // Exact equality holds only if both columns got one and the same moment, not two readings of
    // the clock.
    EXPECT_EQ(created.AsDateTime().Value, updated.AsDateTime().Value);

    // Still one row, still at 1.5.9.
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM DBInfo")).value(0).AsInteger(), 1);
    EXPECT_EQ(LoadDBInfo()->FormatVersion(), QStringLiteral("1.5.9.x"));
}

TEST_F(DBInfoTest, ALaterStartWritesNothing)
{
    // Quarters and halves of a day are exact in binary, so the values can be compared without
    // slack afterwards.
    Exec(QStringLiteral("UPDATE DBInfo SET CreateDate = :c, LastUpdated = :u"),
         {TDateTime(40000.25), TDateTime(45000.5)});
    InitDBInfo();
    const auto [created, updated] = StoredDates();
    EXPECT_EQ(created.AsDateTime().Value, 40000.25);
    EXPECT_EQ(updated.AsDateTime().Value, 45000.5);
}

TEST_F(DBInfoTest, AnEmptyTableIsReportedAndFilledByTheFirstStart)
{
    Exec(QStringLiteral("DELETE FROM DBInfo"));

    const std::unique_ptr<TDBInfo> empty = ReadDBInfo();
    EXPECT_TRUE(empty->IsNew());
    EXPECT_EQ(empty->Id(), 0);
    for (const char *name : {"CreateDate", "LastUpdated", "MajorVersion", "MinorVersion", "ReleaseVersion"})
        EXPECT_TRUE(empty->IsAttrNull(QString::fromLatin1(name))) << name;
    // Null version parts are written as zeros.
    EXPECT_EQ(empty->FormatVersion(), QStringLiteral("0.0.0.x"));

    // Caught by hand instead of with EXPECT_THROW, because the text shown to the user is checked
    // too.
    try {
        LoadDBInfo();
        ADD_FAILURE() << "an empty DBInfo table was accepted";
    } catch (const EKernel &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("База данных не инициализирована. Продолжение работы невозможно"));
    }

    // Step 0 reads the sequence without using up an id.
    const qint64 nextBefore = Column(QStringLiteral("SELECT GEN_ID(IdGen, 0) FROM RDB$DATABASE")).value(0).AsInt64();
    InitDBInfo();
    const std::unique_ptr<TDBInfo> info = LoadDBInfo();
    EXPECT_GT(info->Id(), nextBefore); // a new id from the one sequence
    EXPECT_FALSE(info->IsAttrNull(QStringLiteral("CreateDate")));
    EXPECT_EQ(info->CreateDate.Value, info->LastUpdated.Value);
    // The first start dates the new row but claims no version for it.
    for (const char *name : {"MajorVersion", "MinorVersion", "ReleaseVersion"})
        EXPECT_TRUE(info->IsAttrNull(QString::fromLatin1(name))) << name;
    EXPECT_EQ(info->FormatVersion(), QStringLiteral("0.0.0.x"));
}

// A database from before the column LastUpdated existed still starts.
TEST_F(DBInfoTest, ADatabaseWithoutLastUpdatedIsReadAndWritten)
{
    Exec(QStringLiteral("ALTER TABLE DBInfo DROP LastUpdated"));
    InitDBInfo();
    const std::unique_ptr<TDBInfo> info = LoadDBInfo();
    EXPECT_FALSE(info->IsAttrNull(QStringLiteral("CreateDate")));
    // A column the table lacks reads as Null and raises no error.
    EXPECT_TRUE(info->IsAttrNull(QStringLiteral("LastUpdated")));
    EXPECT_EQ(info->FormatVersion(), QStringLiteral("1.5.9.x"));
}

TEST_F(DBInfoTest, SaveWritesOnlyWhatChangedAndAFailedInsertLeavesTheRecordNew)
{
    // Loaded before the UPDATE below, so this record still holds the old Null in LastUpdated; a
    // save of all columns would put it back over the new value.
    std::unique_ptr<TDBInfo> info = LoadDBInfo();
    // Another writer's value in a column this record did not change survives.
    Exec(QStringLiteral("UPDATE DBInfo SET LastUpdated = :u"), {TDateTime(45000.5)});
    TDBVersion v;
    MakeVersion(v, 1, 4, 22);
    info->SetVersion(v);
    info->Save();
    EXPECT_FALSE(info->IsModified());
    EXPECT_EQ(LoadDBInfo()->FormatVersion(), QStringLiteral("1.4.22.x"));
    EXPECT_EQ(StoredDates().second.AsDateTime().Value, 45000.5);

    Exec(QStringLiteral("DELETE FROM DBInfo"));
    // Makes the coming insert fail in the database itself: the record sets CreateDate only, so
    // MajorVersion is Null and the constraint rejects the row.
    Exec(QStringLiteral("ALTER TABLE DBInfo ADD CONSTRAINT DBInfo_Versioned CHECK (MajorVersion IS NOT NULL)"));
    info = ReadDBInfo();
    info->SetAttrValue(QStringLiteral("CreateDate"), Now());
    EXPECT_THROW(info->Save(), EKernel);
    EXPECT_TRUE(info->IsNew());
    EXPECT_EQ(info->Id(), 0);
    // The failed save must leave no transaction open, or later work would run inside it.
    EXPECT_EQ(Storage->GetTransactionLevel(), 0);
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM DBInfo")).value(0).AsInteger(), 0);
}

// Uses no fixture, since a record can be built and formatted without a storage.
TEST(DBInfo, FormatsTheVersionWithAnXForTheBuild)
{
    TDBInfo info;
    TDBVersion v;
    MakeVersion(v, 1, 4, 22);
    info.SetVersion(v);
    EXPECT_EQ(info.FormatVersion(), QStringLiteral("1.4.22.x"));
    EXPECT_EQ(TDBInfo::GetTableName(), QStringLiteral("DBInfo"));
    EXPECT_EQ(GetCoatedObjectRegistry().FindCode(TDBInfo::StaticClass()), ClassCodeOf(QStringLiteral("TDBInfo")));
}

} // namespace

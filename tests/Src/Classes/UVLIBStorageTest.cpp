/*
 * Tests that NewId numbers different names from one shared Firebird sequence, and that a rollback
 * gives no id back.
 */
#include "../../Kernel/Src/Storage/FirebirdTestDb.h"
#include "UVLIBStorage.h"

TEST(IBStorage, IdsComeFromTheOneSequenceIdGen)
{
    TTestDatabaseOf<TIBStorage> db;
    db.Exec("CREATE SEQUENCE IdGen");
    const qint64 a = db.Storage->NewId("Account");
    const qint64 b = db.Storage->NewId("MoneyType");
    const qint64 c = db.Storage->NewId("Account");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);
    // A step of 0 reads the generator without advancing it, so this still sees 3.
    EXPECT_EQ(db.Column("SELECT GEN_ID(IdGen, 0) FROM RDB$DATABASE").value(0).AsInt64(), c);
    // ids are drawn inside an open transaction too, and survive its rollback
    db.Storage->StartTransaction();
    const qint64 d = db.Storage->NewId("Account");
    db.Storage->Rollback();
    EXPECT_EQ(d, c + 1);
    // Generators stand outside transaction control, so after drawing 4 and rolling back, the next
    // id is 5.
    EXPECT_EQ(db.Storage->NewId("Account"), d + 1);
}

// The oldest released database walked up through every update step must end
// with the schema of the template the first start restores: the same tables,
// columns, keys, indexes, foreign keys with their rules and the one sequence,
// and the rows the steps create. What differs on purpose is listed below, each
// with its reason; a listed difference that is gone fails too, so the list
// cannot go stale.
#include "OldSchemaStorage.h"
#include "Schema/SchemaMetadata.h"

#include <gtest/gtest.h>
#include "QtPrinters.h"

#include <memory>


namespace {

struct TDifference
{
    const char *Aspect;   // which list of TSchemaMetadata, or "columns of TABLE"
    const char *Template; // the template's line, empty when it has none
    const char *Upgraded; // the upgraded database's line, empty when it has none
    const char *Reason;
};

// Differences between the two that stay.
const TDifference Tolerated[] = {
    {"rows", "Служебные|СЛУЖЕБНЫЕ|<null>", "",
     "the 1.0.0 database of the tests has no group \"Служебные\" (the steps look it up, never make it), so "
     "1.2.10 and 1.3.2 put the service commodities at the top level"},
};

class UpgradedSchema : public TOldSchemaStorageTest
{
protected:
    void SetUp() override
    {
        TOldSchemaStorageTest::SetUp();
        WalkTo(1, 5, 9);
        ASSERT_EQ(Errors, QStringList());
        ASSERT_EQ(DBVersion(), QStringLiteral("1.5.9.x"));
        // Read both databases outside the program's storage.
        SetDefaultStorage(nullptr);
        Storage.reset();
        Upgraded = std::make_unique<TFbReader>(Path);
        // A reader attaches: the template the build made is only ever copied.
        const QString restored = Dir.filePath(QStringLiteral("template.fdb"));
        const QString error = CopyTemplateDatabase(restored);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        Template = std::make_unique<TFbReader>(restored);
    }

    void TearDown() override
    {
        Upgraded.reset();
        Template.reset();
        TOldSchemaStorageTest::TearDown();
    }

    // Takes the tolerated differences of one aspect out of both lists, each
    // of which must be there.
    static void Tolerate(const QString &aspect, QStringList &templ, QStringList &upgraded)
    {
        for (const TDifference &d : Tolerated) {
            if (QLatin1String(d.Aspect) != aspect)
                continue;
            if (*d.Template) {
                EXPECT_TRUE(templ.removeOne(QString::fromUtf8(d.Template))) << "gone from the template: " << d.Template;
            }
            if (*d.Upgraded) {
                EXPECT_TRUE(upgraded.removeOne(QString::fromUtf8(d.Upgraded)))
                    << "gone from the upgraded database: " << d.Upgraded;
            }
        }
    }

    static void ExpectSame(const QString &aspect, QStringList templ, QStringList upgraded, bool sort = true)
    {
        Tolerate(aspect, templ, upgraded);
        EXPECT_EQ(Lines(upgraded, sort), Lines(templ, sort)) << aspect.toStdString();
    }

    std::unique_ptr<TFbReader> Upgraded;
    std::unique_ptr<TFbReader> Template;
};

TEST_F(UpgradedSchema, EqualsTheTemplateButForTheListedDifferences)
{
    const TSchemaMetadata t = ReadSchemaMetadata(*Template);
    const TSchemaMetadata u = ReadSchemaMetadata(*Upgraded);
    ExpectSame(QStringLiteral("tables"), t.Tables, u.Tables);
    for (const QString &table : t.Tables)
        // Columns in their order: a program that reads by position sees the same.
        ExpectSame(QStringLiteral("columns of ") + table, t.Columns.value(table), u.Columns.value(table), false);
    ExpectSame(QStringLiteral("keys"), t.Keys, u.Keys);
    ExpectSame(QStringLiteral("indexes"), t.Indexes, u.Indexes);
    ExpectSame(QStringLiteral("foreign keys"), t.ForeignKeys, u.ForeignKeys);
    ExpectSame(QStringLiteral("foreign key names"), t.ForeignKeyNames, u.ForeignKeyNames);
    EXPECT_EQ(u.Sequences, QStringList{QStringLiteral("IDGEN")});
    EXPECT_EQ(t.Sequences, QStringList{QStringLiteral("IDGEN")});
    EXPECT_EQ(Upgraded->Value(QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")),
              Template->Value(QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")));
}

TEST_F(UpgradedSchema, HoldsTheRowsTheTemplateShips)
{
    // Rows the steps create, without the ids two databases never share.
    const QString queries[] = {
        QStringLiteral("SELECT MajorVersion, MinorVersion, ReleaseVersion FROM DBInfo"),
        QStringLiteral("SELECT Name, Name_Mir, Parent FROM CommGroup WHERE Name = 'Служебные'"),
        QStringLiteral("SELECT Name, Name_mir, RecalcAttr, Remarks, UnitType, DefaultMoneyType, DefaultTradePlace "
                       "FROM Commodity WHERE Name IN ('Обмен валюты', 'Перевод', 'Кредит', 'Проценты по кредиту', "
                       "'Гашение кредита', 'Займ', 'Проценты по займу', 'Гашение займа') ORDER BY Name"),
        QStringLiteral("SELECT Name, Name_mir, Color FROM CalendarLabel WHERE Name = 'Долг'"),
    };
    QStringList templ, upgraded;
    for (const QString &sql : queries) {
        const QStringList rows = Template->Texts(sql);
        EXPECT_FALSE(rows.isEmpty()) << sql.toStdString();
        templ << rows;
        upgraded << Upgraded->Texts(sql);
    }
    ExpectSame(QStringLiteral("rows"), templ, upgraded, false);
    // The next id lies above every id either database handed out.
    const qint64 next = Upgraded->Value(QStringLiteral("SELECT GEN_ID(IdGen, 0) FROM RDB$DATABASE"))->toLongLong();
    EXPECT_GE(next, Upgraded->Value(QStringLiteral("SELECT MAX(Id) FROM Commodity"))->toLongLong());
}

} // namespace

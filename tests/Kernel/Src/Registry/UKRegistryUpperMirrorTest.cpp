/*
 * Exercises the handler that gives caseless string columns an upper-case mirror column, so that
 * the database can find names whatever their case. The handler listens to a registry and knows the
 * mirrors of the items bound there. When a statement is built, AddFieldsToSave receives its field
 * map and adds an UPPER(...) entry for the mirrored columns it already contains. The last test
 * runs such statements on a real Firebird database and searches through the mirror.
 */
#include "../Storage/FirebirdTestDb.h"
#include "UKQueryWorks.h"
#include "UKRegistryUpperMirror.h"

#include <gtest/gtest.h>

namespace {

// The attributes cover the choices the handler makes. Name is the plain case, Code finds its first
// mirror name taken, Comment compares with case, Code_mir has no type and Shown has no column.
// Only Name and Code should end up with mirrors.
class RegistryUpperMirrorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The listener has to be in place before the item binds, or it would miss the
        // registration.
        Registry.AddListener(Mirror);
        Item->SetRepositoryName(QStringLiteral("Account"));
        Item->Attrs().AddAttr(QStringLiteral("Name"))->SetAttrType(Caseless);
        Item->Attrs().AddAttr(QStringLiteral("Code"))->SetAttrType(Caseless);
        Item->Attrs().AddAttr(QStringLiteral("Code_mir"));
        Item->Attrs().AddAttr(QStringLiteral("Comment"))->SetAttrType(Exact);
        TRegistryAttr *noColumn = Item->Attrs().AddAttr(QStringLiteral("Shown"));
        noColumn->SetAttrType(Caseless);
        // AddAttr fills in the column from the name, so it must be emptied to get an attribute
        // without one.
        noColumn->DBFieldName.clear();
        // Comes last so that the listener is told of an item whose name and attributes are
        // complete.
        Item->SetRegistry(&Registry);
    }

    std::shared_ptr<TRegistryString> Caseless = std::make_shared<TRegistryString>(false);
    std::shared_ptr<TRegistryString> Exact = std::make_shared<TRegistryString>(true);
    TRegistryUpperMirrorChangeHandlerPtr Mirror = std::make_shared<TRegistryUpperMirrorChangeHandler>();
    TRegistry Registry;
    TRegistryItemPtr Item = std::make_shared<TRegistryItem>();
};

} // namespace

TEST_F(RegistryUpperMirrorTest, CaselessStringColumnsGetMirrorsAsItemsBind)
{
    // Code_mir is an attribute of the item, so the mirror of Code moves on to Code_mir1.
    const TMirrorColumns expected{{"Name", "Name_mir"}, {"Code", "Code_mir1"}};
    EXPECT_EQ(Mirror->MirrorColumns(QStringLiteral("ACCOUNT")), expected);
    EXPECT_TRUE(Mirror->MirrorColumns(QStringLiteral("Expense")).isEmpty());
}

// Install must also pick up items already registered, since those bindings were announced before
// the handler existed. Both rounds use a fresh registry and must give the same mirrors.
TEST(RegistryUpperMirrorInstall, ItemsBoundBeforeOrAfterTheInstallGetTheSameMirrors)
{
    auto caseless = std::make_shared<TRegistryString>(false);
    for (const bool installFirst : {true, false}) {
        TRegistry registry;
        TRegistryUpperMirrorChangeHandlerPtr mirrors;
        if (installFirst)
            mirrors = TRegistryUpperMirrorChangeHandler::Install(registry);
        auto item = std::make_shared<TRegistryItem>();
        item->SetRepositoryName(QStringLiteral("CommGroup"));
        item->Attrs().AddAttr(QStringLiteral("Name"))->SetAttrType(caseless);
        item->SetRegistry(&registry);
        if (!installFirst)
            mirrors = TRegistryUpperMirrorChangeHandler::Install(registry);
        EXPECT_EQ(mirrors->MirrorColumns(QStringLiteral("COMMGROUP")), TMirrorColumns({{"Name", "Name_mir"}}))
            << (installFirst ? "installed first" : "installed after the item");
    }
}

// A mirror is added only beside its own column. Writing Id and Code gives CODE_MIR1 but no
// NAME_MIR, which would need a :Name parameter that the statement does not have. Keys come back
// sorted and in upper case, while the parameter texts keep their spelling.
TEST_F(RegistryUpperMirrorTest, OnlyWrittenColumnsGetTheirMirrorWritten)
{
    struct Case
    {
        QStringList written; // column -> parameter text, in pairs
        QStringList expected;
    } cases[] = {
        {{"Name", ":Name"}, {"NAME", ":Name", "NAME_MIR", "UPPER(:Name)"}},
        {{"Id", ":Id", "Code", ":Code"}, {"CODE", ":Code", "CODE_MIR1", "UPPER(:Code)", "ID", ":Id"}},
        {{"Comment", ":Comment"}, {"COMMENT", ":Comment"}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        TStoredFieldMap fieldMap;
        // Takes the list two by two; the bound also lets the empty case pass without a step.
        for (int i = 0; i + 1 < c.written.size(); i += 2)
            fieldMap.Add(c.written[i], c.written[i + 1]);
        Mirror->AddFieldsToSave(QStringLiteral("account"), fieldMap);
        QStringList entries;
        for (const QString &key : fieldMap.Keys())
            entries << key << fieldMap.Value(key);
        EXPECT_EQ(entries, c.expected) << c.written.join(u',').toStdString();
    }
}

// Goes the whole way from field map to search: two inserts, a rename and a change of code, then
// lookups by Name_mir alone.
TEST_F(RegistryUpperMirrorTest, MirrorsWrittenByTheStatementFindCyrillicNamesWithoutRegardToCase)
{
    TTestDatabase db;
    db.Exec(QStringLiteral("CREATE TABLE Account (Id BIGINT NOT NULL PRIMARY KEY, Name VARCHAR(40), "
                           "Name_mir VARCHAR(40), Code VARCHAR(10), Code_mir1 VARCHAR(10))"));

    // The store's field map: the columns it writes, then the mirrors the handler adds.
    auto store = [&](bool isNew, const TVariantDynArray &values, const QStringList &columns) {
        TStoredFieldMap fieldMap;
        for (const QString &c : columns)
            fieldMap.Add(c, QLatin1Char(':') + c);
        // Must follow the loop above, because the handler looks at the columns already in the map.
        Mirror->AddFieldsToSave(QStringLiteral("Account"), fieldMap);
        QStringList names, params, sets;
        // Names and parameters are gathered in the same pass, so the two lists of the INSERT match
        // position by position.
        for (const QString &key : fieldMap.Keys()) {
            names << key;
            params << fieldMap.Value(key);
            sets << key + QStringLiteral(" = ") + fieldMap.Value(key);
        }
        IQueryPtr q;
        if (isNew) {
            auto text = std::make_shared<TInsertQueryText>(QStringLiteral("Account"));
            text->SetFields(names.join(QStringLiteral(", ")));
            text->SetValues(params.join(QStringLiteral(", ")));
            q = db.Storage->CreateQuery(text);
        } else {
            auto text = std::make_shared<TUpdateQueryText>(QStringLiteral("Account"));
            text->SetFields(sets.join(QStringLiteral(", ")));
            text->SetWhere(QStringLiteral("Id = :Id"));
            q = db.Storage->CreateQuery(text);
        }
        // Binds the plain columns only. A mirror reuses the parameter of its column, so one value
        // for :Name feeds both Name and UPPER(:Name).
        for (int i = 0; i < columns.size(); ++i)
            q->SetParamValueByName(columns[i], values[i]);
        q->Execute();
    };
    store(true, {1, QStringLiteral("Сбербанк ёлка"), QStringLiteral("sb")}, {"Id", "Name", "Code"});
    store(true, {2, QStringLiteral("Наличные")}, {"Id", "Name"});
    store(false, {2, QStringLiteral("кошелёк")}, {"Id", "Name"}); // a rename rewrites the mirror
    store(false, {1, QStringLiteral("SBX")}, {"Id", "Code"});     // the name's mirror stays

    auto find = [&](const QString &name) {
        // The database converts the searched name with the same UPPER that filled the mirror, so
        // both sides follow the same case rules.
        return db.Column(QStringLiteral("SELECT Id FROM Account WHERE Name_mir = UPPER(:Name) ORDER BY Id"), {name});
    };
    EXPECT_EQ(find(QStringLiteral("СБЕРБАНК ЁЛКА")), TVariantDynArray({qint64(1)}));
    EXPECT_EQ(find(QStringLiteral("сбербанк Ёлка")), TVariantDynArray({qint64(1)}));
    EXPECT_EQ(find(QStringLiteral("КОШЕЛЁК")), TVariantDynArray({qint64(2)}));
    // Row 2 was renamed, and its mirror no longer holds the old name.
    EXPECT_TRUE(find(QStringLiteral("наличные")).isEmpty());
    // The last update wrote Code without Name: the code's mirror changed to SBX and the name's
    // mirror kept its text.
    EXPECT_EQ(db.Column(QStringLiteral("SELECT Name_mir || '/' || Code_mir1 FROM Account WHERE Id = 1")),
              TVariantDynArray({QStringLiteral("СБЕРБАНК ЁЛКА/SBX")}));
}

/*
 * Checks what merging one stored item into another does to the database. The fixture creates items
 * and rows that refer to them; a test then hands a merge action to RunMerge, kept id first and
 * removed id second, and reads the tables, settings and report filters back. Small classes
 * declared here give the merge id columns, id lists, a filter and a settings node to rewrite, and
 * a test action can be told to fail or to skip a column. The tests share the storage, the settings
 * managers, the notifier and the current user, so whatever a test changes there has to be undone
 * or reloaded. The last test drives the same command through a list window and its dialog.
 */
#include "../../editors/EditorTestSupport.h"
#include "../Forms/OperationTestEnv.h"
#include "UKCoatedObjectRegistry.h"
#include "UKDefaultSettingsManager.h"
#include "UKException.h"
#include "UKNotifier.h"
#include "UKUserSettings.h"
#include "UVLAccountDefaultSettings.h"
#include "UVLAccountList.h"
#include "UVLCommodityDefaultSettings.h"
#include "UVLCommodityList.h"
#include "UVLExpensePlan.h"
#include "UVLOrganizationList.h"
#include "UVLStoredReport.h"
#include "UVLUnitTypeList.h"
#include "UVLUserVLList.h"

#include <QPushButton>
#include <QToolBar>

using namespace WindowTest;

namespace {

// Rows that refer to organizations and commodities by one id and by id lists; its table exists only in these tests.
class TMergeTestRef : public TStoredObject
{
    K_STORED_RECORD(TMergeTestRef, TStoredObject)
public:
    TId Org = 0;
    QString Orgs;
    QString Comms;
    // The members are plain TId and QString, so the published field type is what ties an id to
    // organizations or to commodities. That is why an organization merge changes Org and Orgs and
    // a commodity merge changes Comms in the same table.
    static void Published(TPublisher<TMergeTestRef> &p)
    {
        p.Field<pt::TOrganizationId>("Org", &TMergeTestRef::Org);
        p.Field<pt::TOrganizationIdList>("Orgs", &TMergeTestRef::Orgs);
        p.Field<pt::TCommodityIdList>("Comms", &TMergeTestRef::Comms);
    }
    static QString GetTableName() { return QStringLiteral("MergeTestRef"); }
};

// A report filter.
class TMergeTestFilter : public TCoatedObject
{
    K_COATED(TMergeTestFilter, TCoatedObject)
public:
    QString Organizations;
    QString Comms;
    static void Published(TPublisher<TMergeTestFilter> &p)
    {
        p.Field<pt::TOrganizationIdList>("Organizations", &TMergeTestFilter::Organizations);
        p.Field<pt::TCommodityIdList>("Comms", &TMergeTestFilter::Comms);
    }
};

// A window's stored user settings.
class TMergeTestSettings : public TUserSettingsNode
{
    K_COATED(TMergeTestSettings, TUserSettingsNode)
public:
    TId LastComm = 0;
    static void Published(TPublisher<TMergeTestSettings> &p)
    {
        p.Field<pt::TCommodityId>("LastComm", &TMergeTestSettings::LastComm);
    }
};

// Runs during static initialization, so the three classes are registered before the first test
// body starts. The registrars are locals of the lambda and are gone once it returns.
const bool UVLMergeDlgTestClassesRegistered = [] {
    const TCoatedClassRegistrar<TMergeTestRef> ref;
    const TCoatedClassRegistrar<TMergeTestFilter> filter;
    const TCoatedClassRegistrar<TMergeTestSettings> settings;
    return true;
}();

// Merges organizations; may fail at its end, after everything else was written.
class TTestOrgMerge : public TMergeAction
{
public:
    TTestOrgMerge()
        : TMergeAction(nullptr, TOrganization::StoredClass())
    {
    }
    // Read only in AfterMerge, so it may be set at any moment before the merge runs.
    bool FailAtEnd = false;
    // Entries have the form TABLE.ATTR in capitals. The lookup is case-sensitive and capitalizes
    // only the names it is given, so an entry in lower case would match nothing.
    QStringList Excluded;

protected:
    bool IsReferenceExcluded(const QString &table, const QString &attr) const override
    {
        return Excluded.contains(table.toUpper() + "." + attr.toUpper());
    }
    void AfterMerge(const TMergeParams &) override
    {
        // The exception leaves from the last hook, when rows, settings and reports have been
        // rewritten, so a rollback has real work to undo.
        if (FailAtEnd)
            throw EKernel("merge failed at its end");
    }
};

class Merge : public TOperationDbTest
{
protected:
    void SetUp() override
    {
        TOperationDbTest::SetUp();
        // A fatal assertion in the base set-up only returns from that function. Without this check
        // the lines below would go on with a storage that may not be ready.
        if (HasFatalFailure())
            return;
        // Org has no foreign key, so a row can go on naming an organization that was deleted; the
        // test of excluded columns depends on that.
        Exec("CREATE TABLE MergeTestRef (Id INTEGER NOT NULL PRIMARY KEY, Org INTEGER, Orgs BLOB SUB_TYPE 0, "
             "Comms BLOB SUB_TYPE 0)");
        // The table was just added by plain SQL, so metadata cached earlier would not know it.
        Storage->ClearMetaDataCache();
        Kept = NewNamed<TOrganization>("Оставляемая");
        Removed = NewNamed<TOrganization>("Удаляемая");
        Other = NewNamed<TOrganization>("Другая");
    }
    void TearDown() override
    {
        // One test logs Bob in; the reset keeps that login from reaching the tests that run
        // afterwards.
        SetCurrentUserId(0);
        TOperationDbTest::TearDown();
    }

    // Org and Orgs of each test row by id.
    QMap<int, QPair<TVariant, QString>> Refs()
    {
        // Org stays a TVariant so that NULL can be told from an id. Keying by Id makes the order
        // of the rows irrelevant, and two snapshots can be compared with one ==.
        QMap<int, QPair<TVariant, QString>> out;
        IQueryPtr q = Storage->CreateQuery("SELECT Id, Org, Orgs FROM MergeTestRef");
        q->Execute();
        while (q->Next())
            out.insert(q->GetValue(0).AsInteger(), {q->GetValue(1), q->GetValue(2).AsString()});
        return out;
    }
    // Builds the stored form of an id list: ids 5 and 7 give "5;7". The given order is kept, so
    // comparing with the result also checks the order of the ids.
    static QString Ids(std::initializer_list<TId> ids)
    {
        QStringList s;
        for (TId id : ids)
            s << QString::number(id);
        return s.join(';');
    }
    // An empty list is written as NULL and not as an empty text.
    static TVariant IdsOrNull(const QString &ids) { return ids.isEmpty() ? TVariant::Null() : TVariant(ids); }
    void FillRefs()
    {
        const struct
        {
            int Id;
            TVariant Org;
            // Row 1 names the removed item in both columns, row 2 lists the kept and the removed
            // one together, row 3 names neither and has a NULL Org, and row 4 already points to
            // the kept one and has no list.
            QString Orgs;
        } rows[] = {{1, Removed, Ids({Removed, Other})},
                    {2, Other, Ids({Kept, Removed})},
                    {3, TVariant::Null(), Ids({Other})},
                    {4, Kept, QString()}};
        for (const auto &r : rows)
            Exec("INSERT INTO MergeTestRef (Id, Org, Orgs) VALUES (?, ?, ?)", {r.Id, r.Org, IdsOrNull(r.Orgs)});
    }

    TId SaveReport(const TCoatedObject &filter)
    {
        TStoredReport r;
        r.SetAttrValue("Name", "Отчет");
        r.SetAttrValue("ReportType", "Test");
        r.SaveFilter(&filter);
        r.Save();
        return r.Id();
    }
    // An id list of the stored report's filter as read back.
    static QString ReportFilterIds(TId report, const QString &attr)
    {
        // A fresh report and a fresh filter are loaded, so the ids returned come from what was
        // stored and not from the object that was saved.
        TStoredReport r;
        r.LoadById(report);
        TMergeTestFilter filter;
        r.LoadFilter(&filter);
        return filter.GetAttrValue(attr).AsString();
    }
    // Stored, and read again from the database when next asked for.
    template <class TNode>
    static void SetDefault(const QString &attr, TId id)
    {
        TDefaultSettingsManager *m = GetDefaultSettingsManager();
        m->GetNode<TNode>()->SetAttrValue(attr, id);
        // Saving has to come before the manager is freed, or the value just assigned would be lost
        // with it.
        m->Settings()->Save();
        FreeDefaultSettingsManager();
    }
    // The query needs exactly one placeholder, for the id, and one numeric result.
    int Count(const QString &sql, TId id) { return Cell(sql, {id}).AsInteger(); }
    int Exists(const TStoredRecordClass *cls, TId id)
    {
        // A table name cannot be bound as a parameter, so it is put into the text; the id is
        // bound. Id is unique, so the result is 0 or 1.
        return Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Id = ?").arg(cls->GetTableName()), id);
    }
    // An expense of one line, which also teaches the price cache.
    void Buy(TId account, TDateTime date, TId comm, TId place, double price, TId user = 0)
    {
        // The trade place is not among the line's initial values, so the callback sets it on item
        // 0, the document's only line.
        NewDoc<TExpense>(account, date, {{comm, 1, price, {}}}, user, [place](TExpense &e) {
            static_cast<TEarnSpendItem *>(e.Items->GetItem(0))->SetAttrValue("TradePlace", place);
        });
    }
    // "place money-type price" rows, sorted.
    static QStringList PriceRows(const QList<std::tuple<TId, TId, double>> &rows)
    {
        QStringList out;
        for (const auto &[place, moneyType, price] : rows)
            out << QStringLiteral("%1 %2 %3").arg(place).arg(moneyType).arg(price);
        // The query behind Prices has no ORDER BY. Expected and actual rows both pass through
        // here, so the same text sort and number format apply to each side.
        out.sort();
        return out;
    }
    // Every cached price of the commodity as PriceRows.
    QStringList Prices(TId comm)
    {
        IQueryPtr q = Storage->CreateQuery("SELECT TradePlace, MoneyType, Price FROM CommPrice WHERE Comm = ?");
        q->SetParamValue(0, comm);
        q->Execute();
        QList<std::tuple<TId, TId, double>> rows;
        while (q->Next())
            rows.append({q->GetValue(0).AsInt64(), q->GetValue(1).AsInt64(), q->GetValue(2).AsDouble()});
        return PriceRows(rows);
    }

    // Set in SetUp; they stay 0 if the base set-up fails.
    TId Kept = 0, Removed = 0, Other = 0;
};

TEST_F(Merge, RewritesIdAndIdListColumnsSettingsAndReportsThenDeletesTheItem)
{
    FillRefs();
    SetDefault<TCommodityDefaultSettings>("DefaultTradePlace", Removed);
    TMergeTestFilter filter;
    filter.SetAttrValue("Organizations", Ids({Removed}));
    const TId report = SaveReport(filter);

    TTestOrgMerge action;
    RunMerge(action, Kept, Removed);

    const auto refs = Refs();
    EXPECT_EQ(refs[1].first.AsInt64(), Kept);
    // The new id takes the place of the old one in the list, so Removed;Other becomes Kept;Other.
    EXPECT_EQ(refs[1].second, Ids({Kept, Other}));
    EXPECT_EQ(refs[2].first.AsInt64(), Other);
    EXPECT_EQ(refs[2].second, Ids({Kept})); // the kept id listed once
    // Rows 3 and 4 did not name the removed item and have to come through unchanged, the NULL
    // included.
    EXPECT_TRUE(refs[3].first.IsNull());
    EXPECT_EQ(refs[3].second, Ids({Other}));
    EXPECT_EQ(refs[4].first.AsInt64(), Kept);
    EXPECT_EQ(Exists(TOrganization::StoredClass(), Removed), 0);
    EXPECT_EQ(GetDefaultSettingsManager()->GetNode<TCommodityDefaultSettings>()->DefaultTradePlace, Kept);
    EXPECT_EQ(ReportFilterIds(report, "Organizations"), Ids({Kept}));
}

TEST_F(Merge, AnErrorRollsEverythingBack)
{
    FillRefs();
    TMergeTestFilter filter;
    filter.SetAttrValue("Organizations", Ids({Removed}));
    const TId report = SaveReport(filter);
    // The raw column is kept, so the comparison at the end covers the whole stored text and not
    // just the ids in it.
    const TVariant reportText = Cell("SELECT ReportFilter FROM StoredReport WHERE Id = ?", {report});
    const auto before = Refs();

    TTestOrgMerge action;
    action.FailAtEnd = true;
    EXPECT_THROW(RunMerge(action, Kept, Removed), EKernel);

    // Level 0 means the failed merge left no transaction open for the code that follows.
    EXPECT_EQ(Storage->GetTransactionLevel(), 0);
    EXPECT_EQ(Refs(), before);
    EXPECT_EQ(Exists(TOrganization::StoredClass(), Removed), 1);
    EXPECT_EQ(Cell("SELECT ReportFilter FROM StoredReport WHERE Id = ?", {report}).AsString(), reportText.AsString());
}

TEST_F(Merge, ExcludedColumnsStayAndChangedTablesAreToldAfterTheCommit)
{
    FillRefs();
    int told = 0;
    // Starts at -1 so that a handler that was not called cannot be mistaken for one called at
    // level 0, outside a transaction.
    int levelWhenTold = -1;
    const TNotificationHandler handler(this, "merge", [&](const TNotification &) {
        ++told;
        levelWhenTold = Storage->GetTransactionLevel();
    });
    GetNotifier().Subscribe("MergeTestRef", handler);

    TTestOrgMerge action;
    action.Excluded = {"MERGETESTREF.ORG"};
    RunMerge(action, Kept, Removed);
    // The handler refers to local variables of this test, so it must be unsubscribed before they
    // go out of scope.
    GetNotifier().Unsubscribe("MergeTestRef", handler);

    const auto refs = Refs();
    EXPECT_EQ(refs[1].first.AsInt64(), Removed); // the test table has no foreign key
    EXPECT_EQ(refs[1].second, Ids({Kept, Other})); // the id list is not excluded
    // Two rows of the table change, 1 and 2, yet subscribers hear of the table once.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(levelWhenTold, 0);
}

// Milk is merged into bread: every kind of reference follows, and per trade
// place and money type the newer of the two cached prices stays.
TEST_F(Merge, CommoditiesMoveLinesPlansSettingsReportsIdListsAndKeepTheNewestPricePerKey)
{
    const TId market = NewNamed<TOrganization>("Рынок");
    // These lines are cached under Shop, as the price check before the merge shows: bread stands
    // there at 30.
    NewDoc<TExpense>(A, Day(2026, 3, 1), {{Milk, 1, 50, {}}, {Bread, 1, 30, {}}});
    Buy(A, Day(2026, 3, 5), Milk, Shop, 55);
    Buy(A, Day(2026, 3, 10), Bread, market, 12);
    // Entered after bread's purchase of 10 March but dated earlier. Expecting 12 for the market
    // afterwards shows that the date decides; a rule of the last entry winning would give 10.
    Buy(A, Day(2026, 3, 2), Milk, market, 10);
    Buy(U, Day(2026, 3, 3), Milk, market, 7);
    {
        TExpensePlan plan;
        plan.SetAttrValue("Name", "Продукты");
        plan.SetAttrValue("Account", A);
        for (TId comm : {Milk, Bread}) {
            auto *line = static_cast<TEarnSpendItem *>(plan.Items->Add());
            line->SetAttrValue("Comm", comm);
            line->SetAttrValue("TradePlace", Shop);
            line->SetAttrValue("Qty", 1.0);
            // The plan's price stays out of the price cache: the check below still finds 30 for
            // bread in Shop, not 10.
            line->SetAttrValue("Price", 10.0);
        }
        plan.Save();
    }
    // Row 1 lists both commodities and must shrink to one id; row 2 lists milk beside an unrelated
    // commodity, which must keep its place.
    Exec("INSERT INTO MergeTestRef (Id, Comms) VALUES (1, ?)", {Ids({Milk, Bread})});
    Exec("INSERT INTO MergeTestRef (Id, Comms) VALUES (2, ?)", {Ids({Comm, Milk})});
    SetDefault<TAccountDefaultSettings>("Comm", Milk);
    TMergeTestSettings settings;
    settings.SetAttrValue("LastComm", Milk);
    GetUserSettingsManager()->Save(&settings, "MergeTest");
    TMergeTestFilter filter;
    filter.SetAttrValue("Comms", Ids({Milk}));
    const TId report = SaveReport(filter);
    // An ASSERT, because the prices expected after the merge only mean something if bread starts
    // from exactly these two.
    ASSERT_EQ(Prices(Bread), PriceRows({{market, Rub, 12}, {Shop, Rub, 30}}));

    TCommodityMergeAction action(nullptr);
    RunMerge(action, Bread, Milk);

    EXPECT_EQ(Exists(TCommodity::StoredClass(), Milk), 0);
    // Two lines from the first document and one from each of the four purchases make 6.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ExpenseItem WHERE Comm = ?", Bread), 6);
    // The plan's milk and bread lines stay two separate lines, both now naming bread.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ExpensePlanItem WHERE Comm = ?", Bread), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CommPrice WHERE Comm = ?", Milk), 0);
    // Shop: milk's 5 March beats bread's 1 March; the market's bread of 10 March beats milk's 2 March; the
    // dollar price only milk had comes over.
    EXPECT_EQ(Prices(Bread), PriceRows({{market, Rub, 12}, {market, Usd, 7}, {Shop, Rub, 55}}));
    EXPECT_EQ(Cell("SELECT Comms FROM MergeTestRef WHERE Id = 1").AsString(), Ids({Bread}));
    EXPECT_EQ(Cell("SELECT Comms FROM MergeTestRef WHERE Id = 2").AsString(), Ids({Comm, Bread}));
    EXPECT_EQ(GetDefaultSettingsManager()->GetNode<TAccountDefaultSettings>()->Comm, Bread);
    TMergeTestSettings settingsBack;
    // If loading failed, LastComm would still hold its initial 0, so the test stops here.
    ASSERT_TRUE(GetUserSettingsManager()->TryLoad(&settingsBack, "MergeTest"));
    EXPECT_EQ(settingsBack.LastComm, Bread);
    EXPECT_EQ(ReportFilterIds(report, "Comms"), Ids({Bread}));
}

// Every merge action of the program: an item merged with itself changes
// nothing; merged with another, the references move to it and the other goes.
TEST_F(Merge, EachActionMovesTheReferencesOfTheRemovedItemAndNothingHappensWithItself)
{
    const TId kg = [] {
        TUnitType unit;
        unit.SetAttrValue("Name", "килограмм");
        unit.SetAttrValue("ShortName", "кг");
        unit.Save();
        return unit.Id();
    }();
    // Gives the unit that will be dropped a row referring to it; without one the check for a
    // positive count below would fail.
    Exec("UPDATE Commodity SET UnitType = ? WHERE Id = ?", {kg, Comm});
    const TId market = NewNamed<TOrganization>("Рынок");
    // The two purchases differ in account, commodity, place and user, so each of these cases has a
    // row for its kept and its dropped item.
    Buy(A, Day(2026, 3, 1), Bread, Shop, 30, Ann);
    Buy(B, Day(2026, 3, 2), Milk, market, 20, Bob);
    // The account case compares the balance before and after, so it should start from a value
    // other than zero.
    ASSERT_DOUBLE_EQ(Balance(B), -20);

    const struct
    {
        const char *Name;
        std::function<TMergeAction *()> Make;
        TId Keep, Drop;
        const char *References; // count of rows naming an id
        // The cases run in order on the same data. Merging milk away changes only the commodity of
        // Bob's purchase; its market, user and account stay, so the later cases still find their
        // references.
        const char *State;      // what merging the item with itself must leave alone
    } cases[] = {
        {"commodity", [] { return new TCommodityMergeAction(nullptr); }, Bread, Milk,
         "SELECT COUNT(*) FROM ExpenseItem WHERE Comm = ?", "SELECT Name FROM Commodity WHERE Id = ?"},
        {"unit", [] { return new TUnitTypeMergeAction(nullptr); }, Piece, kg,
         "SELECT COUNT(*) FROM Commodity WHERE UnitType = ?", "SELECT Name FROM UnitType WHERE Id = ?"},
        {"organization", [] { return new TOrganizationMergeAction(nullptr); }, Shop, market,
         "SELECT COUNT(*) FROM ExpenseItem WHERE TradePlace = ?", "SELECT Name FROM Organization WHERE Id = ?"},
        {"user", [] { return new TUserVLMergeAction(nullptr); }, Ann, Bob,
         "SELECT COUNT(*) FROM Expense WHERE UserVL = ?", "SELECT Name FROM UserVL WHERE Id = ?"},
        {"account", [] { return new TAccountMergeAction(nullptr); }, A, B,
         "SELECT COUNT(*) FROM Expense WHERE Account = ?", "SELECT Balance FROM Account WHERE Id = ?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The actions are created with a null parent, so the unique_ptr is their only owner here.
        const std::unique_ptr<TMergeAction> action(c.Make());
        const int keptRefs = Count(c.References, c.Keep);
        const int droppedRefs = Count(c.References, c.Drop);
        // With no references to begin with, the counts after the merge would prove nothing.
        ASSERT_GT(droppedRefs, 0);
        const TVariant state = Cell(c.State, {c.Drop});

        // The same item twice, a zero removed id and a zero kept id must each change nothing.
        for (auto [keep, drop] : {std::pair{c.Drop, c.Drop}, std::pair{c.Drop, TId(0)}, std::pair{TId(0), c.Drop}}) {
            RunMerge(*action, keep, drop);
            EXPECT_EQ(Count(c.References, c.Drop), droppedRefs);
            EXPECT_EQ(Cell(c.State, {c.Drop}).AsString(), state.AsString());
        }

        // The action that just did nothing three times now does a real merge. For commodities,
        // bread and milk have one line each, so milk ends with 0 and bread with 1 + 1 = 2.
        RunMerge(*action, c.Keep, c.Drop);
        EXPECT_EQ(Storage->GetTransactionLevel(), 0);
        EXPECT_EQ(Count(c.References, c.Drop), 0);
        EXPECT_EQ(Count(c.References, c.Keep), keptRefs + droppedRefs);
        EXPECT_EQ(Exists(action->GetMergedClass(), c.Drop), 0);
    }
    // The removed trade place's cached prices went with it; the kept one's stayed.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CommPrice WHERE TradePlace = ?", market), 0);
    EXPECT_GT(Count("SELECT COUNT(*) FROM CommPrice WHERE TradePlace = ?", Shop), 0);
}

TEST_F(Merge, TheLoggedInUserCannotBeTheRemovedOneAndNothingChanges)
{
    NewDoc<TExpense>(A, Day(2026, 3, 1), {{Bread, 1, 30, {}}}, Bob);
    SetCurrentUserId(Bob);
    TUserVLMergeAction action(nullptr);
    // A try block and not EXPECT_THROW, because the message is checked too; it says that one's own
    // account cannot be deleted.
    try {
        RunMerge(action, Ann, Bob);
        ADD_FAILURE() << "the logged-in user was merged away";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Нельзя удалить свою учетную запись");
    }
    EXPECT_EQ(Storage->GetTransactionLevel(), 0);
    EXPECT_EQ(Exists(TUserVL::StoredClass(), Bob), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Expense WHERE UserVL = ?", Bob), 1);

    // Kept, the logged-in user takes the other one's rows.
    RunMerge(action, Bob, Ann);
    EXPECT_EQ(Exists(TUserVL::StoredClass(), Ann), 0);
    EXPECT_EQ(Exists(TUserVL::StoredClass(), Bob), 1);
}

// A single-pick list offers the command too; the dialog merges the chosen
// item into the current row and the pick list reloads without it.
TEST_F(Merge, TheCommandOnASinglePickList)
{
    MakeDM();
    // Exceptions raised while events are handled do not surface in the test body. Their messages
    // are collected here and checked after the dialog has done its work.
    TCaughtExceptions caught;
    ShowMdiHost(1000, 640);
    RegisterCommodityList(manager);
    WireMerges();
    auto *list = OpenList<TfrmList>("CommoditySinglePickList");
    ASSERT_TRUE(list);
    PumpEvents();
    auto *action = list->findChild<TMergeAction *>();
    // findChild returns null when the list has no merge action, and the next lines dereference it.
    ASSERT_TRUE(action);
    EXPECT_EQ(action->GetMergedClass(), TCommodity::StoredClass());
    EXPECT_TRUE(list->tbMain->actions().contains(action->Action()));
    TfrmMergeDlg *dlg = OpenMergeDlg(list, Milk);
    ASSERT_TRUE(dlg);
    // Despite its name, edMergeSource shows the item that stays, the list's current row;
    // edMergeWith shows the one that is removed.
    EXPECT_EQ(dlg->edMergeSource->text(), "Молоко");
    ChooseMergeWith(dlg, Bread);
    EXPECT_EQ(dlg->edMergeWith->text(), "Хлеб");
    Shot(dlg, "MergeDlg-Commodity.png");
    dlg->btnOK->click();
    PumpEvents();
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();

    EXPECT_EQ(Exists(TCommodity::StoredClass(), Bread), 0);
    // The dialog is looked up by the kept item's id as text. It has closed by now, so dlg must not
    // be used any more.
    EXPECT_TRUE(manager.FindInstances("MergeDlg", QString::number(Milk)).isEmpty());
    const TIdArray rows = RowIds(list);
    EXPECT_FALSE(rows.contains(Bread));
    EXPECT_TRUE(rows.contains(Milk));
}

} // namespace

#include "../Classes/FinanceTestEnv.h"
#include "UKCoatedObjectRegistry.h"
#include "UKDefaultSettingsManager.h"
#include "UKNotifier.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UVLCommodityDefaultSettings.h"
#include "UVLMergeDlg.h"
#include "UVLOrganization.h"
#include "UVLStoredReport.h"

namespace {

// Rows that refer to organizations by one id and by an id list; its table exists only in these tests.
class TMergeTestRef : public TStoredObject
{
    K_STORED_RECORD(TMergeTestRef, TStoredObject)
public:
    TId Org = 0;
    QString Orgs;
    static void Published(TPublisher<TMergeTestRef> &p)
    {
        p.Field<pt::TOrganizationId>("Org", &TMergeTestRef::Org);
        p.Field<pt::TOrganizationIdList>("Orgs", &TMergeTestRef::Orgs);
    }
    static QString GetTableName() { return QStringLiteral("MergeTestRef"); }
};

class TMergeTestFilter : public TCoatedObject
{
    K_COATED(TMergeTestFilter, TCoatedObject)
public:
    QString Organizations;
    static void Published(TPublisher<TMergeTestFilter> &p)
    {
        p.Field<pt::TOrganizationIdList>("Organizations", &TMergeTestFilter::Organizations);
    }
};

const bool ClassesRegistered = [] {
    const TCoatedClassRegistrar<TMergeTestRef> ref;
    const TCoatedClassRegistrar<TMergeTestFilter> filter;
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
    bool FailAtEnd = false;
    QStringList Excluded;

protected:
    bool IsReferenceExcluded(const QString &table, const QString &attr) const override
    {
        return Excluded.contains(table.toUpper() + "." + attr.toUpper());
    }
    void AfterMerge(const TMergeParams &) override
    {
        if (FailAtEnd)
            throw EKernel("merge failed at its end");
    }
};

class Merge : public TFinanceDbTest
{
protected:
    void SetUp() override
    {
        TFinanceDbTest::SetUp();
        if (HasFatalFailure())
            return;
        Exec("CREATE TABLE MergeTestRef (Id INTEGER NOT NULL PRIMARY KEY, Org INTEGER, Orgs BLOB SUB_TYPE 0)");
        Storage->ClearMetaDataCache();
        Kept = NewNamed<TOrganization>("Оставляемая");
        Removed = NewNamed<TOrganization>("Удаляемая");
        Other = NewNamed<TOrganization>("Другая");
    }

    // Org and Orgs of each test row by id.
    QMap<int, QPair<TVariant, QString>> Refs()
    {
        QMap<int, QPair<TVariant, QString>> out;
        IQueryPtr q = Storage->CreateQuery("SELECT Id, Org, Orgs FROM MergeTestRef");
        q->Execute();
        while (q->Next())
            out.insert(q->GetValue(0).AsInteger(), {q->GetValue(1), q->GetValue(2).AsString()});
        return out;
    }
    QString Ids(std::initializer_list<TId> ids)
    {
        QStringList s;
        for (TId id : ids)
            s << QString::number(id);
        return s.join(';');
    }
    void FillRefs()
    {
        const struct
        {
            int Id;
            TVariant Org;
            QString Orgs;
        } rows[] = {{1, Removed, Ids({Removed, Other})},
                    {2, Other, Ids({Kept, Removed})},
                    {3, TVariant::Null(), Ids({Other})},
                    {4, Kept, TString()}};
        for (const auto &r : rows)
            Exec("INSERT INTO MergeTestRef (Id, Org, Orgs) VALUES (?, ?, ?)",
                 {r.Id, r.Org, r.Orgs.isEmpty() ? TVariant::Null() : TVariant(r.Orgs)});
    }
    using TString = QString;

    TId SaveReport(const TCoatedObject &filter)
    {
        TStoredReport r;
        r.SetAttrValue("Name", "Отчет");
        r.SetAttrValue("ReportType", "Test");
        r.SaveFilter(&filter);
        r.Save();
        return r.Id();
    }
    static void Run(TMergeAction &action, TId keep, TId drop)
    {
        TMergeParams p;
        p.SetAttrValue("MergeSource", keep);
        p.SetAttrValue("MergeWith", drop);
        action.Merge(p);
    }

    TId Kept = 0, Removed = 0, Other = 0;
};

TEST_F(Merge, RewritesIdAndIdListColumnsSettingsAndReportsThenDeletesTheItem)
{
    FillRefs();
    TDefaultSettingsManager *m = GetDefaultSettingsManager();
    m->GetNode<TCommodityDefaultSettings>()->SetAttrValue("DefaultTradePlace", Removed);
    m->Settings()->Save();
    FreeDefaultSettingsManager();
    TMergeTestFilter filter;
    filter.SetAttrValue("Organizations", Ids({Removed}));
    const TId report = SaveReport(filter);

    TTestOrgMerge action;
    Run(action, Kept, Removed);

    const auto refs = Refs();
    EXPECT_EQ(refs[1].first.AsInt64(), Kept);
    EXPECT_EQ(refs[1].second, Ids({Kept, Other}));
    EXPECT_EQ(refs[2].first.AsInt64(), Other);
    EXPECT_EQ(refs[2].second, Ids({Kept})); // the kept id listed once
    EXPECT_TRUE(refs[3].first.IsNull());
    EXPECT_EQ(refs[3].second, Ids({Other}));
    EXPECT_EQ(refs[4].first.AsInt64(), Kept);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Organization WHERE Id = ?", {Removed}).AsInteger(), 0);
    EXPECT_EQ(GetDefaultSettingsManager()->GetNode<TCommodityDefaultSettings>()->DefaultTradePlace, Kept);
    TStoredReport r;
    r.LoadById(report);
    TMergeTestFilter back;
    r.LoadFilter(&back);
    EXPECT_EQ(back.Organizations, Ids({Kept}));
}

TEST_F(Merge, AnItemWithItselfOrWithNothingChangesNothing)
{
    FillRefs();
    const auto before = Refs();
    for (auto [keep, drop] : {std::pair{Removed, Removed}, std::pair{Removed, TId(0)}, std::pair{TId(0), Removed}}) {
        TTestOrgMerge action;
        Run(action, keep, drop);
        EXPECT_EQ(Refs(), before);
        EXPECT_EQ(Cell("SELECT COUNT(*) FROM Organization WHERE Id = ?", {Removed}).AsInteger(), 1);
    }
}

TEST_F(Merge, AnErrorRollsEverythingBack)
{
    FillRefs();
    TMergeTestFilter filter;
    filter.SetAttrValue("Organizations", Ids({Removed}));
    const TId report = SaveReport(filter);
    const TVariant reportText = Cell("SELECT ReportFilter FROM StoredReport WHERE Id = ?", {report});
    const auto before = Refs();

    TTestOrgMerge action;
    action.FailAtEnd = true;
    EXPECT_THROW(Run(action, Kept, Removed), EKernel);

    EXPECT_EQ(Storage->GetTransactionLevel(), 0);
    EXPECT_EQ(Refs(), before);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Organization WHERE Id = ?", {Removed}).AsInteger(), 1);
    EXPECT_EQ(Cell("SELECT ReportFilter FROM StoredReport WHERE Id = ?", {report}).AsString(), reportText.AsString());
}

TEST_F(Merge, ExcludedColumnsStayAndChangedTablesAreToldAfterTheCommit)
{
    FillRefs();
    auto notifier = TStoredObjectSaveNotifier::Create(Storage);
    int told = 0;
    int levelWhenTold = -1;
    const TNotificationHandler handler(this, "merge", [&](const TNotification &) {
        ++told;
        levelWhenTold = Storage->GetTransactionLevel();
    });
    GetNotifier().Subscribe("MergeTestRef", handler);

    TTestOrgMerge action;
    action.Excluded = {"MERGETESTREF.ORG"};
    Run(action, Kept, Removed);
    GetNotifier().Unsubscribe("MergeTestRef", handler);
    Storage->GetHandlers()->Remove(notifier);

    const auto refs = Refs();
    EXPECT_EQ(refs[1].first.AsInt64(), Removed); // the test table has no foreign key
    EXPECT_EQ(refs[1].second, Ids({Kept, Other})); // the id list is not excluded
    EXPECT_EQ(told, 1);
    EXPECT_EQ(levelWhenTold, 0);
}

} // namespace

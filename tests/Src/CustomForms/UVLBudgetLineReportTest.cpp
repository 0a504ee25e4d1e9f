#include "../Classes/BudgetTestEnv.h"
#include "QtPrinters.h"
#include "UKUtil.h"
#include "UVLBudgetLineReport.h"
#include "UVLCommGroup.h"
#include "UVLCommodity.h"

#include <gtest/gtest.h>

namespace {

// The household's commodities and groups as the reference collections the index walks.
class BudgetLineReport : public BudgetData
{
protected:
    void SetUp() override
    {
        BudgetData::SetUp();
        if (HasFatalFailure())
            return;
        Comms = TStoredRecordCollection::CreateInStorage<TStoredCollection>(nullptr, TCommodity::CoatedClass());
        Comms->LoadWhere(QString(), QString());
        Groups = TStoredRecordCollection::CreateInStorage<TStoredCollection>(nullptr, TCommGroup::CoatedClass());
        Groups->LoadWhere(QString(), QString());
        Index = std::make_unique<TBudgetCommIndex>(Comms.get(), Groups.get());
    }
    void TearDown() override
    {
        Index.reset();
        Comms.reset();
        Groups.reset();
        BudgetData::TearDown();
    }
    TIdArray AllComms() const
    {
        TIdArray ids;
        for (int i = 0; i < Comms->Count(); ++i)
            ids << Comms->GetRecord(i)->GetAttrValue("Id").AsInt64();
        return ids;
    }
    QString Text(const QSet<TId> &set) const
    {
        TIdArray ids(set.begin(), set.end());
        std::sort(ids.begin(), ids.end());
        QStringList names;
        for (TId id : ids)
            names << (id == -12345 ? QString("all") : id == 0 ? QString("none") : GroupNames.value(id, Names.value(id, "?")));
        return names.join(",");
    }

    std::unique_ptr<TStoredCollection> Comms, Groups;
    std::unique_ptr<TBudgetCommIndex> Index;
    QHash<TId, QString> GroupNames;
};

TEST_F(BudgetLineReport, WholeGroupsStandForTheirCommodities)
{
    GroupNames = {{Food, "food"}, {Meat, "meat"}, {Bread, "bread"}, {Job, "job"}};
    struct TCase
    {
        const char *Name;
        TIdArray Line;
        const char *Groups, *Comms;
    };
    const TCase cases[] = {
        {"one commodity", {Beef}, "meat", ""},
        {"two whole groups", {Beef, Loaf}, "food", ""},
        {"a group and a loose commodity", {Beef, Misc}, "meat", "misc"},
        {"a group besides", {Beef, Salary}, "meat,job", ""},
        {"nothing", {}, "", ""},
    };
    for (const TCase &c : cases) {
        QSet<TId> comms(c.Line.begin(), c.Line.end());
        const QSet<TId> groups = CompressBudgetLineComms(*Index, comms);
        EXPECT_EQ(Text(groups), c.Groups) << c.Name;
        EXPECT_EQ(Text(comms), c.Comms) << c.Name;
    }
    // Every commodity of the tree: the folder of all groups and the ungrouped ones.
    const TIdArray all = AllComms();
    QSet<TId> comms(all.begin(), all.end());
    EXPECT_EQ(Text(CompressBudgetLineComms(*Index, comms)), "all,none");
    EXPECT_TRUE(comms.isEmpty());
}

TEST_F(BudgetLineReport, TheFilterTakesTheBudgetTheSideAndThePeriod)
{
    Budget->SetAttrValue("IncludeTransfers", true);
    Budget->SetAttrValue("UsersVL", IdsToText({User}));
    TIncomeExpenseReportFilter filter;
    SetBudgetLineReportFilter(filter, *Budget, true, Day(2026, 3, 1), Day(2026, 3, 31), *Index, {Beef, Loaf, Misc});
    EXPECT_EQ(filter.Accounts, IdsToText({A, B}));
    EXPECT_EQ(filter.UsersVL, IdsToText({User}));
    EXPECT_EQ(filter.MoneyType, Rub);
    EXPECT_TRUE(filter.IncludeTransfers);
    EXPECT_EQ(filter.Sides, iesIncome);
    EXPECT_EQ(filter.CommGroups, IdsToText({Food}));
    EXPECT_EQ(filter.Comms, IdsToText({Misc}));
    EXPECT_FALSE(filter.ShowUnclassifiedComms);
    TVariant begin, end;
    filter.DateRange->GetBounds(begin, end);
    EXPECT_EQ(begin.AsDateTime(), Day(2026, 3, 1));
    EXPECT_EQ(end.AsDateTime(), Day(2026, 3, 31));
}

} // namespace

/*
 * Checks the window that lists account balances, by account or by group, as text or as a chart,
 * together with its settings page. A test saves accounts, documents and rates, calls Start, builds
 * an unsaved module with the wanted options and shows it in a frame. Rows are compared as
 * "name|sum|" texts, and totals are read from the frame. Other tests follow a click on a row to
 * the form it opens, or change settings and look at the module. Modules are handed over as raw
 * pointers and must outlive their frames' use of them.
 */
#include "InfoModuleTestEnv.h"

#include "UKGraphBuilder.h"
#include "UKGraphFrame.h"
#include "UKListClassified.h"
#include "UKTreeLoader.h"
#include "UKUtil.h"
#include "UVLAccount.h"
#include "UVLAccountGroup.h"
#include "UVLExpense.h"
#include "UVLIncome.h"
#include "UVLInfoAccountFrame.h"
#include "UVLInfoAccountSettingsFrame.h"
#include "UVLInfoCreditFrame.h"
#include "UVLInfoCreditSettingsFrame.h"
#include "UVLItemSelectTree.h"
#include "UVLTransactionForAccountList.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QLabel>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

class InfoAccountModule : public TInfoModuleTest
{
protected:
    // With parent 0 the attribute stays unset, which makes a top-level group.
    TId NewGroup(const QString &name, TId parent = 0)
    {
        TAccountGroup g;
        g.SetAttrValue("Name", name);
        if (parent)
            g.SetAttrValue("Parent", parent);
        g.Save();
        return g.Id();
    }
    void MoveTo(TId account, TId group)
    {
        TAccount a;
        a.LoadById(account);
        a.SetAttrValue("Parent", group);
        a.Save();
    }
    // A in a subgroup of "Группа А" (100), B in "Группа Б" (50), U ungrouped (2 $).
    void SaveGroupedHousehold()
    {
        GroupA = NewGroup("Группа А");
        // The parent group has to be saved first, as its id goes into the subgroup.
        SubA = NewGroup("Подгруппа А", GroupA);
        GroupB = NewGroup("Группа Б");
        MoveTo(A, SubA);
        MoveTo(B, GroupB);
        SaveDoc<TIncome>(A, 100, Day(2026, 2, 1));
        SaveDoc<TIncome>(B, 50, Day(2026, 2, 1));
        SaveDoc<TIncome>(U, 2, Day(2026, 2, 1));
    }
    // Puts the list into the field that belongs to the grouping and leaves the other empty. The
    // caller has to hold the module for as long as a frame shows it.
    std::unique_ptr<TInfoAccountModule> Module(TInfoAccountGroupping groupping, const QString &list,
                                               bool unclassified = false)
    {
        auto m = std::make_unique<TInfoAccountModule>();
        m->Name = QStringLiteral("Остатки");
        m->MoneyType = Rub;
        m->Groupping = groupping;
        (groupping == iagAccounts ? m->Accounts : m->AccountGroups) = list;
        m->ShowUnclassifiedAccounts = unclassified;
        return m;
    }
    TId GroupA = 0, SubA = 0, GroupB = 0;
};

} // namespace

TEST_F(InfoAccountModule, GroupsSumTheirSubtreesAllTakesTheRestAndUngroupedOnlyUnclassified)
{
    SaveGroupedHousehold();
    SaveRate(Usd, Rub, 80, Day(2026, 1, 1));
    Start();
    auto m = Module(iagAccountGroups, IdsToText({-12345, GroupA}), true);
    auto *frame = Show<TfrInfoAccount>(m.get());
    // The 2 $ at 80 make 160. The 100 lie in the subgroup and count for "Группа А". "Все" takes
    // what the other two rows leave: 310 - 100 - 160 = 50, the balance of B.
    EXPECT_EQ(Lines(frame), (QStringList{"Все|50.00|", "Группа А|100.00|", "Неклассифицированные|160.00|"}));
    Shot(host.get(), "info-account-text.png");

    // Without an ungrouped balance (a rate that makes 0.000001 of it) the unclassified row goes.
    SaveRate(Usd, Rub, 0.0000005, Day(2026, 1, 2));
    // The rate of the later date now applies: 2 * 0.0000005 = 0.000001, which rounds to nothing.
    // Without "Все" in the list the balance of B has no row either.
    auto hidden = Module(iagAccountGroups, IdsToText({GroupA}), true);
    auto *second = Show<TfrInfoAccount>(hidden.get());
    EXPECT_EQ(Lines(second), QStringList{"Группа А|100.00|"});
}

// 72,55 $ at 100,10 make 7 262,255 roubles: the row shows 7 262,26, as "Остатки на счетах"
// does, and the rows add up to the total 225 146,88 + 7 262,26 = 232 409,14.
TEST_F(InfoAccountModule, AConvertedBalanceIsToTheKopeckAndTheRowsAddUpToTheTotal)
{
    SaveDoc<TIncome>(A, 225146.88, Day(2026, 2, 1));
    SaveDoc<TIncome>(U, 72.55, Day(2026, 2, 1));
    SaveRate(Usd, Rub, 100.10, Day(2026, 1, 1));
    Start();
    auto m = Module(iagAccounts, IdsToText({A, U}));
    auto *frame = Show<TfrInfoAccount>(m.get());
    // The rows do not keep the order of the ids: A comes first in the list and second here.
    EXPECT_EQ(Lines(frame), (QStringList{"Валютный|7262.26|", "Кошелек|225146.88|"}));
    TMoneyItemListData *items = frame->TextGrid()->Items();
    ASSERT_EQ(items->Count(), 2);
    // The stored amount itself is rounded, not just its text.
    EXPECT_DOUBLE_EQ(items->GetItem(0)->Amount(), 7262.26);
    EXPECT_DOUBLE_EQ(frame->Total(), 232409.14);
    // Adding two doubles may leave a tiny remainder, so the sum is rounded to two decimals before
    // it is compared.
    EXPECT_DOUBLE_EQ(RoundToDigits(items->GetItem(0)->Amount() + items->GetItem(1)->Amount(), -2), frame->Total());
}

// Balances of 14 digits add up in kopecks in a group's row and in the total: doubles rounded after
// each addition end a kopeck off.
TEST_F(InfoAccountModule, GroupsAndTheTotalAddFourteenDigitBalancesToTheKopeck)
{
    const struct
    {
        // Kept as text with a decimal comma until StrToCurr turns it into money, so no double
        // literal comes between. The expected sum has a point, as the rows do.
        const char *Income;
        bool SecondIncome; // else an expense
        // The second case subtracts: 69051093161672,88 - 20713216610759,06 = 48337876550913,82.
        const char *Second;
        const char *Sum; // by hand
    } cases[] = {
        {"32794572266674,87", true, "32993320780557,64", "65787893047232.51"},
        {"69051093161672,88", false, "20713216610759,06", "48337876550913.82"},
        {"34513869819312,62", true, "33327879335222,25", "67841749154534.87"},
    };
    struct TShown
    {
        TId Group;
        TIdArray Accounts;
    };
    // Remembers the ids by case, since all cases are saved before the single Start and shown only
    // after it.
    QList<TShown> shown;
    for (const auto &c : cases)
    {
        // The list's size serves as the case number, so names run from 1 to 3 and stay distinct.
        const TId group = NewGroup(QString("Сбережения семьи, вариант %1").arg(shown.size() + 1));
        const TId first = NewAccount(QString("Доходный вклад в банке, вариант %1").arg(shown.size() + 1), Rub);
        const TId second = NewAccount(QString("Кредитная карта семьи, вариант %1").arg(shown.size() + 1), Rub);
        MoveTo(first, group);
        MoveTo(second, group);
        SaveDoc<TIncome>(first, StrToCurr(c.Income), Day(2026, 2, 1));
        if (c.SecondIncome)
            SaveDoc<TIncome>(second, StrToCurr(c.Second), Day(2026, 2, 1));
        else
            SaveDoc<TExpense>(second, StrToCurr(c.Second), Day(2026, 2, 1));
        shown << TShown{group, {first, second}};
    }
    Start();
    for (int i = 0; i < shown.size(); ++i)
    {
        SCOPED_TRACE(cases[i].Sum);
        auto grouped = Module(iagAccountGroups, IdsToText({shown[i].Group}));
        auto *groups = Show<TfrInfoAccount>(grouped.get());
        ASSERT_EQ(Lines(groups).size(), 1);
        // The second field of "name|sum|" is the sum.
        EXPECT_EQ(Lines(groups).constFirst().section('|', 1, 1), cases[i].Sum);
        // The same two accounts again, listed one by one: now the total has to add them up, where
        // before it was the group's row.
        auto listed = Module(iagAccounts, IdsToText(shown[i].Accounts));
        auto *accounts = Show<TfrInfoAccount>(listed.get());
        EXPECT_EQ(QString::number(accounts->Total(), 'f', 2), cases[i].Sum);
    }
}

TEST_F(InfoAccountModule, AnAccountWithoutItsRateShowsZeroAndTheEmptyListShowsEveryAccount)
{
    SaveGroupedHousehold();
    Start();
    // No rate is saved in this test, and the empty list stands for all accounts.
    auto m = Module(iagAccounts, QString());
    m->Sorting = iasBalance;
    auto *frame = Show<TfrInfoAccount>(m.get());
    QStringList lines = Lines(frame);
    ASSERT_GE(lines.size(), 3);
    // By balance the largest comes first. Only the first two places are fixed, since accounts at
    // zero may follow in any order.
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"Кошелек|100.00|", "Карта|50.00|"}));
    EXPECT_TRUE(lines.contains("Валютный|0.00|")) << lines.join("; ").toStdString();
    // 100 + 50; the 2 $ without a rate add nothing.
    EXPECT_EQ(frame->Total(), 150);
}

TEST_F(InfoAccountModule, EachGroupingAndLinkKindOpensItsTarget)
{
    SaveGroupedHousehold();
    SaveRate(Usd, Rub, 80, Day(2026, 1, 1));
    Start({"AccountCard", "AccountList", "TransactionForAccountList", "TransactionForAccountGroupList"});
    const struct
    {
        TInfoAccountGroupping Groupping;
        TInfoAccountHotLinkKind Link;
        const char *Form;
    } cases[] = {
        {iagAccounts, iahlkAccounts, "AccountCard"},
        {iagAccounts, iahlkOperations, "TransactionForAccountList"},
        {iagAccountGroups, iahlkAccounts, "AccountList"},
        {iagAccountGroups, iahlkOperations, "TransactionForAccountGroupList"},
    };
    for (const auto &c : cases) {
        // Grouping by accounts lists one account, grouping by groups one group, so there is a
        // single row to click.
        const TId id = c.Groupping == iagAccounts ? B : GroupB;
        auto m = Module(c.Groupping, IdToStr(id));
        m->HotLinkKind = c.Link;
        auto *frame = Show<TfrInfoAccount>(m.get());
        Lines(frame);
        TMoneyItemListGrid *grid = frame->TextGrid();
        ASSERT_EQ(grid->Items()->Count(), 1) << c.Form;
        // Calls the click handler directly with the row's item, so no mouse position is needed.
        grid->OnItemClick(grid, grid->Items()->GetItem(0));
        WindowTest::PumpEvents();
        // The account list is a new instance without a key.
        const QString key = c.Groupping == iagAccountGroups && c.Link == iahlkAccounts ? QString() : IdToStr(id);
        const QList<TfrmUnique *> opened = manager.FindInstances(c.Form, key);
        ASSERT_EQ(opened.size(), 1) << c.Form;
        // What more there is to check depends on the form: a group's transactions must be shown in
        // the module's money type, and the account list must have the clicked group selected. The
        // account card needs nothing further.
        if (auto *list = dynamic_cast<TfrmTransactionForAccountList *>(opened.first())) {
            if (list->IsGroupList()) {
                EXPECT_EQ(list->DisplayMoneyType(), Rub);
            }
        } else if (auto *tree = dynamic_cast<TfrmListClassified *>(opened.first())) {
            EXPECT_EQ(IdOfObject(tree->frTree->SelectedObject()), GroupB) << c.Form;
        }
        // Leaves no form behind that the search in the next case could find.
        CloseAllForms();
    }
}

TEST_F(InfoAccountModule, TheFirstRowIsTheTopBarAndAClickOnItOpensIt)
{
    SaveGroupedHousehold();
    SaveRate(Usd, Rub, 80, Day(2026, 1, 1));
    Start({"AccountCard"});
    auto m = Module(iagAccounts, IdsToText({A, B, U}));
    m->DisplayKind = gtdkHorHistogram;
    m->Sorting = iasBalance;
    auto *frame = Show<TfrInfoAccount>(m.get(), 420, 260);
    ASSERT_NE(frame->GraphFrame(), nullptr);
    TGraphBuilder *builder = frame->GraphFrame()->Builder();
    EXPECT_EQ(builder->ChartType(), ctHorHistogram);
    TGraph *graph = builder->GetGraph(0);
    ASSERT_EQ(graph->PointCount(), 3);
    // Bars run from the bottom up, so the last point is the top bar. Sorted by balance, the first
    // row is the currency account with 2 * 80 = 160, hence point 2, and the smallest, 50, is point
    // 0.
    EXPECT_EQ(graph->Point(2).Label, QStringLiteral("Валютный"));
    EXPECT_EQ(graph->Point(0).Label, QStringLiteral("Карта"));
    EXPECT_TRUE(frame->pnlTotal->isVisible());
    // 100 + 50 + 160, with the dollars converted.
    EXPECT_EQ(frame->pnlTotal->text(), QStringLiteral("Всего 310,00 р."));
    Shot(host.get(), "info-account-chart.png");
    auto *series = qobject_cast<QAbstractBarSeries *>(graph->VisibleSeries());
    ASSERT_NE(series, nullptr);
    // Emits the chart's own signal for the top bar in place of a mouse click, which has to lead to
    // the card of the account in the first row.
    emit series->clicked(2, series->barSets().value(2));
    WindowTest::PumpEvents();
    EXPECT_EQ(manager.FindInstances("AccountCard", IdToStr(U)).size(), 1);
}

TEST_F(InfoAccountModule, ANewModuleNamesTheMoneyTypeItStandsForWhenNoneIsChosen)
{
    Start();
    // A module's values are never Null: a new one holds money type 0.
    TInfoAccountModule account;
    account.Name = QStringLiteral("Остатки на всех счетах семьи");
    TInfoCreditModule credit;
    credit.Name = QStringLiteral("Кредиты и займы семьи Ивановых");
    // Declared after the modules, so they are destroyed first and do not outlast the modules set
    // in them.
    TfrInfoAccountSettings accountSettings;
    TfrInfoCreditSettings creditSettings;
    const struct
    {
        const char *Name;
        TInfoWindowModule *Module;
        TfrInfoWindowModuleSettings *Frame;
        TDBEditorLookup *Editor;
        const char *Expected;
    } cases[] = {
        {"info-account-settings-new", &account, &accountSettings, accountSettings.edMoneyType, "Основная валюта"},
        {"info-credit-settings-new", &credit, &creditSettings, creditSettings.edMoneyType, "Исходная валюта"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Frame->resize(520, 420);
        c.Frame->SetModule(c.Module);
        c.Frame->show();
        WindowTest::PumpEvents();
        // The name in the editor is for display only: showing the page must not turn the 0 into a
        // real money type.
        EXPECT_EQ(c.Module->GetAttrValue("MoneyType").AsInt64(), 0);
        EXPECT_EQ(c.Editor->text(), c.Expected);
        Shot(c.Frame, QStringLiteral("%1.png").arg(c.Name));
        // A chosen money type reads as itself.
        c.Frame->codModule->Edit();
        c.Frame->codModule->FieldByName("MoneyType")->SetValue(TVariant(Rub));
        c.Frame->codModule->Post();
        WindowTest::PumpEvents();
        EXPECT_EQ(c.Editor->text(), "Рубль");
    }
}

TEST_F(InfoAccountModule, TheSettingsShowTheListOrTheTreeByGroupingAndTheTreeWritesTheGroups)
{
    SaveGroupedHousehold();
    Start();
    auto m = Module(iagAccounts, IdToStr(A));
    TfrInfoAccountSettings settings;
    settings.resize(520, 420);
    settings.SetModule(m.get());
    settings.show();
    WindowTest::PumpEvents();
    EXPECT_TRUE(settings.oslAccounts->isVisible());
    EXPECT_FALSE(settings.frAccountGroups->isVisible());
    Shot(&settings, "info-account-settings-accounts.png");
    // The second button selects grouping by groups. The module has the new value before anything
    // is posted, and the tree takes the place of the list.
    settings.rgGroupping->Button(1)->click();
    WindowTest::PumpEvents();
    EXPECT_EQ(m->Groupping, iagAccountGroups);
    EXPECT_FALSE(settings.oslAccounts->isVisible());
    ASSERT_TRUE(settings.frAccountGroups->isVisible());
    // The 0 in the selection is the folder of ungrouped accounts. It ends up in
    // ShowUnclassifiedAccounts, and AccountGroups gets the real group alone.
    settings.frAccountGroups->SetSelection({GroupB, 0}, 0);
    // The selection was set from code, so the handler for a user's change is called by hand to
    // carry it into the edited data; Post then completes the edit.
    settings.frAccountGroups->OnChange(settings.frAccountGroups);
    settings.codModule->Post();
    EXPECT_EQ(m->AccountGroups, IdToStr(GroupB));
    EXPECT_TRUE(m->ShowUnclassifiedAccounts);
    Shot(&settings, "info-account-settings-groups.png");
}

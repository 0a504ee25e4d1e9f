/*
 * Prints the account balance report by account and by account group and compares the pages with
 * the expected ones of the same name, then checks the nesting level the report's dialog starts
 * with. The pages come from the shared income and expense data, to which the fixture adds a dollar
 * rate and a group; the dialog test runs on a separate fixture.
 */
#include "../Classes/IncomeExpenseReportsTestEnv.h"
#include "MoneyReportDlgTestEnv.h"
#include "UVLAccount.h"
#include "UVLAccountBalanceReportData.h"
#include "UVLAccountBalanceReportDlg.h"
#include "UVLAccountGroup.h"

namespace {

// The household's wallet and dollar account in the group "Вклады 'срочные'",
// whose name needs quoting in the template language.
class AccountBalanceReportPages : public IncomeExpenseReports
{
protected:
    void SetUp() override
    {
        IncomeExpenseReports::SetUp();
        if (HasFatalFailure())
            return;
        SaveRate(Usd, Rub, 80, Day(2026, 1, 1));
        TAccountGroup group;
        group.SetAttrValue("Name", "Вклады 'срочные'");
        // Saved before the accounts, because they store its id as their Parent.
        group.Save();
        for (TId id : {A, U}) {
            TAccount a;
            a.LoadById(id);
            a.SetAttrValue("Parent", group.Id());
            a.Save();
        }
    }
};

TEST_F(AccountBalanceReportPages, TemplatesPrintTheBalancesUnderTheirGroups)
{
    struct TCase
    {
        const char *Golden;
        qint32 Groupping;
    };
    for (const TCase &c : {TCase{"AccountBalanceByAccount", abrgAccount},
                           TCase{"AccountBalanceByAccountGroup", abrgAccountGroup}}) {
        TAccountBalanceReportData data;
        data.Filter()->SetAttrValue("Groupping", c.Groupping);
        // The expected pages and the template share a name: AccountBalanceByAccount stands for
        // Reports\AccountBalanceByAccount.frf.
        EXPECT_EQ(TAccountBalanceReport::TemplateFileName(&data), QStringLiteral("Reports\\%1.frf").arg(c.Golden));
        ExpectPages(c.Golden, *TFreeRepBasedReport::Make<TAccountBalanceReport>(&data));
    }
}

TEST_F(MoneyReportDlgTest, TheBalanceDialogShowsTheNestingLevelItStartsAt)
{
    auto *dlg = OpenDlg<TfrmAccountBalanceReportDlg>(QStringLiteral("AccountBalanceReportDlg"));
    ASSERT_NE(dlg, nullptr);
    dlg->resize(460, 420);
    WindowTest::PumpEvents();
    // The editor and the filter are checked separately, so a filled filter behind a blank editor
    // fails too.
    EXPECT_EQ(dlg->edGroupLevel->text(), "1");
    EXPECT_EQ(dlg->GetFilter()->GetAttrValue("GroupLevel").AsInteger(), 1);
    Shot(dlg, "frmAccountBalanceReportDlg-Defaults.png");
    dlg->ForceClose();
    WindowTest::PumpEvents();
}

} // namespace

#pragma once
// Report dialogs of the income and expense family in a small main window, over
// the household of the report tests, its user logged in.

#include "IncomeExpenseTestEnv.h"
#include "../../editors/EditorTestSupport.h"
#include "../../editors/MdiTestHost.h"
#include "UKCurrentUser.h"
#include "UKFormSettings.h"
#include "UVLUserVL.h"
#include "UVLDM.h"
#include "UVLIncomeExpenseReportDlg.h"

class TReportDlgTest : public IncomeExpenseData, protected TMdiTestHost
{
protected:
    // The pick lists every dialog offers, and the program's forms named besides.
    void SetUpDialogs(std::initializer_list<const char *> forms)
    {
        SetCurrentUserId(User);
        SetSettingsUserId(User);
        dm = std::make_unique<TDM>();
        caught = std::make_unique<TCaughtExceptions>();
        ShowMdiHost(1000, 720);
        // The base dialog's settings too: the family's must be found first.
        AssociateFormSettings<TfrmReportDlg, TReportDlgSettings>(manager);
        AssociateFormSettings<TfrmIncomeExpenseReportDlg, TIncomeExpenseReportDlgSettings>(manager);
        RegisterProgramForms({"AccountMultiPickList", "CommodityMultiPickList", "OrganizationMultiPickList",
                              "UserVLMultiPickList"});
        RegisterProgramForms(forms);
    }
    void TearDown() override
    {
        CloseAllForms();
        if (caught) {
            EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
        }
        caught.reset();
        dm.reset();
        SetCurrentUserId(0);
        SetSettingsUserId(0);
        IncomeExpenseData::TearDown();
    }

    std::unique_ptr<TDM> dm;
    std::unique_ptr<TCaughtExceptions> caught;
};

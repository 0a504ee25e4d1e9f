#pragma once
// A household with a bank and the loan commodities, the application data
// module, and an MDI host with the credit windows registered.

#include "../../editors/EditorTestSupport.h"
#include "../../editors/MdiTestHost.h"
#include "../Classes/CreditTestEnv.h"
#include "UKDefaultSettingsManager.h"
#include "UKRegistryItemDM.h"
#include "UVLDM.h"
#include "UVLUserVL.h"

class TCreditFormsTest : public TCreditDbTest, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        TCreditDbTest::SetUp();
        if (HasFatalFailure())
            return;
        // A program run earlier in this test program freed the modules the windows' captions come from.
        GetRegistryDataModules().CreateAll();
        SetCurrentUserId(User);
        dm = std::make_unique<TDM>();
        caught = std::make_unique<TCaughtExceptions>();
        ShowMdiHost(1000, 760);
        RegisterProgramForms({"BorrowingWizard", "LendingWizard", "BorrowingCard", "LendingCard", "CreditPaymentDlg",
                              "CreditIncreaseDlg", "BorrowingList"});
    }
    void TearDown() override
    {
        CloseAllForms();
        caught.reset();
        dm.reset();
        FreeDefaultSettingsManager();
        // Later tests of the same program start with nobody logged in.
        SetCurrentUserId(0);
        TCreditDbTest::TearDown();
    }

    std::unique_ptr<TDM> dm;
    std::unique_ptr<TCaughtExceptions> caught;
};

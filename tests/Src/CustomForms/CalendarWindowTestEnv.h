#pragma once
// The calendar windows' test bed: a database with the application's data
// module, the first user logged in, and an MDI host the forms open in.

#include "../Classes/FinanceTestEnv.h"
#include "../../editors/MdiTestHost.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UVLDM.h"
#include "UVLUserVL.h"

#include <memory>

template <class Base = TFinanceDbTest>
class TCalendarWindowTest : public Base, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->HasFatalFailure())
            return;
        User = this->Cell("SELECT FIRST 1 Id FROM UserVL ORDER BY Id").AsInt64();
        SetCurrentUserId(User);
        SetSettingsUserId(User);
        // Saves reach the windows and the data module's lists as in the program.
        Notifier = TStoredObjectSaveNotifier::Create(this->Storage);
        dm = std::make_unique<TDM>();
        ShowMdiHost(1100, 760);
    }
    void TearDown() override
    {
        CloseAllForms();
        dm.reset();
        Notifier.reset();
        SetCurrentUserId(0);
        SetSettingsUserId(0);
        Base::TearDown();
    }

    TStoredObjectSaveNotifierPtr Notifier;
    std::unique_ptr<TDM> dm;
    TId User = 0;
};

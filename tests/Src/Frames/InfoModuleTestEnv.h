#pragma once
// The info window's module kinds over the report tests' household: the save
// notifier and the application data module wired as the program wires them,
// made once the test has saved its data; frames hosted offscreen.

#include "../CustomForms/MoneyReportDlgTestEnv.h"
#include "InfoModuleFrameHost.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeRateGetter.h"

class TInfoModuleTest : public TReportDlgTest, protected TInfoModuleFrameHost
{
protected:
    void SetUp() override
    {
        IncomeExpenseData::SetUp();
        if (HasFatalFailure())
            return;
        notifier = TStoredObjectSaveNotifier::Create(Storage);
        TMoneyType rouble;
        rouble.LoadById(Rub);
        rouble.SetAttrValue("Sign", "р.");
        rouble.Save();
    }
    void TearDown() override
    {
        CloseFrames();
        FreeTodayMoneyTypeRateGetter();
        if (notifier)
            Storage->GetHandlers()->Remove(notifier);
        TReportDlgTest::TearDown();
    }
    // The data module and the forms, after the test's data is saved.
    void Start(std::initializer_list<const char *> forms = {})
    {
        SetUpDialogs(forms);
    }
    template <class F>
    F *Show(TInfoWindowModule *module, int width = 360, int height = 220)
    {
        return ShowFrame<F>(&manager, module, width, height);
    }

    TStoredObjectSaveNotifierPtr notifier;
};

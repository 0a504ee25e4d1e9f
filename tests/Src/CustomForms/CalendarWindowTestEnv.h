#pragma once
// The calendar windows' test bed: a database with the application's data
// module, the first user logged in, and an MDI host the forms open in.

#include "../Classes/FinanceTestEnv.h"
#include "../../editors/MdiTestHost.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UVLCalendarObjectCardManager.h"
#include "UVLDM.h"
#include "UVLUserVL.h"

#include <QMessageBox>
#include <memory>

// Stands in for the manager registered for a calendar object class while it
// lives, and gives the program's one back.
class TCardManagerStandIn
{
public:
    TCardManagerStandIn(const TClass *cls, const ICalendarObjectCardManagerPtr &manager)
        : m_class(cls)
        , m_previous(GetCalendarObjectCardManagerRegistry().RegisterManager(cls, manager))
    {
    }
    ~TCardManagerStandIn()
    {
        if (m_previous)
            GetCalendarObjectCardManagerRegistry().RegisterManager(m_class, m_previous);
        else
            GetCalendarObjectCardManagerRegistry().UnregisterManager(m_class);
    }
    TCardManagerStandIn(const TCardManagerStandIn &) = delete;
    TCardManagerStandIn &operator=(const TCardManagerStandIn &) = delete;

private:
    const TClass *m_class;
    ICalendarObjectCardManagerPtr m_previous;
};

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

    // Clicks the button and answers its question; the texts the user saw.
    static QStringList ClickAnswering(QAbstractButton *button, QMessageBox::StandardButton answer)
    {
        WindowTest::TDialogAnswerer answers;
        answers.ThenClick(answer);
        WindowTest::Click(button);
        WindowTest::PumpEvents();
        EXPECT_TRUE(WindowTest::WaitUntil([&] { return answers.AllAnswered(); }));
        WindowTest::PumpEvents();
        return answers.SeenTexts();
    }

    TStoredObjectSaveNotifierPtr Notifier;
    std::unique_ptr<TDM> dm;
    TId User = 0;
};

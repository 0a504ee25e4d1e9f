/*
 * Builds a fixture that runs each test once per QSize parameter. SetUp stores the window
 * placement, database object and data module before it creates the main window, and TearDown
 * releases them after the window is gone. Meanwhile a timer closes modal windows and gathers
 * message box texts in Findings, which become test failures only when a test calls Report.
 */
#pragma once
// The main window on the realistic household, placed to fill a screen of the test's
// size (a laptop's 1280x800, the smallest laid out for 1024x700). A box or dialog that
// shows up on its own is closed and what it says kept as a finding.

#include "../Classes/FinanceTestEnv.h"
#include "RealisticHousehold.h"
#include "UKFormManager.h"
#include "UKUserSettings.h"
#include "UVLDM.h"
#include "UVLDatabase.h"
#include "UVLMain.h"
#include "UVLMoneyTypeDefaultSettings.h"
#include "UVLMoneyTypeRateGetter.h"
#include "WindowTestSupport.h"

#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

class TMainWindowOnScreenTest : public TFinanceDbTest, public ::testing::WithParamInterface<QSize>
{
public:
    // Makes the parameter part of the test name, so QSize(1280, 800) gives "1280x800"; gtest
    // accepts only letters, digits and underscores there.
    static std::string ScreenName(const ::testing::TestParamInfo<QSize> &info)
    {
        return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
    }

protected:
    void SetUp() override
    {
        TFinanceDbTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here. TearDown still runs then, with window and dm null.
        if (HasFatalFailure())
            return;
        Household = RealisticHousehold::Make();
        GetDefaultSettingsManager()->GetNode<TMoneyTypeDefaultSettings>()->MoneyType = Household.Rub;
        TAppSettings placement;
        placement.SetAttrValue("WindowState", 0);
        placement.SetAttrValue("Left", 0);
        placement.SetAttrValue("Top", 0);
        placement.SetAttrValue("Width", GetParam().width());
        placement.SetAttrValue("Height", GetParam().height());
        GetUserSettingsManager()->Save(&placement, QStringLiteral("TAppSettings"));
        SetDatabase(std::make_shared<TDatabase>(QString(), ProgramFolder.filePath(QStringLiteral("Velmora")), false));
        dm = std::make_unique<TDM>();
        ModalPoll.setInterval(20);
        QObject::connect(&ModalPoll, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                Findings << QStringLiteral("a box says \"%1\"").arg(box->text());
            modal->close();
        });
        // Runs before the window exists, so that a modal loop opened while it is created or shown
        // is ended by the timer instead of blocking SetUp.
        ModalPoll.start();
        window = CreateForm<TfrmMain>();
        window->show();
        QApplication::setActiveWindow(window);
        WindowTest::PumpEvents(50);
    }
    void TearDown() override
    {
        ModalPoll.stop();
        for (TfrmUnique *f : GetFormManager().AllInstances())
            f->ForceClose();
        WindowTest::PumpEvents();
        // The QPointer is null if the window has already been destroyed, which makes this delete
        // harmless.
        delete window;
        WindowTest::PumpEvents();
        dm.reset();
        // The rate getter keeps the test's database open past its end.
        FreeTodayMoneyTypeRateGetter();
        SetDatabase(nullptr);
        // The settings manager is shared beyond this fixture, so the rouble's id from this
        // database must not stay in it.
        GetDefaultSettingsManager()->GetNode<TMoneyTypeDefaultSettings>()->MoneyType = 0;
        SetCurrentUserId(0);
        TFinanceDbTest::TearDown();
    }

    QString Screen() const { return QStringLiteral("%1x%2").arg(GetParam().width()).arg(GetParam().height()); }
    void Report()
    {
        // ADD_FAILURE is not fatal, so every finding is listed, not just the first.
        for (const QString &f : std::as_const(Findings))
            ADD_FAILURE() << f.toStdString();
    }
    QTemporaryDir ProgramFolder;
    std::unique_ptr<TDM> dm;
    QPointer<TfrmMain> window;
    RealisticHousehold::THousehold Household;
    QStringList Findings;
    QTimer ModalPoll;
};

/*
 * Checks that the system settings page and the node assigned to it follow each other in both
 * directions, and that proxy edits reach the parameters on OK but not on Cancel. The proxy dialog
 * is driven directly, through EditProxyParams and through the button on the page. Where the dialog
 * is run by the code under test, its answer has to be prepared before the call that opens it.
 * After a change to the node, events are pumped before the widgets are read.
 */
#include "UVLSystemDefaultSettingsFrame.h"

#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKException.h"
#include "UVLProxyParamsDlg.h"
#include "UVLSystemDefaultSettings.h"
#include "WindowTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace WindowTest;

namespace {

// The caller owns the node. The tests declare it before the frame, so the frame is destroyed first
// and the node outlives it.
std::unique_ptr<TSystemDefaultSettings> NewNode()
{
    return TDefaultSettingsNode::CreateNode<TSystemDefaultSettings>(nullptr);
}

// Gives the parameters known starting values that differ from those typed later, so a changed
// field can be told from an untouched one.
void SetProxy(TInternetProxyParams &p, TInternetProxyMode mode)
{
    p.SetAttrValue("Mode", qint32(mode));
    p.SetAttrValue("Address", "proxy.local");
    p.SetAttrValue("Port", "3128");
    p.SetAttrValue("UserName", "anna");
    p.SetAttrValue("Password", "secret");
}

} // namespace

TEST(SystemSettingsPage, RadioButtonsAndThePeriodicityFollowEachOther)
{
    auto node = NewNode();
    TfrSystemDefaultSettings frame;
    frame.AfterConstruction();
    frame.AssignNode(node.get());
    frame.show();
    PumpEvents();
    EXPECT_TRUE(frame.rbUpdateNever->isChecked());
    // From node to page. The page starts on never, so beginning with weekly and ending with never
    // makes every step a real change.
    for (int value : {aupWeekly, aupEachLaunch, aupMonthly, aupDaily, aupNever}) {
        node->SetAttrValue("AppUpdatePeriodicity", value);
        PumpEvents();
        EXPECT_TRUE(frame.PeriodicityButton(value)->isChecked()) << value;
    }
    // From page to node. The field is read right after the click, with no events pumped between.
    // The last value, weekly, is the one the node must still hold further down.
    for (int value : {aupMonthly, aupEachLaunch, aupWeekly}) {
        frame.PeriodicityButton(value)->click();
        EXPECT_EQ(int(node->AppUpdatePeriodicity), value);
    }
    // A change of another field leaves the buttons alone.
    frame.rbUpdateDaily->setChecked(true);
    // setChecked does not emit clicked, so the page now shows daily while the node holds weekly.
    // If a change of the toolbar field refreshed the buttons too, the daily mark would be lost.
    node->SetAttrValue("ShowToolBar", false);
    PumpEvents();
    EXPECT_TRUE(frame.rbUpdateDaily->isChecked());
    EXPECT_EQ(int(node->AppUpdatePeriodicity), int(aupWeekly));
    // No keyboard layouts here: the default, and nothing to choose.
    EXPECT_FALSE(frame.edLanguage->isEnabled());
    EXPECT_EQ(frame.edLanguage->text(), QStringLiteral("(По умолчанию)"));
    EXPECT_FALSE(frame.chShowToolBar->isChecked());
    EXPECT_TRUE(frame.chShowWindowPanel->isChecked());
    EXPECT_TRUE(GrabToPng(&frame, ShotPath(QStringLiteral("system-settings-page.png"))));
    frame.AssignNode(node.get());
}

TEST(ProxyDialog, TheEditsServeOnlyTheManualModeAndOKWritesAllFour)
{
    TInternetProxyParams params;
    SetProxy(params, ipmManual);
    std::unique_ptr<TfrmProxyParamsDlg> dlg(CreateForm<TfrmProxyParamsDlg>());
    dlg->SetParams(&params);
    dlg->show();
    PumpEvents();
    EXPECT_TRUE(dlg->rbManual->isChecked());
    for (QLineEdit *ed : {dlg->edAddress, dlg->edPort, dlg->edUserName, dlg->edPassword})
        EXPECT_TRUE(ed->isEnabled());
    EXPECT_EQ(dlg->edPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(GrabToPng(dlg.get(), ShotPath(QStringLiteral("proxy-dialog.png"))));
    // Leaving the manual mode disables the four edits but does not stop the dialog from being
    // accepted.
    Click(dlg->rbSystem);
    for (QLineEdit *ed : {dlg->edAddress, dlg->edPort, dlg->edUserName, dlg->edPassword})
        EXPECT_FALSE(ed->isEnabled());
    Click(dlg->rbNone);
    // setText works on an edit whether or not it is enabled, so this shows that OK stores all four
    // texts even when the mode is none: the port goes from 3128 to 8080.
    dlg->edAddress->setText("other.local");
    dlg->edPort->setText("8080");
    dlg->edUserName->setText("boris");
    dlg->edPassword->setText("new");
    dlg->CloseWith(true);
    EXPECT_EQ(params.Mode, ipmNone);
    EXPECT_EQ(params.Address, QStringLiteral("other.local"));
    EXPECT_EQ(params.Port, QStringLiteral("8080"));
    EXPECT_EQ(params.UserName, QStringLiteral("boris"));
    EXPECT_EQ(params.Password, QStringLiteral("new"));
}

TEST(ProxyDialog, EditProxyParamsCancelledAbortsSilentlyAndChangesNothing)
{
    TInternetProxyParams params;
    SetProxy(params, ipmSystem);
    {
        TDialogAnswerer answers;
        answers.Then([](QWidget *d) {
            auto *dlg = static_cast<TfrmProxyParamsDlg *>(d);
            Click(dlg->rbManual);
            dlg->edAddress->setText("changed");
            Click(dlg->btnCancel);
        });
        EXPECT_THROW(EditProxyParams(&params), EAbort);
        EXPECT_TRUE(answers.AllAnswered());
    }
    // The mode was switched and the address retyped before Cancel, so the old values here prove
    // that the edits stayed in the dialog. The second half starts from these same parameters.
    EXPECT_EQ(params.Mode, ipmSystem);
    EXPECT_EQ(params.Address, QStringLiteral("proxy.local"));
    {
        TDialogAnswerer answers;
        answers.Then([](QWidget *d) {
            auto *dlg = static_cast<TfrmProxyParamsDlg *>(d);
            Click(dlg->rbManual);
            dlg->edPort->setText("8888");
            Click(dlg->btnOk);
        });
        EditProxyParams(&params);
        EXPECT_TRUE(answers.AllAnswered());
    }
    EXPECT_EQ(params.Mode, ipmManual);
    EXPECT_EQ(params.Port, QStringLiteral("8888"));
}

TEST(SystemSettingsPage, TheProxyButtonEditsTheNodesParameters)
{
    auto node = NewNode();
    TfrSystemDefaultSettings frame;
    frame.AfterConstruction();
    frame.AssignNode(node.get());
    // The button depends on whether an update runner is set in this process, so the test compares
    // with that instead of a fixed state.
    EXPECT_EQ(frame.btnCheckNow->isEnabled(), bool(UpdateCheckRunner()));
    TDialogAnswerer answers;
    answers.Then([](QWidget *d) {
        auto *dlg = static_cast<TfrmProxyParamsDlg *>(d);
        Click(dlg->rbNone);
        Click(dlg->btnOk);
    });
    Click(frame.btnProxySettings);
    PumpEvents();
    EXPECT_TRUE(answers.AllAnswered());
    // A new node starts in the system mode, so none can only have come from the dialog's answer.
    EXPECT_EQ(node->AppUpdateProxyParams->Mode, ipmNone);
}

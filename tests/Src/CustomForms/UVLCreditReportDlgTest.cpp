/*
 * Drives the credit report's dialog in an MDI host over a test database: the editors it shows, how
 * its filter is kept from one opening to the next, and what OK and Excel give. Dialogs open
 * through the fixture's own form manager and previews through the program's, so SetUp prepares
 * both and TearDown empties both. Exported files go to a substitute opener that records their
 * names for deletion. Exceptions gather in a catcher, and TearDown fails a test that leaves a
 * message there, so a test expecting one must check it and clear it.
 */
#include "../Classes/CreditReportTestEnv.h"
#include "../../editors/EditorTestSupport.h"
#include "../../editors/MdiTestHost.h"
#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKCurrentUser.h"
#include "UKExcelData.h"
#include "UKFormSettings.h"
#include "UKObjectSelectList.h"
#include "UKRegistryItemDM.h"
#include "UKReportPreview.h"
#include "UVLCreditReport.h"
#include "UVLCreditReportDlg.h"
#include "UVLDM.h"
#include "UVLStoredReportDlgRegistry.h"

#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

class CreditReportDlg : public TCreditReportDbTest, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        TCreditReportDbTest::SetUp();
        // A failed ASSERT in the base returns from the base method alone, so the failure is looked
        // up here. TearDown still runs after this early return and then finds caught null.
        if (HasFatalFailure())
            return;
        // A program run earlier in this test program freed the modules the captions come from.
        GetRegistryDataModules().CreateAll();
        SetCurrentUserId(User);
        SetSettingsUserId(User);
        dm = std::make_unique<TDM>();
        caught = std::make_unique<TCaughtExceptions>();
        ShowMdiHost(1000, 720);
        // The previews open through the program's manager.
        GetFormManager().SetMdiArea(area);
        AssociateFormSettings<TfrmReportDlg, TReportDlgSettings>(manager);
        AssociateFormSettings<TfrmCreditReportDlg, TCreditReportDlgSettings>(manager);
        // The pick lists named beside the dialog are the five its filter items refer to, as the
        // first test checks.
        RegisterProgramForms({"CreditReportDlg", "BorrowingMultiPickList", "LendingMultiPickList",
                              "OrganizationMultiPickList", "AccountMultiPickList", "UserVLMultiPickList"});
        manager.AddFormListener(std::make_shared<TReportWithGraphDlgSaveButton>());
        // Returning true reports the file as opened while no program is started for it. The lambda
        // holds this, so TearDown has to put the old opener back before the fixture goes.
        oldOpener = TExcelData::SetOpener([this](const QString &file) {
            Opened << file;
            return true;
        });
    }
    void TearDown() override
    {
        // Windows close first, while the data module and the current user they work with still
        // exist. The previews belong to the other manager and need the loop below.
        CloseAllForms();
        for (TfrmUnique *f : GetFormManager().AllInstances())
            f->ForceClose();
        WindowTest::PumpEvents();
        // The program's manager outlives the fixture and would otherwise keep a pointer to this
        // test's area.
        GetFormManager().SetMdiArea(nullptr);
        TExcelData::SetOpener(oldOpener);
        for (const QString &file : std::as_const(Opened))
            QFile::remove(file);
        if (caught) {
            EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
        }
        caught.reset();
        dm.reset();
        SetCurrentUserId(0);
        SetSettingsUserId(0);
        TCreditReportDbTest::TearDown();
    }
    // An empty key opens a new dialog, the id of a stored report as text opens that report. The
    // result stays null if no dialog came, so callers assert on it.
    TfrmCreditReportDlg *Open(const QString &key = QString())
    {
        TfrmCreditReportDlg *dlg = nullptr;
        manager.OpenForm(QStringLiteral("CreditReportDlg"), key, nullptr, dlg);
        WindowTest::PumpEvents();
        return dlg;
    }
    static TCreditReportFilter *FilterOf(TfrmCreditReportDlg *dlg)
    {
        return static_cast<TCreditReportFilter *>(dlg->GetFilter());
    }
    void Close(TfrmCreditReportDlg *dlg)
    {
        // ASSERT_TRUE leaves this helper only; the calling test runs on after a refused close.
        ASSERT_TRUE(dlg->CloseForm());
        WindowTest::PumpEvents();
    }
    static int Previews() { return int(GetFormManager().FindInstances("ReportPreviewer", QString()).size()); }

    std::unique_ptr<TDM> dm;
    std::unique_ptr<TCaughtExceptions> caught;
    QStringList Opened;
    TExcelData::TOpener oldOpener;
};

TEST_F(CreditReportDlg, IsAStoredReportDialogWithTheFiltersEditorsAndNoChart)
{
    EXPECT_EQ(GetStoredReportRegInfo("CreditReportDlg")->DialogCaption, "Кредиты и займы");
    TfrmCreditReportDlg *dlg = Open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->objectName(), "frmCreditReportDlg");
    EXPECT_EQ(dlg->windowTitle(), "Кредиты и займы");
    EXPECT_TRUE(dlg->btnOK->isVisible());
    EXPECT_TRUE(dlg->btnExcel->isVisible());
    EXPECT_FALSE(dlg->btnGraph->isVisible());
    EXPECT_FALSE(dlg->abExtra->isVisible());
    EXPECT_EQ(dlg->lblMoneyType->text(), "Отображать в:");
    EXPECT_EQ(dlg->cbActiveOnly->text(), "Только актуальные");
    EXPECT_EQ(dlg->codFilter->Object(), dlg->GetFilter());
    const std::pair<const char *, const char *> items[] = {{"Borrowings", "BorrowingMultiPickList"},
                                                           {"Lendings", "LendingMultiPickList"},
                                                           {"Organizations", "OrganizationMultiPickList"},
                                                           {"Accounts", "AccountMultiPickList"},
                                                           {"UsersVL", "UserVLMultiPickList"}};
    // An ASSERT, because the loop reads items 0 to 4 by index. The order counts too: item 2 is
    // used below as the organizations.
    ASSERT_EQ(dlg->oslFilters->Items().Count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dlg->oslFilters->Items().Item(i)->Name(), items[i].first);
        EXPECT_EQ(dlg->oslFilters->Items().Item(i)->PickListRegInfoId(), items[i].second);
    }
    // The editors show and write the filter.
    dlg->cbActiveOnly->click();
    EXPECT_TRUE(FilterOf(dlg)->ActiveOnly);
    FilterOf(dlg)->SetAttrValue("Organizations", IdToStr(Bank));
    EXPECT_EQ(dlg->oslFilters->Items().Item(2)->Ids(), TIdArray{Bank});
    EXPECT_TRUE(dlg->oslFilters->Items().Item(2)->Text().contains("Банк"));
    EXPECT_EQ(dlg->edMoneyType->text(), "Исходная валюта");
    Shot(dlg, "TfrmCreditReportDlg.png");
}

TEST_F(CreditReportDlg, NewDialogKeepsItsFilterAndAStoredReportReopensWithItsOwn)
{
    TfrmCreditReportDlg *dlg = Open();
    ASSERT_NE(dlg, nullptr);
    FilterOf(dlg)->SetAttrValue("ActiveOnly", true);
    Close(dlg);

    // The last new dialog's filter comes back in the next new one.
    dlg = Open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(FilterOf(dlg)->ActiveOnly);
    EXPECT_TRUE(dlg->cbActiveOnly->isChecked());
    FilterOf(dlg)->SetAttrValue("Lendings", IdToStr(999));
    {
        WindowTest::TDialogAnswerer answers;
        // The answer is queued before the click, since the name box is modal and click() does not
        // return until it is closed.
        answers.Then([](QWidget *dialog) {
            auto *box = qobject_cast<QInputDialog *>(dialog);
            ASSERT_NE(box, nullptr);
            box->setTextValue(QStringLiteral("Актуальные"));
            box->accept();
        });
        dlg->findChild<TReportDialogSaveButtonController *>()->btnSave->click();
        WindowTest::PumpEvents();
    }
    // The id is read before Close, because the controller is reached through the dialog.
    const TId stored = dlg->findChild<TReportDialogSaveButtonController *>()->StoredReportId();
    ASSERT_NE(stored, 0);
    Close(dlg);

    // Saved, the dialog showed a stored report: it left the user's last filter alone.
    dlg = Open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(FilterOf(dlg)->ActiveOnly);
    EXPECT_EQ(FilterOf(dlg)->Lendings, "");
    Close(dlg);

    dlg = Open(IdToStr(stored));
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(FilterOf(dlg)->ActiveOnly);
    EXPECT_EQ(FilterOf(dlg)->Lendings, "999");
    EXPECT_EQ(dlg->windowTitle(), "Актуальные (Кредиты и займы)");
    // A change made in the stored report's dialog must not leak into the user's last filter: the
    // new dialog opened next has UsersVL empty.
    FilterOf(dlg)->SetAttrValue("UsersVL", IdToStr(User));
    Close(dlg);

    dlg = Open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(FilterOf(dlg)->UsersVL, "");
}

TEST_F(CreditReportDlg, OKPreviewsTheReportExcelExportsAndAMissingRateShowsNothing)
{
    SaveCredits();
    TfrmCreditReportDlg *dlg = Open();
    ASSERT_NE(dlg, nullptr);
    dlg->aOK->trigger();
    WindowTest::PumpEvents();
    // An ASSERT, because first() below needs a list that is not empty.
    ASSERT_EQ(Previews(), 1);
    auto *preview = dynamic_cast<TfrmReportPreview *>(GetFormManager().FindInstances("ReportPreviewer", QString()).first());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->ReportSettingsKey(), "Reports\\Credit.frf");
    preview->SubWindow()->resize(900, 700);
    Shot(preview, "CreditReportPreview.png");

    dlg->btnExcel->click();
    WindowTest::PumpEvents();
    ASSERT_EQ(Opened.size(), 1);
    EXPECT_TRUE(Opened.at(0).endsWith(".xlsx"));

    // Amounts in dollars need a rouble to dollar rate for today, and this test stores none.
    FilterOf(dlg)->SetAttrValue("MoneyType", Usd);
    dlg->aOK->trigger();
    WindowTest::PumpEvents();
    EXPECT_EQ(caught->Messages,
              QStringList{QStringLiteral("Для отчета \"Кредиты и займы\" не найден курс обмена валют \"Рубль\" и "
                                         "\"Доллар\" на %1")
                              .arg(DateToStr(Date()))});
    caught->Messages.clear();
    // The one preview counted is still the first; the failed run opened no second.
    EXPECT_EQ(Previews(), 1);
}

} // namespace

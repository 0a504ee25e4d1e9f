/*
 * Drives the report dialogs as a user would: saves their settings as named reports, renames,
 * overwrites and reopens them, and compares the window with the StoredReport table. The save
 * button's controller asks for a name and keeps the id of the stored report; answers to the boxes
 * are queued before the action that opens them. Stored settings and the last-used settings of a
 * new dialog are separate, and the tests keep checking that neither leaks into the other.
 */
#include "StoredReportTestEnv.h"
#include "WindowSweepChecks.h"

#include <QPushButton>

namespace {


TEST(StoredReportDlgRegistry, ReportTypesAreTheSaveableDialogsByCaption)
{
    // The registry is filled by this call, so it has to come before the first look at it.
    WireRegistryOnce();
    const TStoredReportDlgRegistry &registry = GetStoredReportDlgRegistry();
    QStringList ids;
    for (int i = 0; i < registry.Count(); ++i)
        ids << registry.Get(i);
    // The six dialogs must be among those registered; others may be there too, which is why the
    // list is not compared as a whole.
    for (const char *id : {"IncomeExpenseDynamicsReportDlg", "IncomeExpenseByCommReportDlg",
                           "IncomeExpenseByOrganizationReportDlg", "IncomeExpenseByAccountReportDlg",
                           "IncomeExpenseByUserVLReportDlg", "IncomeExpenseDetailedReportDlg"})
        EXPECT_TRUE(ids.contains(QLatin1String(id))) << id;
    EXPECT_EQ(GetStoredReportRegInfo(StoredReportDynamicsId)->DialogCaption, "Динамика доходов и расходов");
    // A registered form that is not a report dialog must be refused with an exception, not
    // answered with an empty description.
    EXPECT_THROW(GetStoredReportRegInfo(QStringLiteral("CommGroupCard")), Exception);

    const TRegistryEnums &enums = DataModule<TdmStoredReportRegistry>()->retReportType->Enums;
    QStringList captions;
    for (int i = 0; i < enums.Count(); ++i)
        captions << static_cast<TRegistryEnum *>(enums.GetItem(i))->DisplayText;
    EXPECT_EQ(captions.size(), ids.size());
    const QStringList ours = {"Динамика доходов и расходов",     "Доходы и расходы детально",
                              "Доходы и расходы по организациям", "Доходы и расходы по пользователям",
                              "Доходы и расходы по статьям",      "Доходы и расходы по счетам"};
    QStringList shown;
    // Filtering keeps the order of the registry's list, so the comparison below checks the sorting
    // by caption and would also catch a caption listed twice.
    for (const QString &c : std::as_const(captions))
        if (ours.contains(c))
            shown << c;
    EXPECT_EQ(shown, ours);
    EXPECT_EQ(enums.FindEnum(StoredReportDynamicsId)->DisplayText, "Динамика доходов и расходов");
}

TEST_F(StoredReportDlg, SaveAsksTheNameOnceThenOverwritesAndRenameKeepsTheReport)
{
    TfrmIncomeExpenseReportDlg *dlg = Open(StoredReportDynamicsId);
    ASSERT_NE(dlg, nullptr);
    TReportDialogSaveButtonController *c = Controller(dlg);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->btnSave->text(), "Сохранить");
    EXPECT_EQ(c->btnSave->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_TRUE(dlg->pnlButtons->isAncestorOf(c->btnSave));
    EXPECT_EQ(dlg->windowTitle(), "Динамика доходов и расходов");
    // There is nothing to rename until the report has been stored.
    EXPECT_FALSE(c->miRename->isEnabled());
    QStringList items;
    for (QAction *a : c->pmSave->actions())
        items << a->text();
    EXPECT_EQ(items, QStringList({"Сохранить", "Сохранить как...", "Переименовать..."}));
    Shot(dlg, "TfrmIncomeExpenseDynamicsReportDlg.png");

    dlg->GetFilter()->SetAttrValue("Groupping", qint32(iedrgMonth));
    {
        // The answer is queued before the click, since the box waits for a reply. The block ends
        // the answerer's life before the next step queues its own.
        WindowTest::TDialogAnswerer answers;
        answers.Then(Name("Мой отчет"));
        c->btnSave->click();
        WindowTest::PumpEvents();
        EXPECT_TRUE(answers.AllAnswered());
    }
    ASSERT_EQ(StoredCount(), 1);
    const TId id = c->StoredReportId();
    EXPECT_NE(id, 0);
    EXPECT_EQ(Cell("SELECT ReportType FROM StoredReport WHERE Id = ?", {id}).AsString(), StoredReportDynamicsId);
    EXPECT_EQ(Cell("SELECT ReportFilterRegCode FROM StoredReport WHERE Id = ?", {id}).AsInteger(), 20632);
    EXPECT_EQ(StoredGroupping(id), iedrgMonth);
    EXPECT_EQ(dlg->windowTitle(), "Мой отчет (Динамика доходов и расходов)");
    // The dialog's key becomes the id of the stored report, the same text that opens the report
    // again later.
    EXPECT_EQ(dlg->Key(), IdToStr(id));
    EXPECT_TRUE(c->miRename->isEnabled());

    // A second save overwrites without asking.
    dlg->GetFilter()->SetAttrValue("Groupping", qint32(iedrgYear));
    {
        // No answer is queued, so a name box would go unanswered; the count of 0 shows that none
        // appeared.
        WindowTest::TDialogAnswerer answers;
        c->btnSave->click();
        WindowTest::PumpEvents();
        EXPECT_EQ(answers.Answered(), 0);
    }
    EXPECT_EQ(StoredCount(), 1);
    EXPECT_EQ(StoredGroupping(id), iedrgYear);

    {
        WindowTest::TDialogAnswerer answers;
        answers.Then(Name("Годовой"));
        c->miRename->trigger();
        WindowTest::PumpEvents();
        EXPECT_TRUE(answers.AllAnswered());
    }
    EXPECT_EQ(dlg->windowTitle(), "Годовой (Динамика доходов и расходов)");
    // The query uses the id from the first save: a rename changes the name in that row and adds no
    // new one.
    EXPECT_EQ(Cell("SELECT Name FROM StoredReport WHERE Id = ?", {id}).AsString(), "Годовой");
    EXPECT_EQ(StoredCount(), 1);
}

// The boxes that ask a report's name show their titles whole and their buttons in the program's words.
TEST_F(StoredReportDlg, TheNameBoxesShowTheirTitlesWholeAndRussianButtons)
{
    TfrmIncomeExpenseReportDlg *dlg = Open(StoredReportDynamicsId);
    ASSERT_NE(dlg, nullptr);
    TReportDialogSaveButtonController *c = Controller(dlg);
    ASSERT_NE(c, nullptr);
    // Builds an answer that inspects the open box, takes its picture and then gives the name. The
    // name and the shot are captured by value, because the answer runs after this call has
    // returned.
    const auto named = [](const QString &name, const char *shot) -> WindowTest::TDialogAnswerer::TAnswer {
        return [name, shot](QWidget *box) {
            EXPECT_TRUE(WindowSweep::TopLevelTitleFits(box)) << box->windowTitle().toStdString() << " in " << box->width();
            QStringList buttons;
            for (const QPushButton *button : box->findChildren<QPushButton *>())
                buttons << button->text();
            // Sorted, so that the order in which the buttons are found does not matter; Latin "OK"
            // comes before Cyrillic "Отмена".
            buttons.sort();
            EXPECT_EQ(buttons, QStringList({QStringLiteral("OK"), QStringLiteral("Отмена")}));
            WindowTest::GrabToPng(box, WindowTest::ShotPath(QLatin1String(shot)));
            Name(name)(box);
        };
    };
    // Saving has to come first: it stores the report, and that is what enables the rename action.
    for (QAction *action : {c->miSave, c->miRename})
    {
        WindowTest::TDialogAnswerer answers;
        answers.Then(named(QStringLiteral("Расходы семьи Кузнецовых за квартал"),
                           action == c->miSave ? "StoredReportSaveBox.png" : "StoredReportRenameBox.png"));
        action->trigger();
        WindowTest::PumpEvents();
        EXPECT_TRUE(answers.AllAnswered()) << action->text().toStdString();
    }
}

TEST_F(StoredReportDlg, SaveAsOverAnotherTypesReportAsksAndAnEmptyNameStoresNothing)
{
    TfrmIncomeExpenseReportDlg *byComm = Open(StoredReportByCommId);
    ASSERT_NE(byComm, nullptr);
    {
        WindowTest::TDialogAnswerer answers;
        answers.Then(Name("Чужой"));
        Controller(byComm)->btnSave->click();
        WindowTest::PumpEvents();
    }
    const TId other = Controller(byComm)->StoredReportId();
    ASSERT_NE(other, 0);
    EXPECT_EQ(Cell("SELECT ReportFilterRegCode FROM StoredReport WHERE Id = ?", {other}).AsInteger(), 47833);

    TfrmIncomeExpenseReportDlg *dlg = Open(StoredReportDynamicsId);
    ASSERT_NE(dlg, nullptr);
    TReportDialogSaveButtonController *c = Controller(dlg);
    // No: nothing happens; Yes: the other report becomes this dialog's.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        WindowTest::TDialogAnswerer answers;
        answers.Then(Name("ЧУЖОЙ")).ThenClick(answer);
        c->miSaveAs->trigger();
        WindowTest::PumpEvents();
        EXPECT_TRUE(answers.AllAnswered());
        ASSERT_EQ(answers.SeenTexts().size(), 1);
        EXPECT_EQ(answers.SeenTexts().at(0),
                  "Отчет с именем \"ЧУЖОЙ\" уже существует. Вы хотите перезаписать его?");
    }
    EXPECT_EQ(StoredCount(), 1);
    // Overwriting reuses the row: the id stays, while the type and the spelling of the name become
    // those of the dialog that saved last.
    EXPECT_EQ(c->StoredReportId(), other);
    EXPECT_EQ(Cell("SELECT ReportType FROM StoredReport WHERE Id = ?", {other}).AsString(), StoredReportDynamicsId);
    EXPECT_EQ(Cell("SELECT Name FROM StoredReport WHERE Id = ?", {other}).AsString(), "ЧУЖОЙ");

    // Cancel ends silently; an empty name meets the storage's required field.
    TfrmIncomeExpenseReportDlg *fresh = Open(StoredReportByCommId, QString());
    ASSERT_NE(fresh, nullptr);
    {
        WindowTest::TDialogAnswerer answers;
        // Two answers for two clicks: the first box is cancelled, the second is accepted with no
        // name.
        answers.Then([](QWidget *d) { qobject_cast<QDialog *>(d)->reject(); }).Then(Name(QString()));
        Controller(fresh)->btnSave->click();
        WindowTest::PumpEvents();
        Controller(fresh)->btnSave->click();
        WindowTest::PumpEvents();
        EXPECT_TRUE(answers.AllAnswered());
    }
    // One message for the two clicks: the empty name was reported, the cancelled box was not.
    EXPECT_EQ(caught->Messages.size(), 1);
    caught->Messages.clear();
    EXPECT_EQ(StoredCount(), 1);
    // With nothing stored, the controller must go on treating the dialog as new.
    EXPECT_EQ(Controller(fresh)->StoredReportId(), 0);
}

TEST_F(StoredReportDlg, AStoredReportReopensWithItsFilterWhateverTheLastOne)
{
    TfrmIncomeExpenseReportDlg *dlg = Open(StoredReportDynamicsId);
    ASSERT_NE(dlg, nullptr);
    // Week goes into the stored report and year, further down, into the last-used filter. The two
    // values differ, so each reopened dialog shows which of the two it was filled from.
    dlg->GetFilter()->SetAttrValue("Groupping", qint32(iedrgWeek));
    {
        WindowTest::TDialogAnswerer answers;
        answers.Then(Name("Неделя"));
        Controller(dlg)->btnSave->click();
        WindowTest::PumpEvents();
    }
    const TId id = Controller(dlg)->StoredReportId();
    // The dialog is gone after closing, so the id was read beforehand and the pointer is set again
    // by the next Open.
    ASSERT_TRUE(dlg->CloseForm());
    WindowTest::PumpEvents();
    // The user's last new dialog shows years.
    dlg = Open(StoredReportDynamicsId);
    ASSERT_NE(dlg, nullptr);
    dlg->GetFilter()->SetAttrValue("Groupping", qint32(iedrgYear));
    ASSERT_TRUE(dlg->CloseForm());
    WindowTest::PumpEvents();
    dlg = Open(StoredReportDynamicsId);
    ASSERT_NE(dlg, nullptr);
    // The cast relies on the dialog having been opened for the dynamics report, whose filter is of
    // this type.
    EXPECT_EQ(static_cast<TIncomeExpenseDynamicsReportFilter *>(dlg->GetFilter())->Groupping, iedrgYear);
    ASSERT_TRUE(dlg->CloseForm());
    WindowTest::PumpEvents();

    // Passing the id as the key opens the stored report; without a key the dialog starts from the
    // last-used filter.
    dlg = Open(StoredReportDynamicsId, IdToStr(id));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(static_cast<TIncomeExpenseDynamicsReportFilter *>(dlg->GetFilter())->Groupping, iedrgWeek);
    auto *frame = dynamic_cast<TfrIncomeExpenseDynamicsReport *>(dlg->Frame());
    ASSERT_NE(frame, nullptr);
    // The radio button is checked as well as the filter, because a filter that was loaded but not
    // shown in the controls would pass the check above.
    EXPECT_TRUE(frame->rgGroupping->Button(iedrgWeek)->isChecked());
    EXPECT_EQ(dlg->windowTitle(), "Неделя (Динамика доходов и расходов)");
    ASSERT_TRUE(dlg->CloseForm());
    WindowTest::PumpEvents();
    // Closing the stored report's dialog left the last filter alone.
    dlg = Open(StoredReportDynamicsId);
    ASSERT_NE(dlg, nullptr);
    // The stored report was closed last with week in its filter, yet a new dialog still starts
    // with year.
    EXPECT_EQ(static_cast<TIncomeExpenseDynamicsReportFilter *>(dlg->GetFilter())->Groupping, iedrgYear);
}

} // namespace

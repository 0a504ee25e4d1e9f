// Every window the main window opens, as a person meets it: each action of the
// menus and the tool bar on a household with real-length names and sums and a
// row in every list, and each card those lists open. A failure names the form id and the widget.
#include "UVLMain.h"

#include "../Classes/FinanceTestEnv.h"
#include "../../editors/EditorTestSupport.h"
#include "UDBEditor.h"
#include "UDBEditorLookup.h"
#include "UDBMemo.h"
#include "UKCard.h"
#include "UKDBGrid.h"
#include "UKGridFrame.h"
#include "UKFormManager.h"
#include "UKGUIUtils.h"
#include "UKList.h"
#include "UKMultiPageSettings.h"
#include "UKNotifier.h"
#include "UKFormSettings.h"
#include "UKUserSettings.h"
#include "UVLAccountCard.h"
#include "UVLBudget.h"
#include "UVLBudgetCard.h"
#include "UVLBudgetGrid.h"
#include "UVLBudgetLinesFrame.h"
#include "UVLCalendarForm.h"
#include "UVLCreditCard.h"
#include "PaintedTextRecorder.h"
#include "UVLCalendarEvent.h"
#include "UVLCalendarLabel.h"
#include "UVLCalendarNote.h"
#include "UVLCalendarObjectCardManager.h"
#include "UVLCalendarRemind.h"
#include "UVLCommodity.h"
#include "UVLContent.h"
#include "UVLCredit.h"
#include "UVLCreditWizard.h"
#include "UVLDM.h"
#include "UVLEarnSpend.h"
#include "UVLDatabase.h"
#include "UVLExpense.h"
#include "UVLExpensePlan.h"
#include "UVLIncome.h"
#include "UVLIncomeExpenseDynamicsReportData.h"
#include "UVLIncomePlan.h"
#include "UVLMoneyExchange.h"
#include "UVLMoneyTransfer.h"
#include "UVLMoneyTransferPlan.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeCard.h"
#include "UVLMoneyTypeRate.h"
#include "UVLMoneyTypeRateDlg.h"
#include "UVLMoneyTypeRateSource.h"
#include "UVLOrganization.h"
#include "UVLStoredReport.h"
#include "UVLUnitType.h"
#include "UVLUserVL.h"
#include "RealisticHousehold.h"
#include "WindowSweepChecks.h"
#include "qvTaskBar.h"
#include "WindowTestSupport.h"

#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <tuple>

namespace {

// Where a window's Part puts the focus when it is not its first field (a list: its grid).
struct TUVLMainWindowSweepFocusPlace
{
    const char *FormId;
    const char *Widget;      // the widget's objectName
    const char *GridColumn;  // a grid's current column, its editor closed until a key is typed; null: none
};
const TUVLMainWindowSweepFocusPlace UVLMainWindowSweepFocusPlaces[] = {
    {"ExpenseCard", "frItems", "Comm"},
    {"IncomeCard", "frItems", "Comm"},
    {"IncomePlanCard", "edName", nullptr},
    {"ExpensePlanCard", "edName", nullptr},
    {"MoneyTransferPlanCard", "edName", nullptr},
    {"OrganizationCard", "edName", nullptr},
    // A list of named objects in groups opens with the keyboard in its name filter.
    {"OrganizationList", "edName", nullptr},
    {"CommodityList", "edName", nullptr},
    {"AccountList", "edName", nullptr},
    {"StoredReportList", "edName", nullptr},
    {"MoneyTransferCard (new)", "edSource", nullptr},
    {"MoneyExchangeCard (new)", "edSource", nullptr},
    // The arrow keys move through the days of the month.
    {"CalendarForm", "pbMonth", nullptr},
    // The rate is what a person opens it for; its date is today's already.
    {"MoneyTypeRateDlg", "edEffRate", nullptr},
};

// The actions that open no window.
bool UVLMainWindowSweepOpensNoWindow(const QString &name)
{
    static const QStringList names{"miExit",           "aWindowCascade",     "aWindowTileVertical",
                                   "aWindowTileHorizontal", "aWindowMinimizeAll", "aWindowCloseAll",
                                   "aHelpContents"};
    return names.contains(name);
}

class MainWindowSweep : public TFinanceDbTest
{
protected:
    // A window's place and size as the user left it, not maximised, under its settings key.
    template <class TPlacement>
    static void SavePlacement(const QString &key, const QRect &place)
    {
        TPlacement placement;
        placement.SetAttrValue("WindowState", 0);
        placement.SetAttrValue("Left", place.left());
        placement.SetAttrValue("Top", place.top());
        placement.SetAttrValue("Width", place.width());
        placement.SetAttrValue("Height", place.height());
        GetUserSettingsManager()->Save(&placement, key);
    }
    void SetUp() override
    {
        TFinanceDbTest::SetUp();
        if (HasFatalFailure())
            return;
        Household = RealisticHousehold::Make();
        AfterHousehold();
        // A laptop's screen: the main window as the user left it.
        SavePlacement<TAppSettings>(QStringLiteral("TAppSettings"), ScreenArea());
        // The program's folder, as the backup settings find it.
        SetDatabase(std::make_shared<TDatabase>(QString(), ProgramFolder.filePath(QStringLiteral("Velmora")), false));
        dm = std::make_unique<TDM>();
        ModalPoll.setInterval(10);
        QObject::connect(&ModalPoll, &QTimer::timeout, [this] { PollModals(); });
        ModalPoll.start();
        window = CreateForm<TfrmMain>();
        window->show();
        // Under a window manager, the place left is granted whole on the screen, frame and all.
        const QString managed = WindowTest::AwaitWindowManager(window, [this] {
            return window->screen() && window->screen()->availableGeometry().contains(window->frameGeometry());
        });
        ASSERT_TRUE(managed.isEmpty()) << managed.toStdString();
        QApplication::setActiveWindow(window);
        WindowTest::PumpEvents(50);
    }
    // What a fixture changes in the household before the program opens.
    virtual void AfterHousehold() {}
    void TearDown() override
    {
        ModalPoll.stop();
        for (TfrmUnique *f : GetFormManager().AllInstances())
            f->ForceClose();
        WindowTest::PumpEvents();
        delete window;
        WindowTest::PumpEvents();
        dm.reset();
        SetDatabase(nullptr);
        SetCurrentUserId(0);
        TFinanceDbTest::TearDown();
    }

    // ---- the walk ----

    QMdiArea *Area() const { return window->MdiArea(); }
    TfrmUnique *ActiveForm() const
    {
        QMdiSubWindow *sub = Area()->activeSubWindow();
        return sub ? dynamic_cast<TfrmUnique *>(sub->widget()) : nullptr;
    }
    static QString FormIdOf(const TfrmUnique *f)
    {
        return f && f->Registration() ? f->Registration()->Id : QStringLiteral("(unregistered)");
    }
    void Find(const QString &formId, const QString &what) { Findings << formId + QStringLiteral(": ") + what; }
    void Find(const QString &formId, const QStringList &whats)
    {
        for (const QString &w : whats)
            Find(formId, w);
    }

    // Pumps; the modal windows that show up meanwhile are checked and closed by the poll.
    void PumpChecking(int ms) { WindowTest::PumpEvents(ms); }
    // Each modal window that shows up, even inside the modal loop of the code that
    // shows it: a message box is read and closed, any other dialog checked and closed.
    void PollModals()
    {
        if (PollPaused)
            return;
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == LastModal)
            return;
        // Once the window has the keyboard, or has had its chance to take it.
        if (modal != SeenModal)
        {
            SeenModal = modal;
            SeenModalSince.start();
        }
        if (!modal->isActiveWindow() && SeenModalSince.elapsed() < 500)
            return;
        LastModal = modal;
        CheckModal(modal);
    }
    void CheckModal(QWidget *modal)
    {
        if (auto *box = qobject_cast<QMessageBox *>(modal))
        {
            Find(QStringLiteral("message box"), WindowSweep::EnglishFindings(box));
            Boxes << box->text();
            box->close();
            return;
        }
        const QString id = modal->objectName();
        Checked << id;
        CheckWindow(modal, id, wkDialog);
        if (auto *d = qobject_cast<QDialog *>(modal))
            d->reject();
        else
            modal->close();
    }

    // The checks every window gets: focus, texts and columns whole, Russian only, its picture.
    enum TKind
    {
        // A list: the keyboard on its grid, unless its Part names another place.
        wkList,
        // A card or dialog: the keyboard on its first editable field.
        wkDialog,
        // Any other window (calendar, dashboard): the keyboard in it.
        wkWindow
    };
    static TKind KindOf(QWidget *form)
    {
        if (dynamic_cast<TfrmList *>(form))
            return wkList;
        if (dynamic_cast<TfrmGenericMDIDlg *>(form) || qobject_cast<QDialog *>(form))
            return wkDialog;
        return wkWindow;
    }
    void CheckWindow(QWidget *form, const QString &id, TKind kind)
    {
        QWidget *frame = form;
        if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
            frame = sub;
        WindowTest::GrabToPng(frame, WindowTest::ShotPath(id + QStringLiteral(".png")));
        CheckFocus(form, id, kind);
        Find(id, WindowSweep::CutTextFindings(form));
        Find(id, WindowSweep::CutFieldFindings(form));
        Find(id, WindowSweep::OutOfSightFindings(form));
        Find(id, WindowSweep::CutValueFindings(form));
        Find(id, WindowSweep::CutColumnFindings(form));
        Find(id, WindowSweep::CutTreeFindings(form));
        Find(id, WindowSweep::EnglishFindings(form));
        Find(id, WindowSweep::IconFindings(form));
        Find(id, TaskBarFindings(form));
        Find(id, WindowSweep::UncheckedRadioGroupFindings(form));
        Find(id, WindowSweep::HiddenOnToolBarFindings(form));
        Find(id, WindowSweep::SqueezedListFindings(form));
        // A list's filters choose from drop-down lists: each entry told whole.
        if (kind == wkList)
            Find(id, WindowSweep::DropDownEntryFindings(form, ScreenArea()));
        // A name the list does not have is told, in every lookup field of every window.
        Find(id, WindowSweep::UnknownNameFindings(form));
        if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        {
            if (!WindowSweep::TitleFits(sub))
                Find(id, QStringLiteral("%1: the title \"%2\" is cut").arg(WindowSweep::NameOf(form), sub->windowTitle()));
        }
        else if (form->isWindow() && !WindowSweep::TopLevelTitleFits(form))
            Find(id, QStringLiteral("%1: the title \"%2\" is cut").arg(WindowSweep::NameOf(form), form->windowTitle()));
    }

    // The button of a child window on the task bar shows the window's own picture, not the program's.
    QStringList TaskBarFindings(QWidget *form) const
    {
        auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
        if (!sub)
            return {};
        const TTaskBarButton *button = window->qvTaskBar->FindButton(sub);
        if (!button)
            return {QStringLiteral("%1: the window has no button on the task bar").arg(WindowSweep::NameOf(form))};
        if (!sub->testAttribute(Qt::WA_SetWindowIcon))
            return {QStringLiteral("%1: the window has no picture of its own").arg(WindowSweep::NameOf(form))};
        const QImage shown = button->icon().pixmap(16, 16).toImage();
        if (shown != sub->windowIcon().pixmap(16, 16).toImage())
            return {QStringLiteral("%1: its task bar button shows %2, not the window's picture")
                        .arg(WindowSweep::NameOf(form),
                             shown == QApplication::windowIcon().pixmap(16, 16).toImage() ? QStringLiteral("the program's picture")
                                                                                      : QStringLiteral("another picture"))};
        return {};
    }

    void CheckFocus(QWidget *form, const QString &id, TKind kind)
    {
        QWidget *focus = QApplication::focusWidget();
        if (!focus || !form->isAncestorOf(focus))
        {
            Find(id, QStringLiteral("the focus is not in the window (it is on %1)").arg(WindowSweep::NameOf(focus)));
            return;
        }
        if (!focus->isVisible())
            Find(id, QStringLiteral("%1: the focused widget is not visible").arg(WindowSweep::NameOf(focus)));
        // A place named for the window as opened (a new card), else for its form id.
        const TUVLMainWindowSweepFocusPlace *found = nullptr;
        for (const TUVLMainWindowSweepFocusPlace &place : UVLMainWindowSweepFocusPlaces)
            if (id == QLatin1String(place.FormId))
                found = &place;
        for (const TUVLMainWindowSweepFocusPlace &place : UVLMainWindowSweepFocusPlaces)
            if (!found && id.section(QLatin1Char(' '), 0, 0) == QLatin1String(place.FormId))
                found = &place;
        if (found)
            if (QWidget *place = form->findChild<QWidget *>(QLatin1String(found->Widget)); place && !place->isVisible())
            {
                Find(id, QStringLiteral("%1 is hidden").arg(found->Widget));
                return;
            }
        if (const TUVLMainWindowSweepFocusPlace *placed = found)
        {
            const TUVLMainWindowSweepFocusPlace &place = *placed;
            QWidget *expected = form->findChild<QWidget *>(QLatin1String(place.Widget));
            if (!WindowSweep::FocusIsIn(focus, expected))
            {
                Find(id, QStringLiteral("the focus is on %1, not on %2").arg(WindowSweep::NameOf(focus), QLatin1String(place.Widget)));
                return;
            }
            // An empty grid has no cell to edit yet: typing starts its first line (tested on its own).
            auto *grid = place.GridColumn ? expected->findChild<TDBGrid *>() : nullptr;
            if (grid && grid->model()->rowCount() > 0)
            {
                const TGridColumn *column =
                    grid ? FindGridColumn(grid, QLatin1String(place.GridColumn)) : nullptr;
                if (!column || grid->currentIndex().column() != column->Section())
                    Find(id, QStringLiteral("%1: the current column is not \"%2\"")
                                 .arg(WindowSweep::NameOf(grid), QLatin1String(place.GridColumn)));
                else if (grid->EditorOpen())
                    Find(id, QStringLiteral("%1: the editor of \"%2\" is open: the first key typed would replace it")
                                 .arg(WindowSweep::NameOf(grid), QLatin1String(place.GridColumn)));
            }
            return;
        }
        if (kind == wkWindow)
            return;
        if (kind == wkList)
        {
            if (!qobject_cast<QAbstractItemView *>(focus) && !WindowSweep::InItemView(focus))
                Find(id, QStringLiteral("the focus is on %1, not on the list's grid").arg(WindowSweep::NameOf(focus)));
            return;
        }
        QWidget *first = WindowSweep::FirstEditableField(form);
        if (first && !WindowSweep::FocusIsIn(focus, first))
            Find(id, QStringLiteral("the focus is on %1, not on the first field %2").arg(WindowSweep::NameOf(focus), WindowSweep::NameOf(first)));
    }

    // Forms that were opened since Before, owner-less first.
    QList<TfrmUnique *> NewForms(const QList<TfrmUnique *> &before) const
    {
        QList<TfrmUnique *> made;
        for (TfrmUnique *f : GetFormManager().AllInstances())
            if (!before.contains(f))
                made << f;
        return made;
    }

    // As a person does: a list ("Закрыть"), a card or dialog ("Отмена", a card may ask
    // first) and a window with no such button (the calendar, the info window) by Escape
    // where the keyboard is, and a window that stays is a finding, closed by force only so
    // that the walk goes on.
    void CloseForm(TfrmUnique *form)
    {
        if (!form)
            return;
        QPointer<TfrmUnique> f(form);
        const QString id = FormIdOf(form);
        QString refusedAt;
        for (int i = 0; i < 3 && f && f->isVisible(); ++i)
        {
            QWidget *focus = QApplication::focusWidget();
            QWidget *target = focus && f->isAncestorOf(focus) ? focus : f.data();
            refusedAt = WindowSweep::NameOf(target);
            QTest::keyClick(target, Qt::Key_Escape);
            PumpChecking(20);
        }
        if (f && f->isVisible())
        {
            Find(id, QStringLiteral("Escape on %1 does not close the window").arg(refusedAt));
            f->ForceClose();
        }
        WindowTest::PumpEvents();
    }

    // A card opened from the list: in front, checked; with a change typed and Escape it asks; the list comes back.
    void WalkCard(TfrmList *list, const QString &listId, QAction *action, bool typeChange)
    {
        // The window a box was answered in has the keyboard back (a desktop gives it back).
        ActivateMainWindow();
        const QList<TfrmUnique *> before = GetFormManager().AllInstances();
        action->trigger();
        PumpChecking(100);
        const QList<TfrmUnique *> made = NewForms(before);
        auto *card = made.isEmpty() ? nullptr : dynamic_cast<TfrmCard *>(made.first());
        if (!card)
        {
            // A new row of some lists is chosen from a menu of kinds or made elsewhere.
            if (typeChange)
                Find(listId, QStringLiteral("%1 opened no card").arg(action->objectName()));
            for (TfrmUnique *f : made)
                CloseForm(f);
            return;
        }
        const QString id = FormIdOf(card) + (typeChange ? QString() : QStringLiteral(" (new)"));
        if (ActiveForm() != card || Area()->subWindowList(QMdiArea::StackingOrder).last() != card->SubWindow())
            Find(id, QStringLiteral("the card opened from %1 is not in front").arg(listId));
        CheckWindow(card, id, wkDialog);
        QPointer<TfrmCard> alive(card);
        if (typeChange)
        {
            CheckCellEscape(card, id);
            TypeChangeAndEscape(card, id);
        }
        const int boxes = int(Boxes.size());
        CloseForm(alive.data());
        if (!typeChange && Boxes.mid(boxes).contains(QStringLiteral("Сохранить изменения?")))
            Find(id, QStringLiteral("an untouched card asks whether to save it"));
        if (alive)
            return;
        if (ActiveForm() != list)
            Find(id, QStringLiteral("after the card closed, %1 is active instead of %2")
                         .arg(FormIdOf(ActiveForm()), listId));
    }

    // Escape in every editable grid's cells undoes what was typed there.
    void CheckCellEscape(QWidget *form, const QString &id)
    {
        for (TDBGrid *grid : WindowSweep::VisibleOf<TDBGrid>(form))
            Find(id, WindowSweep::EscapeKeepsTypingFindings(grid));
    }

    // A text field of the card a person may type a word into: a memo, a plain edit.
    static QWidget *TypingField(QWidget *card)
    {
        for (QWidget *w : WindowSweep::TabFields(card))
            if (auto *memo = qobject_cast<TDBMemo *>(w); memo && !memo->EffectiveReadOnly())
                return w;
        for (QWidget *w : WindowSweep::TabFields(card))
        {
            auto *e = qobject_cast<TDBEditor *>(w);
            const QByteArray cls = w->metaObject()->className();
            if (e && !e->isReadOnly() && (cls == "TDBEditor" || cls == "TDBEditorText"))
                return w;
        }
        return nullptr;
    }
    void TypeChangeAndEscape(TfrmCard *card, const QString &id)
    {
        QWidget *field = TypingField(card);
        if (!field)
            return;
        field->setFocus(Qt::MouseFocusReason);
        WindowTest::PumpEvents();
        QTest::keyClick(field, Qt::Key_End);
        TypeText(field, QStringLiteral(" и ещё"));
        QTest::keyClick(field, Qt::Key_Tab);
        WindowTest::PumpEvents();
        QPointer<TfrmCard> alive(card);
        PollPaused = true;
        WindowTest::TDialogAnswerer answers;
        answers.ThenClick(QMessageBox::No);
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && card->isAncestorOf(focus) ? focus : card, Qt::Key_Escape);
        WindowTest::PumpEvents(50);
        PollPaused = false;
        if (!answers.AllAnswered())
            Find(id, QStringLiteral("%1: Escape after a typed change asked nothing (%2)")
                         .arg(WindowSweep::NameOf(field), alive ? QStringLiteral("the card stays open") : QStringLiteral("the change was dropped")));
        else if (!answers.SeenTexts().contains(QStringLiteral("Сохранить изменения?")))
            Find(id, QStringLiteral("Escape asked %1").arg(answers.SeenTexts().join(QStringLiteral(" / "))));
    }

    // The list and its cards: the card of the current row (with a change) and a new one.
    void WalkList(TfrmList *list, const QString &id)
    {
        if (!list->Collection() || !list->Collection()->HasItem(0))
            Find(id, QStringLiteral("the household gives the list no row"));
        if (list->GetCardFormId().isEmpty() || !GetFormManager().FindRegInfo(list->GetCardFormId()))
            return;
        if (list->aEdit->isEnabled())
            WalkCard(list, id, list->aEdit, true);
        if (list->aAdd->isEnabled() && list->aAdd->isVisible())
            WalkCard(list, id, list->aAdd, false);
    }

    // Every page of the default-settings card.
    void WalkSettingsPages(TfrmUnique *card, const QString &id)
    {
        auto *pages = card->findChild<TfrMultiPageSettings *>();
        if (!pages)
            return;
        for (int i = 0; i < pages->lbPages->count(); ++i)
        {
            pages->lbPages->setCurrentRow(i);
            pages->ShowSelectedPage();
            WindowTest::PumpEvents();
            const QString page = id + QStringLiteral(" / ") + pages->lbPages->item(i)->text();
            WindowTest::GrabToPng(card->SubWindow() ? static_cast<QWidget *>(card->SubWindow()) : card,
                      WindowTest::ShotPath(QStringLiteral("DefaultSettingsCard-%1.png").arg(i)));
            Find(page, WindowSweep::CutTextFindings(card));
            Find(page, WindowSweep::CutFieldFindings(card));
            Find(page, WindowSweep::OutOfSightFindings(card));
            Find(page, WindowSweep::CutValueFindings(card));
            Find(page, WindowSweep::CutColumnFindings(card));
            Find(page, WindowSweep::SqueezedListFindings(card));
            Find(page, WindowSweep::EnglishFindings(card));
            CheckCellEscape(card, page);
        }
    }

    // The main window has the keyboard, as when a person chooses a menu item. Under a window
    // manager the activation is the manager's answer, which comes later on a busy machine.
    void ActivateMainWindow()
    {
        window->activateWindow();
        QApplication::setActiveWindow(window);
        if (!WindowTest::WaitUntil([this] { return window->isActiveWindow(); }, 10000))
            ADD_FAILURE() << "the main window did not become active in 10 s (active: "
                          << WindowSweep::NameOf(QApplication::activeWindow()).toStdString() << ")";
    }

    void WalkAction(QAction *action)
    {
        ActivateMainWindow();
        const QList<TfrmUnique *> before = GetFormManager().AllInstances();
        const int boxes = int(Boxes.size());
        action->trigger();
        PumpChecking(150);
        const QList<TfrmUnique *> made = NewForms(before);
        if (made.isEmpty())
        {
            if (int(Boxes.size()) == boxes && !Modals.contains(action->objectName()))
                Find(action->objectName(), QStringLiteral("opened no window"));
            return;
        }
        TfrmUnique *form = made.first();
        const QString id = FormIdOf(form);
        Opened << id;
        if (ActiveForm() != form)
            Find(id, QStringLiteral("opened by %1, it is not the active window").arg(action->objectName()));
        auto *list = dynamic_cast<TfrmList *>(form);
        CheckWindow(form, id, KindOf(form));
        if (list)
            WalkList(list, id);
        if (id == QLatin1String("DefaultSettingsCard"))
            WalkSettingsPages(form, id);
        for (TfrmUnique *f : NewForms(before))
            CloseForm(f);
    }

    // Menu items and tool bar buttons in their order, each action once.
    QList<QAction *> WindowActions() const
    {
        return WindowSweep::MenuActions(window->mmMain);
    }

    // Every window of the menus and tool bar, each checked as it opens.
    void SweepEveryWindow()
    {
        ASSERT_TRUE(window);
        QList<QAction *> actions = WindowActions();
        int walked = 0;
        for (QAction *a : actions)
        {
            if (UVLMainWindowSweepOpensNoWindow(a->objectName()) || !a->isEnabled() || !a->isVisible())
                continue;
            WalkAction(a);
            ++walked;
        }
        // The tool bar's buttons open the windows of their actions and bring them forward.
        for (QToolButton *b : window->tbMain->findChildren<QToolButton *>())
        {
            if (b->menu() || !b->isEnabled() || !b->isVisible())
                continue;
            ActivateMainWindow();
            const QList<TfrmUnique *> before = GetFormManager().AllInstances();
            WindowTest::Click(b);
            PumpChecking(100);
            const QList<TfrmUnique *> made = NewForms(before);
            if (made.isEmpty())
                Find(b->objectName(), QStringLiteral("opened no window"));
            else if (ActiveForm() != made.first())
                Find(FormIdOf(made.first()), QStringLiteral("opened by %1, it is not the active window").arg(b->objectName()));
            for (TfrmUnique *f : made)
                CloseForm(f);
        }
        EXPECT_GE(walked, 39);
        for (const QString &f : std::as_const(Findings))
            ADD_FAILURE() << f.toStdString();
        std::cout << "Windows walked: " << Opened.join(QStringLiteral(", ")).toStdString() << std::endl;
    }

    // A saved object's card, opened as its list opens it.
    TfrmCard *OpenSavedCard(const QString &formId, TId id)
    {
        ActivateMainWindow();
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(GetFormManager(), formId, id, nullptr, &card);
        WindowTest::PumpEvents(50);
        if (!card)
            Find(formId, QStringLiteral("did not open"));
        return card;
    }
    // The window opened by Open, the first form that was not open before.
    TfrmUnique *OpenedBy(const std::function<void()> &open)
    {
        ActivateMainWindow();
        const QList<TfrmUnique *> before = GetFormManager().AllInstances();
        open();
        WindowTest::PumpEvents(50);
        const QList<TfrmUnique *> made = NewForms(before);
        return made.isEmpty() ? nullptr : made.first();
    }
    // Every text of the window a person reads whole: labels, chosen values, columns, title; and its picture.
    void CheckShownWhole(TfrmUnique *form, const QString &id)
    {
        if (!form)
        {
            Find(id, QStringLiteral("did not open"));
            return;
        }
        QWidget *frame = form->SubWindow() ? static_cast<QWidget *>(form->SubWindow()) : form;
        QString file = id;
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        WindowTest::GrabToPng(frame, WindowTest::ShotPath(QStringLiteral("%1-%2x%3.png").arg(file).arg(Screen.width()).arg(Screen.height())));
        Find(id, WindowSweep::CutTextFindings(form));
        Find(id, WindowSweep::CutValueFindings(form));
        Find(id, WindowSweep::CutColumnFindings(form));
        Find(id, WindowSweep::CutTreeFindings(form));
        Find(id, WindowSweep::HiddenOnToolBarFindings(form));
        Find(id, WindowSweep::OutOfSightFindings(form));
        Find(id, WindowSweep::DropDownEntryFindings(form, ScreenArea()));
        if (form->SubWindow() ? !WindowSweep::TitleFits(form->SubWindow()) : !WindowSweep::TopLevelTitleFits(form->window()))
            Find(id, QStringLiteral("the title \"%1\" is cut").arg(form->SubWindow() ? form->SubWindow()->windowTitle() : form->window()->windowTitle()));
    }
    void ReportFindings()
    {
        for (const QString &f : std::as_const(Findings))
            ADD_FAILURE() << f.toStdString();
    }

    // Each saved card kind opened again over a column layout stored when its lines were
    // shorter (each column 30 pixels wide): the lines it shows now are read whole, as
    // they were when the card first opened.
    void ReopenEveryCardKindOverANarrowLayout()
    {
        ASSERT_TRUE(window);
        using H = RealisticHousehold::THousehold;
        const std::pair<const char *, TId H::*> kinds[] = {
            {"ExpenseCard", &H::Expense},         {"IncomeCard", &H::Income},         {"ExpensePlanCard", &H::ExpensePlan},
            {"IncomePlanCard", &H::IncomePlan},   {"BorrowingCard", &H::Borrowing},   {"LendingCard", &H::Lending},
            {"BudgetCard", &H::Budget},
        };
        for (const auto &[formId, object] : kinds)
        {
            const QString id = QLatin1String(formId);
            TfrmCard *card = OpenSavedCard(id, Household.*object);
            if (!card)
                continue;
            int narrowed = 0;
            for (TDBGrid *grid : card->findChildren<TDBGrid *>())
                for (int i = 0; i < grid->ColumnCount(); ++i)
                    if (TGridColumn *column = grid->Column(i); column && column->Visible())
                    {
                        column->SetWidth(30);
                        ++narrowed;
                    }
            if (narrowed == 0)
                Find(id, QStringLiteral("has no grid"));
            card->ForceClose();
            WindowTest::PumpEvents();
            card = OpenSavedCard(id, Household.*object);
            if (!card)
                continue;
            CheckShownWhole(card, id + QStringLiteral(" (opened again)"));
            card->ForceClose();
            WindowTest::PumpEvents();
        }
        ReportFindings();
    }

    // A new card of the form, opened from the main window as a menu item opens it.
    TfrmCard *OpenNewCard(const char *formId)
    {
        ActivateMainWindow();
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(GetFormManager(), QLatin1String(formId), 0, nullptr, &card);
        WindowTest::PumpEvents(50);
        return card;
    }

    QSize Screen{1280, 800};
    // The test platform's screen of that size (the offscreen platform has one of each), or
    // else the screen's size at the origin, as a display of its own would give.
    QRect ScreenArea() const
    {
        for (const QScreen *screen : QGuiApplication::screens())
            if (screen->geometry().size() == Screen)
                return screen->geometry();
        return QRect(QPoint(0, 0), Screen);
    }
    QTemporaryDir ProgramFolder;
    std::unique_ptr<TDM> dm;
    QPointer<TfrmMain> window;
    RealisticHousehold::THousehold Household;
    QStringList Findings;
    QStringList Opened;
    QStringList Boxes;
    // The modal windows checked, by objectName.
    QStringList Checked;
    // Actions whose window is modal (checked while it is shown).
    QStringList Modals{QStringLiteral("aAbout")};
    QTimer ModalPoll;
    QPointer<QWidget> LastModal;
    QPointer<QWidget> SeenModal;
    QElapsedTimer SeenModalSince;
    bool PollPaused = false;
};

} // namespace

TEST_F(MainWindowSweep, EveryWindowOfTheMenusAndToolBar)
{
    SweepEveryWindow();
}

// The smallest screen the windows are laid out for.
class MainWindowSweepSmallScreen : public MainWindowSweep
{
protected:
    MainWindowSweepSmallScreen() { Screen = QSize(1024, 700); }
};

TEST_F(MainWindowSweepSmallScreen, EveryWindowOfTheMenusAndToolBar)
{
    SweepEveryWindow();
}

// A plan executed from its reminder on the calendar: the reminder card closes and the
// expense card it opens comes to the front over the calendar; when the expense card
// closes, the calendar is the active window again.
TEST_F(MainWindowSweep, APlanExecutedFromTheCalendarOpensItsCardInFront)
{
    ASSERT_TRUE(window);
    ActivateMainWindow();
    window->aCalendar->trigger();
    WindowTest::PumpEvents(50);
    TfrmUnique *calendar = ActiveForm();
    ASSERT_NE(calendar, nullptr);
    ASSERT_EQ(FormIdOf(calendar), "CalendarForm");
    TRemindCalendarObject occurrence;
    occurrence.EventId = Household.ExpensePlanEvent;
    occurrence.DateTime = Date();
    GetCalendarObjectCardManagerRegistry().ShowCard(&occurrence);
    WindowTest::PumpEvents(20);
    TfrmUnique *remind = ActiveForm();
    ASSERT_NE(remind, nullptr);
    ASSERT_EQ(FormIdOf(remind), "CalendarRemindCard");
    auto *execute = remind->findChild<QPushButton *>("btnExecute");
    ASSERT_NE(execute, nullptr);
    // The new reminder is saved first, as the card asks.
    PollPaused = true;
    WindowTest::TDialogAnswerer answerer;
    answerer.ThenClick(QStringLiteral("Да"));
    WindowTest::Click(execute);
    EXPECT_TRUE(WindowTest::WaitUntil([&] { return !GetFormManager().FindInstances("ExpenseCard", QString()).isEmpty(); }));
    WindowTest::PumpEvents(50);
    const QList<TfrmUnique *> cards = GetFormManager().FindInstances("ExpenseCard", QString());
    PollPaused = false;
    ASSERT_EQ(cards.size(), 1) << answerer.SeenTexts().join(QStringLiteral(" / ")).toStdString();
    TfrmUnique *card = cards.first();
    WindowTest::GrabToPng(window, WindowTest::ShotPath("plan_executed_from_calendar.png"));
    EXPECT_EQ(FormIdOf(ActiveForm()), "ExpenseCard");
    EXPECT_EQ(Area()->subWindowList(QMdiArea::StackingOrder).last(), card->SubWindow()) << "the card is behind another window";
    card->CloseForm();
    WindowTest::PumpEvents(50);
    EXPECT_EQ(FormIdOf(ActiveForm()), "CalendarForm");
}

// A remark longer than its column can hold (4,096 characters) is refused when it is
// written. Cancel and Escape still cancel: a card with other changes asks whether to
// save them, as it always does, and says nothing of the remark; answered "Нет", it
// closes and the stored texts stay as they were.
TEST_F(MainWindowSweep, CancelClosesACardWhoseMemoIsTooLongToKeep)
{
    ASSERT_TRUE(window);
    for (const bool escape : {false, true})
    {
        SCOPED_TRACE(escape ? "Escape" : "Отмена");
        ActivateMainWindow();
        const QString stored = QStringLiteral("SELECT Name || '|' || COALESCE(Remarks, '') FROM Organization WHERE Id = ?");
        const QString before = Cell(stored, {Household.Shop}).AsString();
        TfrmCard *opened = nullptr;
        TfrmCard::OpenCard(GetFormManager(), QStringLiteral("OrganizationCard"), Household.Shop, nullptr, &opened);
        QPointer<TfrmCard> card = opened;
        ASSERT_NE(card, nullptr);
        WindowTest::PumpEvents(20);
        auto *name = card->findChild<QWidget *>("edName");
        auto *remarks = card->findChild<QPlainTextEdit *>("edRemarks");
        ASSERT_NE(name, nullptr);
        ASSERT_NE(remarks, nullptr);
        name->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(name, Qt::Key_End);
        TypeText(name, QStringLiteral(" и ещё"));
        QTest::keyClick(name, Qt::Key_Tab);
        ShowTabPagesOf(remarks);
        remarks->setFocus(Qt::MouseFocusReason);
        WindowTest::PumpEvents();
        // 4,097 characters pasted into the memo, one more than the column holds.
        QApplication::clipboard()->setText(QString(4097, QLatin1Char('x')));
        QTest::keyClick(remarks, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(remarks->toPlainText().size(), 4097);
        PollPaused = true;
        {
            WindowTest::TDialogAnswerer answerer;
            answerer.ThenClick(QMessageBox::No);
            if (escape)
                QTest::keyClick(remarks, Qt::Key_Escape);
            else
                WindowTest::Click(card->btnCancel);
            WindowTest::PumpEvents(50);
            EXPECT_EQ(answerer.SeenTexts(), QStringList{QStringLiteral("Сохранить изменения?")});
        }
        PollPaused = false;
        EXPECT_TRUE(card.isNull()) << "the card stays open";
        if (card)
            card->ForceClose();
        WindowTest::PumpEvents();
        EXPECT_EQ(Cell(stored, {Household.Shop}).AsString(), before);
    }
}

// A new document's card has the keyboard in its empty line grid: the first letter typed
// starts a line and goes into its article's editor, so nothing typed is lost.
TEST_F(MainWindowSweep, TypingIntoANewDocumentStartsItsFirstLine)
{
    ASSERT_TRUE(window);
    for (const char *formId : {"ExpenseCard", "IncomeCard"})
    {
        SCOPED_TRACE(formId);
        QPointer<TfrmCard> card = OpenNewCard(formId);
        ASSERT_NE(card, nullptr);
        auto *grid = card->findChild<TDBGrid *>("ugGrid");
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->model()->rowCount(), 0);
        QWidget *focus = WindowTest::KeyboardFocus();
        ASSERT_TRUE(WindowSweep::FocusIsIn(focus, grid)) << WindowSweep::NameOf(focus).toStdString();
        TypeText(focus, QStringLiteral("Хле"));
        WindowTest::PumpEvents(20);
        EXPECT_EQ(grid->model()->rowCount(), 1);
        EXPECT_TRUE(grid->EditorOpen());
        const TGridColumn *comm = FindGridColumn(grid, QStringLiteral("Comm"));
        ASSERT_NE(comm, nullptr);
        EXPECT_EQ(grid->currentIndex().column(), comm->Section());
        auto *editor = grid->findChild<QLineEdit *>(QStringLiteral("EditCtrlComm"));
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->text().startsWith(QStringLiteral("Хле"))) << editor->text().toStdString();
        WindowTest::GrabToPng(card->SubWindow(), WindowTest::ShotPath(QStringLiteral("%1-typed.png").arg(QLatin1String(formId))));
        card->ForceClose();
        WindowTest::PumpEvents();
    }
}

// A new document's or plan's first line shows whole as it is typed and once it is written
// (a long article and a six-digit price, with no save in between), and it can be removed.
TEST_F(MainWindowSweep, ANewCardsFirstLineFitsItsColumnsAndCanBeRemovedBeforeItIsSaved)
{
    ASSERT_TRUE(window);
    for (const char *formId : {"ExpenseCard", "IncomeCard", "ExpensePlanCard", "IncomePlanCard"})
    {
        SCOPED_TRACE(formId);
        QPointer<TfrmCard> card = OpenNewCard(formId);
        ASSERT_NE(card, nullptr);
        auto *grid = card->findChild<TDBGrid *>("ugGrid");
        ASSERT_NE(grid, nullptr);
        grid->setFocus(Qt::MouseFocusReason);
        WindowTest::PumpEvents();
        QWidget *focus = WindowTest::KeyboardFocus();
        ASSERT_TRUE(WindowSweep::FocusIsIn(focus, grid)) << WindowSweep::NameOf(focus).toStdString();
        TypeText(focus, QStringLiteral("Служебные командировки и поездки"));
        QTest::keyClick(WindowTest::KeyboardFocus(), Qt::Key_Tab);
        WindowTest::PumpEvents(20);
        TypeText(WindowTest::KeyboardFocus(), QStringLiteral("124500"));
        QTest::keyClick(WindowTest::KeyboardFocus(), Qt::Key_Tab);
        WindowTest::PumpEvents(20);
        // Read as it is typed, before the line is written.
        WindowTest::GrabToPng(card->SubWindow(), WindowTest::ShotPath(QStringLiteral("%1-first-line-typed.png").arg(QLatin1String(formId))));
        EXPECT_TRUE(grid->EditorOpen());
        EXPECT_EQ(WindowSweep::CutColumnFindings(card).join(QLatin1Char('\n')).toStdString(), "") << "while the line is typed";
        // The person goes on to the card's remarks (a plan: its name).
        auto *field = card->findChild<QWidget *>(QStringLiteral("edRemarks"));
        if (!field)
            field = card->findChild<QWidget *>(QStringLiteral("edName"));
        ASSERT_NE(field, nullptr);
        field->setFocus(Qt::MouseFocusReason);
        WindowTest::PumpEvents(50);
        WindowTest::GrabToPng(card->SubWindow(), WindowTest::ShotPath(QStringLiteral("%1-first-line.png").arg(QLatin1String(formId))));
        ASSERT_EQ(grid->model()->rowCount(), 1);
        const TGridColumn *comm = FindGridColumn(grid, QStringLiteral("Comm"));
        ASSERT_NE(comm, nullptr);
        EXPECT_EQ(grid->model()->index(0, comm->Section()).data().toString(), QStringLiteral("Служебные командировки и поездки"));
        EXPECT_EQ(WindowSweep::CutColumnFindings(card).join(QLatin1Char('\n')).toStdString(), "");
        auto *frame = card->findChild<TfrGrid *>(QStringLiteral("frItems"));
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->aRemove->isEnabled());
        frame->aRemove->trigger();
        WindowTest::PumpEvents();
        EXPECT_EQ(grid->model()->rowCount(), 0);
        card->ForceClose();
        WindowTest::PumpEvents();
    }
}

// The first key typed into a line's price or quantity moves no column: the column has the
// room of its editor's buttons from the start, so no later card inherits a widened layout.
TEST_F(MainWindowSweep, TypingIntoAPriceMovesNoColumnNowOrInLaterCards)
{
    ASSERT_TRUE(window);
    // Every column's place and width; of a later card, the number columns' (the others follow
    // the longer names of the lines the layout was stored with).
    const auto widths = [](TDBGrid *grid, bool numbersOnly = false) {
        QStringList shown;
        for (int i = 0; i < grid->ColumnCount(); ++i)
            if (const TGridColumn *c = grid->Column(i);
                c && c->Visible() && (!numbersOnly || c->FieldName() == QLatin1String("Price") || c->FieldName() == QLatin1String("Qty")))
                shown << (numbersOnly ? QStringLiteral("%1 %2").arg(c->FieldName()).arg(c->Width())
                                      : QStringLiteral("%1 at %2, %3").arg(c->FieldName()).arg(grid->columnViewportPosition(c->Section())).arg(c->Width()));
        return shown.join(QStringLiteral(", ")).toStdString();
    };
    using H = RealisticHousehold::THousehold;
    for (const auto &[formId, object] : {std::pair{"ExpenseCard", &H::Expense}, std::pair{"IncomeCard", &H::Income}})
    {
        SCOPED_TRACE(formId);
        TfrmCard *fresh = OpenNewCard(formId);
        ASSERT_NE(fresh, nullptr);
        auto *freshGrid = fresh->findChild<TDBGrid *>("ugGrid");
        ASSERT_NE(freshGrid, nullptr);
        const std::string newCard = widths(freshGrid, true);
        fresh->CloseForm();
        WindowTest::PumpEvents();
        QPointer<TfrmCard> card = OpenSavedCard(QLatin1String(formId), Household.*object);
        ASSERT_NE(card, nullptr);
        auto *grid = card->findChild<TDBGrid *>("ugGrid");
        ASSERT_NE(grid, nullptr);
        for (const char *field : {"Price", "Qty"})
        {
            const std::string before = widths(grid);
            const TGridColumn *column = FindGridColumn(grid, QLatin1String(field));
            ASSERT_NE(column, nullptr) << field;
            const QModelIndex cell = grid->model()->index(0, column->Section());
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
            WindowTest::PumpEvents();
            QTest::keyClick(grid, Qt::Key_5);
            WindowTest::PumpEvents(20);
            ASSERT_TRUE(grid->EditorOpen()) << field;
            WindowTest::GrabToPng(card->SubWindow(), WindowTest::ShotPath(QStringLiteral("%1-%2-typed.png").arg(QLatin1String(formId), QLatin1String(field))));
            EXPECT_EQ(widths(grid), before) << "the first key typed into " << field;
            QTest::keyClick(WindowTest::KeyboardFocus(), Qt::Key_Escape);
            WindowTest::PumpEvents(20);
            QTest::keyClick(grid, Qt::Key_Escape);
            WindowTest::PumpEvents(20);
        }
        card->CloseForm();
        WindowTest::PumpEvents();
        ASSERT_FALSE(card) << "the card closes";
        TfrmCard *later = OpenNewCard(formId);
        ASSERT_NE(later, nullptr);
        EXPECT_EQ(widths(later->findChild<TDBGrid *>("ugGrid"), true), newCard) << "a later card";
        later->CloseForm();
        WindowTest::PumpEvents();
    }
}

// A card's stored size smaller than its fields need (left by another screen or an older
// layout) gives way to them: no caption or field of the card is cut.
TEST_F(MainWindowSweep, AStoredSizeTooSmallForACardsFieldsGivesWay)
{
    ASSERT_TRUE(window);
    SavePlacement<TUniqueFormSizePosSettings>(QStringLiteral("MoneyExchangeCard"), QRect(10, 10, 240, 200));
    ActivateMainWindow();
    TfrmCard *card = nullptr;
    TfrmCard::OpenCard(GetFormManager(), QStringLiteral("MoneyExchangeCard"), Household.Exchange, nullptr, &card);
    ASSERT_NE(card, nullptr);
    WindowTest::PumpEvents(50);
    WindowTest::GrabToPng(card->SubWindow(), WindowTest::ShotPath(QStringLiteral("MoneyExchangeCard-stored-small.png")));
    EXPECT_EQ(WindowSweep::CutTextFindings(card), QStringList());
    EXPECT_GE(card->SubWindow()->width(), card->SubWindow()->minimumSizeHint().width());
    card->ForceClose();
    WindowTest::PumpEvents();
}

// A saved card opened again shows its lines whole over a layout stored when they were shorter.
TEST_F(MainWindowSweep, ASavedCardOpenedAgainOverANarrowStoredLayoutShowsItsLinesWhole)
{
    ReopenEveryCardKindOverANarrowLayout();
}

TEST_F(MainWindowSweepSmallScreen, ASavedCardOpenedAgainOverANarrowStoredLayoutShowsItsLinesWhole)
{
    ReopenEveryCardKindOverANarrowLayout();
}

namespace {

// The household with the longest names a person gives (about forty characters): the
// boxes and captions that show a chosen name, and the lists' remarks.
class MainWindowSweepLongNames : public MainWindowSweep
{
protected:
    void AfterHousehold() override
    {
        const std::pair<const char *, std::pair<TId, const char *>> names[] = {
            {"Account", {Household.Cash, "Наличные рубли в домашнем кошельке Анны"}},
            {"Account", {Household.Card, "Зарплатная карта Сергея в банке «Восток»"}},
            {"Commodity", {Household.Salary, "Заработная плата по основному месту работы"}},
            {"Commodity", {Household.Interest, "Проценты по потребительскому кредиту банка"}},
            {"ExpensePlan", {Household.ExpensePlan, "Продукты на неделю для всей семьи и гостей"}},
            {"IncomePlan", {Household.IncomePlan, "Зарплата за месяц по основному месту работы"}},
        };
        for (const auto &[table, row] : names)
            Exec(QStringLiteral("UPDATE %1 SET Name = ? WHERE Id = ?").arg(QLatin1String(table)),
                 {QString::fromUtf8(row.second), row.first});
        Exec(QStringLiteral("UPDATE CommGroup SET Name = ? WHERE Name = ?"),
             {QStringLiteral("Финансовые доходы, расходы и переводы семьи"), QStringLiteral("Финансовые доходы и расходы")});
        // The article a correction of the purse's balance proposes.
        Exec(QStringLiteral("UPDATE Account SET LastCorrectBalComm = ? WHERE Id = ?"), {Household.Interest, Household.Cash});
        Exec(QStringLiteral("UPDATE CalendarEvent SET Remarks = ?"),
             {QStringLiteral("Оплатить до двадцатого числа, квитанция в почтовом ящике")});
    }
    // Every window that shows a chosen name in a box, a caption or a column.
    void CheckEveryChosenNameWhole()
    {
        ASSERT_TRUE(window);
        using H = RealisticHousehold::THousehold;
        const std::pair<const char *, TId H::*> cards[] = {
            {"ExpenseCard", &H::Expense},       {"IncomeCard", &H::Income},       {"ExpensePlanCard", &H::ExpensePlan},
            {"IncomePlanCard", &H::IncomePlan}, {"BorrowingCard", &H::Borrowing}, {"AccountCard", &H::Cash},
        };
        for (const auto &[formId, object] : cards)
        {
            TfrmCard *card = OpenSavedCard(QLatin1String(formId), Household.*object);
            CheckShownWhole(card, QLatin1String(formId));
            if (auto *account = dynamic_cast<TfrmAccountCard *>(card))
            {
                TfrmUnique *correction = OpenedBy([account] { account->edEndBalButtonClick(); });
                CheckShownWhole(correction, QStringLiteral("CorrectAccountBalance"));
            }
            for (TfrmUnique *f : GetFormManager().AllInstances())
                f->ForceClose();
            WindowTest::PumpEvents();
        }
        // The reminder of the expense plan on the calendar.
        CheckShownWhole(OpenedBy([this] {
                            TRemindCalendarObject occurrence;
                            occurrence.EventId = Household.ExpensePlanEvent;
                            occurrence.DateTime = Date();
                            GetCalendarObjectCardManagerRegistry().ShowCard(&occurrence);
                        }),
                        QStringLiteral("CalendarRemindCard"));
        const std::pair<const char *, QString> lists[] = {
            {"CalendarEventList", QString()},
            {"AccountList", QString()},
            {"CommodityList", QString()},
            // The operations of the card account, its name in the filter's "Счет:".
            {"TransactionForAccountList", QString::number(Household.Card)},
        };
        for (const auto &[formId, key] : lists)
        {
            TfrmUnique *list = OpenedBy([&] { GetFormManager().OpenForm(QLatin1String(formId), key); });
            CheckShownWhole(list, QLatin1String(formId));
            // Two accounts to merge, as the list's command offers them.
            if (auto *merge = list ? list->findChild<QAction *>(QStringLiteral("aMerge")) : nullptr;
                merge && FormIdOf(list) == QLatin1String("AccountList"))
                CheckShownWhole(OpenedBy([merge] { merge->trigger(); }), QStringLiteral("MergeDlg"));
        }
        ReportFindings();
    }
};

TEST_F(MainWindowSweepLongNames, EveryBoxAndCaptionShowsAChosenNameWhole)
{
    CheckEveryChosenNameWhole();
}

class MainWindowSweepLongNamesSmallScreen : public MainWindowSweepLongNames
{
protected:
    MainWindowSweepLongNamesSmallScreen() { Screen = QSize(1024, 700); }
};

TEST_F(MainWindowSweepLongNamesSmallScreen, EveryBoxAndCaptionShowsAChosenNameWhole)
{
    CheckEveryChosenNameWhole();
}

namespace {

// The household with money types of the longest names (32 characters) and four-letter signs,
// and documents of seven- and fourteen-digit sums, on the smallest screen laid out for: every
// window's totals panels and columns show each sum whole beside its sign, and every drop-down
// list of a list's filters lies on the screen with its entries whole.
class MainWindowSweepBigSums : public MainWindowSweep
{
protected:
    MainWindowSweepBigSums() { Screen = QSize(1024, 700); }
    void AfterHousehold() override
    {
        const std::tuple<TId, const char *, const char *> names[] = {
            {Household.Rub, "Российский рубль семейный расчёт", "МШЖЩ"},
            {Household.Usd, "Доллар США наличными на хранении", "USD$"},
        };
        for (const auto &[id, name, sign] : names)
        {
            TMoneyType money;
            money.LoadById(id);
            money.SetAttrValue("Name", QString::fromUtf8(name));
            money.SetAttrValue("Sign", QString::fromUtf8(sign));
            money.Save();
        }
        using RealisticHousehold::Line;
        using RealisticHousehold::Saved;
        const TDateTime today = Date();
        Saved<TExpense>({{"Account", Household.Card}, {"TransferDate", today}},
                        Line(Household.Trips, Household.Shop, 1, 12345678901234.56));
        Saved<TIncome>({{"Account", Household.Card}, {"TransferDate", today}},
                       Line(Household.Salary, Household.Bank, 1, 12345678901234.56));
        Saved<TExpense>({{"Account", Household.Dollars}, {"TransferDate", today}},
                        Line(Household.Trips, Household.Shop, 1, 1999999.98));
    }
};

} // namespace

TEST_F(MainWindowSweepBigSums, EveryWindowOfTheMenusAndToolBar)
{
    SweepEveryWindow();
}

namespace {

// The widest data a household gives, on the smallest screen: money types of 32 characters with
// four-letter signs, accounts of 56-58 characters, one of them 14 digits below zero, 12 plans of
// 53-60 characters on today (one of 14 digits) and a credit of twelve payments. Every figure of
// the budget's grids and totals, the accounts list, the calendar's panels and its day list and
// the credit cards' schedules is drawn whole, or shortened with "…" and told whole by its tooltip.
class MainWindowSweepWidestData : public MainWindowSweepBigSums
{
protected:
    void AfterHousehold() override
    {
        MainWindowSweepBigSums::AfterHousehold();
        using RealisticHousehold::Line;
        using RealisticHousehold::Saved;
        const TDateTime today = Date();
        {
            TMoneyType rub;
            rub.LoadById(Household.Rub);
            rub.SetAttrValue("Sign", QStringLiteral("ГРВН"));
            rub.Save();
        }
        const TId euro = Saved<TMoneyType>({{"Name", "Евро для поездок в страны Европы"}, {"Sign", "€€€€"}, {"Code", "EUR"}});
        const std::pair<TId, const char *> accounts[] = {
            {Household.Cash, "Наличные рубли в домашнем кошельке Анны Петровны Крыловой"},
            {Household.Card, "Зарплатная карта Сергея Николаевича в Северном банке №1234"},
            {Household.Dollars, "Валютный вклад до востребования в долларах США на хранении"},
        };
        for (const auto &[id, name] : accounts)
            Exec(QStringLiteral("UPDATE Account SET Name = ? WHERE Id = ?"), {QString::fromUtf8(name), id});
        const TId savings = Saved<TAccountGroup>({{"Name", "Сбережения и вклады семьи"}});
        const TId euros = RealisticHousehold::SaveAccount(QStringLiteral("Валютный счёт в евро для поездок семьи по странам Европы"),
                                                          euro, savings);
        Saved<TIncome>({{"Account", euros}, {"TransferDate", today}}, Line(Household.Salary, Household.Bank, 1, 1234567.89));
        // The purse 14 digits below zero.
        Saved<TExpense>({{"Account", Household.Cash}, {"TransferDate", today}},
                        Line(Household.Trips, Household.Shop, 1, 12345678901234.56));
        // Eleven plans more on today, the first of 14 digits.
        const QStringList plans{
            "Оплата ремонта квартиры на Садовой улице бригаде мастеров",
            "Продукты на месяц для всей семьи из гипермаркета у кольцевой",
            "Коммунальные платежи за квартиру, свет, газ и воду за месяц",
            "Страховка автомобиля по договору каско на следующий год",
            "Детский сад и кружки для младшего сына за текущий месяц",
            "Абонемент в бассейн и спортивный зал для всей нашей семьи",
            "Подарки родственникам ко дню рождения бабушки и дедушки",
            "Лекарства и витамины из аптеки для родителей на два месяца",
            "Подписка на журналы, газеты и онлайн-кинотеатр на весь год",
            "Техническое обслуживание автомобиля в сервисном центре",
            "Ремонт стиральной машины и замена фильтров водоочистки",
        };
        for (int i = 0; i < plans.size(); ++i)
        {
            const TId plan = Saved<TExpensePlan>({{"Name", plans.at(i)}, {"MoneyType", Household.Rub}, {"Account", Household.Cash}},
                                                 Line(Household.Bread, Household.Shop, 1, i == 0 ? 12345678901234.56 : 1234567.89));
            RealisticHousehold::SaveEvent("CalendarExpense", "ExpensePlan", plan, today);
        }
        // The borrowing's schedule of twelve rows.
        TBorrowing borrowing;
        borrowing.LoadById(Household.Borrowing);
        for (int i = 0; i < 10; ++i)
        {
            auto *p = static_cast<TCreditPayment *>(borrowing.Payments()->Add());
            p->SetAttrValue("PaymentDate", today + 60 + 30 * i);
            // Within the debt of 1 500 000,00 with the first payment of 125 000,00.
            p->SetAttrValue("Principal", 123456.78);
            p->SetAttrValue("Interest", 1234567.89);
            p->SetAttrValue("PrincipalComm", Household.Move);
            p->SetAttrValue("InterestComm", Household.Interest);
            p->SetAttrValue("Account", Household.Card);
            p->SetAttrValue("UserVL", CurrentUserId());
        }
        borrowing.Save();
    }
    void Shot(QWidget *w, const QString &name)
    {
        WindowTest::GrabToPng(w, WindowTest::ShotPath(QStringLiteral("widest-%1-%2x%3.png").arg(name).arg(Screen.width()).arg(Screen.height())));
    }
    // The calendar's totals panels, and the day list its "…" opens over today's twelve objects.
    void CheckCalendar()
    {
        auto *calendar = dynamic_cast<TfrmCalendar *>(
            OpenedBy([] { GetFormManager().OpenForm(QStringLiteral("CalendarForm"), QString()); }));
        if (!calendar)
        {
            Find(QStringLiteral("CalendarForm"), QStringLiteral("did not open"));
            return;
        }
        calendar->SetCurrentDate(QDate::currentDate());
        WindowTest::PumpEvents(20);
        Shot(calendar->SubWindow(), QStringLiteral("CalendarForm"));
        Find(QStringLiteral("CalendarForm"), WindowSweep::OutOfSightFindings(calendar));
        for (TDBGrid *grid : {calendar->ugIncomes, calendar->ugExpenses})
            Find(QStringLiteral("CalendarForm"), WindowSweep::PaintedCellFindings(grid, true));
        if (calendar->ugExpenses->model()->rowCount() == 0)
            Find(QStringLiteral("CalendarForm"), QStringLiteral("the expenses panel shows no sums"));
        const QList<TCalendarObject *> objects = calendar->ObjectsOn(QDate::currentDate());
        QRect more;
        for (int row = 1; row <= 6 && more.isEmpty(); ++row)
            for (int column = 0; column < 7; ++column)
                if (const TDrawnCalendarCell &cell = calendar->pbMonth->DrawnCell(column, row);
                    cell.Date == QDate::currentDate() && !cell.MoreButton.isEmpty())
                    more = cell.MoreButton;
        if (more.isEmpty() || objects.size() < 12)
        {
            Find(QStringLiteral("CalendarForm"), QStringLiteral("today shows no \"…\" over %1 objects").arg(objects.size()));
            return;
        }
        QTest::mouseClick(calendar->pbMonth, Qt::LeftButton, Qt::NoModifier, more.center());
        WindowTest::PumpEvents(20);
        TfrmCalendarDateRemindList *list = calendar->DayList();
        if (!list || !list->isVisible())
        {
            Find(QStringLiteral("CalendarForm"), QStringLiteral("the \"…\" of today opens no list"));
            return;
        }
        Shot(list, QStringLiteral("CalendarDayList"));
        if (!ScreenArea().contains(list->geometry()))
            Find(QStringLiteral("CalendarDayList"), QStringLiteral("lies beyond the screen"));
        PaintedText::TRecorder device(list->logicalDpiX(), list->size());
        list->render(&device);
        const int bar = list->sbLines->isVisible() ? list->sbLines->width() : 0;
        for (int line = 0; line < std::min<int>(TfrmCalendarDateRemindList::MaxLines, objects.size()); ++line)
        {
            const QRect band(1, 1 + line * list->LineHeight(), list->width() - 2 - bar, list->LineHeight());
            QList<PaintedText::TRun> runs;
            for (const PaintedText::TRun &run : std::as_const(device.Runs))
                if (band.contains(run.Rect.center().toPoint()))
                    runs << run;
            const QString finding = WindowSweep::ShownOrToldFinding(runs, band, objects.at(list->TopLine() + line)->Name,
                                                                    list, band.center());
            if (!finding.isEmpty())
                Find(QStringLiteral("CalendarDayList"), QStringLiteral("line %1: %2").arg(line).arg(finding));
        }
        list->close();
        WindowTest::PumpEvents();
    }
    // The budget card's grids of lines and its totals page.
    void CheckBudgetCard()
    {
        auto *card = dynamic_cast<TfrmBudgetCard *>(OpenSavedCard(QStringLiteral("BudgetCard"), Household.Budget));
        if (!card)
            return;
        const auto bars = [](TDBGrid *grid) {
            return [grid](const QModelIndex &index) {
                const TGridColumn *column = nullptr;
                for (int i = 0; i < grid->ColumnCount() && !column; ++i)
                    if (grid->Column(i) && grid->Column(i)->Section() == index.column())
                        column = grid->Column(i);
                // A bar and a check box draw no text of their own.
                return column && (column->FieldName().startsWith(QLatin1String("Progress"), Qt::CaseInsensitive) ||
                                  column->FieldName().compare(QLatin1String("Included"), Qt::CaseInsensitive) == 0);
            };
        };
        for (QWidget *page : {card->tsExpenses, card->tsIncome})
        {
            card->pcBudget->setCurrentWidget(page);
            WindowTest::PumpEvents(20);
            TBudgetGrid *grid = (page == card->tsIncome ? card->frIncome : card->frExpenses)->Grid;
            Shot(card->SubWindow(), QStringLiteral("BudgetCard-") + page->objectName());
            Find(QStringLiteral("BudgetCard"), WindowSweep::PaintedCellFindings(grid, false, bars(grid)));
        }
        card->pcBudget->setCurrentWidget(card->tsSummary);
        WindowTest::PumpEvents(20);
        Shot(card->SubWindow(), QStringLiteral("BudgetCard-tsSummary"));
        Find(QStringLiteral("BudgetCard"), WindowSweep::PaintedCellFindings(card->ugSummary, false, bars(card->ugSummary)));
        Find(QStringLiteral("BudgetCard"), WindowSweep::CutValueFindings(card->tsSummary));
        if (card->edPlanBalance->text().remove(QRegularExpression(QStringLiteral("\\D"))).size() < 16)
            Find(QStringLiteral("BudgetCard"), QStringLiteral("the planned balance reads \"%1\", not 14 digits").arg(card->edPlanBalance->text()));
        card->ForceClose();
        WindowTest::PumpEvents();
    }
    void CheckAccountList()
    {
        auto *list = dynamic_cast<TfrmList *>(OpenedBy([] { GetFormManager().OpenForm(QStringLiteral("AccountList"), QString()); }));
        if (!list)
        {
            Find(QStringLiteral("AccountList"), QStringLiteral("did not open"));
            return;
        }
        Shot(list->SubWindow(), QStringLiteral("AccountList"));
        Find(QStringLiteral("AccountList"), WindowSweep::PaintedCellFindings(list->ugItems));
        list->ForceClose();
        WindowTest::PumpEvents();
    }
    // A credit card shows as many rows of its schedule as the tour's picture at 800x800: seven.
    void CheckCreditCard(const QString &formId, TId id)
    {
        auto *card = dynamic_cast<TfrmCreditCard *>(OpenSavedCard(formId, id));
        if (!card)
            return;
        Shot(card->SubWindow(), formId);
        TDBGrid *grid = card->frPayments->ugGrid;
        const int rows = grid->model()->rowCount();
        const int shown = grid->viewport()->height() / std::max(1, grid->rowHeight(0));
        if (shown < std::min(rows, 7))
            Find(formId, QStringLiteral("shows %1 of the %2 rows of its schedule").arg(shown).arg(rows));
        Find(formId, WindowSweep::PaintedCellFindings(grid));
        card->ForceClose();
        WindowTest::PumpEvents();
    }
};

} // namespace

TEST_F(MainWindowSweepWidestData, EveryFigureShowsWholeOrShortenedWithItsTooltip)
{
    ASSERT_TRUE(window);
    CheckCalendar();
    CheckBudgetCard();
    CheckAccountList();
    CheckCreditCard(QStringLiteral("BorrowingCard"), Household.Borrowing);
    ReportFindings();
}

// A new card reads "Добавить" on its OK button until its first save: as it opens, after
// a typed change, after a rate was entered into a new money type, and as the credit
// wizard hands its credit over.
class UVLMainWindowSweepNewCards : public MainWindowSweep
{
protected:
    void ExpectAdd(TfrmCard *card, const QString &id, const QString &when)
    {
        if (card->btnOK->text() != QStringLiteral("Добавить"))
            Find(id, QStringLiteral("%1, OK reads \"%2\", not \"Добавить\"").arg(when, card->btnOK->text()));
    }
    // The new card a list's "add" opens, as it opens and after a typed change; nil when it opens none.
    TfrmCard *CheckNewCardOf(TfrmList *list, const QString &listId)
    {
        const QList<TfrmUnique *> before = GetFormManager().AllInstances();
        list->aAdd->trigger();
        PumpChecking(100);
        const QList<TfrmUnique *> made = NewForms(before);
        auto *card = made.isEmpty() ? nullptr : dynamic_cast<TfrmCard *>(made.first());
        if (!card)
        {
            for (TfrmUnique *f : made)
                f->ForceClose();
            WindowTest::PumpEvents();
            return nullptr;
        }
        const QString id = FormIdOf(card) + QStringLiteral(" (new, from ") + listId + QLatin1Char(')');
        NewCards << id;
        ExpectAdd(card, id, QStringLiteral("as it opens"));
        if (QWidget *field = TypingField(card))
        {
            field->setFocus(Qt::MouseFocusReason);
            WindowTest::PumpEvents();
            TypeText(field, QStringLiteral("Новая запись семейного учёта"));
            QTest::keyClick(field, Qt::Key_Tab);
            WindowTest::PumpEvents();
            ExpectAdd(card, id, QStringLiteral("after a typed change"));
        }
        return card;
    }
    // A rate of the rouble typed into a new money type through "Ввести курс".
    void EnterRate(TfrmMoneyTypeCard *card)
    {
        card->codLastBuyMoneyType->Edit();
        card->LastBuyMoneyType()->SetAttrValue("Value", Household.Rub);
        card->codLastBuyMoneyType->Post();
        WindowTest::PumpEvents();
        const QList<TfrmUnique *> before = GetFormManager().AllInstances();
        card->frRates->aAdd->trigger();
        WindowTest::PumpEvents(20);
        const QList<TfrmUnique *> made = NewForms(before);
        auto *dialog = made.isEmpty() ? nullptr : dynamic_cast<TfrmMoneyTypeRateDlg *>(made.first());
        ASSERT_NE(dialog, nullptr) << "\"Ввести курс\" opened no rate dialog";
        dialog->codMoneyTypeRate->Edit();
        dialog->codMoneyTypeRate->FieldByName("EffRate")->SetValue(104.375);
        dialog->codMoneyTypeRate->Post();
        WindowTest::Click(dialog->btnOK);
        WindowTest::PumpEvents(20);
        ASSERT_EQ(card->GetMoneyType()->GetRates(card->LastBuyMoneyType()->Value)->Count(), 1) << "no rate was entered";
        WindowTest::GrabToPng(card->SubWindow(), WindowTest::ShotPath(QStringLiteral("MoneyTypeCard-new-with-rate.png")));
    }
    // The wizard's main page as a person fills it, a schedule of their own, and "Далее" into the card.
    TfrmCard *FinishWizard(const QString &wizardId)
    {
        ActivateMainWindow();
        TfrmUnique *opened = nullptr;
        GetFormManager().OpenForm(wizardId, QString(), nullptr, &opened);
        WindowTest::PumpEvents(20);
        auto *wizard = dynamic_cast<TfrmCreditWizard *>(opened);
        if (!wizard)
        {
            Find(wizardId, QStringLiteral("did not open"));
            return nullptr;
        }
        wizard->codCredit->Edit();
        TCredit *credit = wizard->Credit();
        credit->SetAttrValue("Account", Household.Card);
        credit->SetAttrValue("CreditSum", 1250000.0);
        credit->SetAttrValue("MoneyType", Household.Rub);
        credit->SetAttrValue("Organization", Household.Bank);
        credit->SetAttrValue("Comm", Household.Move);
        wizard->codCredit->Post();
        const QList<TfrmUnique *> before = GetFormManager().AllInstances();
        QPointer<TfrmCreditWizard> alive(wizard);
        WindowTest::Click(wizard->btnNext);
        wizard->rbKinds[5]->click();
        WindowTest::Click(wizard->btnNext);
        WindowTest::PumpEvents(20);
        for (TfrmUnique *f : NewForms(before))
            if (auto *card = dynamic_cast<TfrmCard *>(f))
                return card;
        Find(wizardId, QStringLiteral("finished into no card; it stays on \"%1\"").arg(alive ? alive->windowTitle() : QStringLiteral("(closed)")));
        return nullptr;
    }
    QStringList NewCards;
};

} // namespace

TEST_F(UVLMainWindowSweepNewCards, EveryNewCardOffersAddUntilItsFirstSave)
{
    ASSERT_TRUE(window);
    for (QAction *a : WindowActions())
    {
        if (UVLMainWindowSweepOpensNoWindow(a->objectName()) || !a->isEnabled() || !a->isVisible())
            continue;
        ActivateMainWindow();
        const QList<TfrmUnique *> before = GetFormManager().AllInstances();
        a->trigger();
        PumpChecking(100);
        const QList<TfrmUnique *> made = NewForms(before);
        auto *list = made.isEmpty() ? nullptr : dynamic_cast<TfrmList *>(made.first());
        if (list && !list->GetCardFormId().isEmpty() && list->aAdd->isEnabled() && list->aAdd->isVisible())
        {
            const QString listId = FormIdOf(list);
            if (TfrmCard *card = CheckNewCardOf(list, listId))
            {
                if (auto *moneyType = dynamic_cast<TfrmMoneyTypeCard *>(card))
                {
                    EnterRate(moneyType);
                    ExpectAdd(card, FormIdOf(card) + QStringLiteral(" (new)"), QStringLiteral("after \"Ввести курс\""));
                }
                card->ForceClose();
                WindowTest::PumpEvents();
            }
        }
        for (TfrmUnique *f : NewForms(before))
            f->ForceClose();
        WindowTest::PumpEvents();
    }
    EXPECT_GE(NewCards.size(), 15);
    for (const char *wizardId : {"BorrowingWizard", "LendingWizard"})
    {
        SCOPED_TRACE(wizardId);
        TfrmCard *card = FinishWizard(QLatin1String(wizardId));
        if (!card)
            continue;
        WindowTest::GrabToPng(card->SubWindow(), WindowTest::ShotPath(QStringLiteral("%1-from-wizard-household.png").arg(FormIdOf(card))));
        ExpectAdd(card, FormIdOf(card) + QStringLiteral(" (from ") + QLatin1String(wizardId) + QLatin1Char(')'),
                  QStringLiteral("as the wizard hands it over"));
        NewCards << FormIdOf(card) + QStringLiteral(" (from ") + QLatin1String(wizardId) + QLatin1Char(')');
        card->ForceClose();
        WindowTest::PumpEvents();
    }
    for (const QString &f : std::as_const(Findings))
        ADD_FAILURE() << f.toStdString();
    std::cout << "New cards checked: " << NewCards.join(QStringLiteral(", ")).toStdString() << std::endl;
}

// With "Кредиты", "Займы" and the calendar open, a card saved comes back to the window
// it came from (or, when that has gone, to the one that was under it), never to the
// window opened first.
TEST_F(MainWindowSweep, ASavedCardGivesTheFrontBackToTheWindowItCameFrom)
{
    ASSERT_TRUE(window);
    QMap<QString, TfrmUnique *> open;
    for (QAction *a : {static_cast<QAction *>(window->aBorrowings), static_cast<QAction *>(window->aLendings),
                       window->aCalendar})
    {
        ActivateMainWindow();
        a->trigger();
        WindowTest::PumpEvents(50);
        ASSERT_NE(ActiveForm(), nullptr) << a->objectName().toStdString();
        open.insert(FormIdOf(ActiveForm()), ActiveForm());
    }
    ASSERT_EQ(open.keys(), (QStringList{"BorrowingList", "CalendarForm", "LendingList"}));
    auto *lendings = dynamic_cast<TfrmList *>(open.value("LendingList"));
    ASSERT_NE(lendings, nullptr);
    // The card that came forward, saved by its OK button after a change typed into its name.
    const auto saveCard = [&](const QString &cardId, const QString &from, const QString &expected) {
        SCOPED_TRACE(QStringLiteral("%1 from %2").arg(cardId, from).toStdString());
        TfrmUnique *active = ActiveForm();
        auto *card = dynamic_cast<TfrmCard *>(active);
        ASSERT_NE(card, nullptr) << FormIdOf(active).toStdString();
        ASSERT_EQ(FormIdOf(card), cardId);
        if (auto *name = card->findChild<QWidget *>("edName"); name && name->isEnabled())
        {
            name->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(name, Qt::Key_End);
            TypeText(name, QStringLiteral(" 2"));
            QTest::keyClick(name, Qt::Key_Tab);
        }
        QPointer<TfrmCard> alive(card);
        WindowTest::Click(card->btnOK);
        WindowTest::PumpEvents(50);
        ASSERT_TRUE(alive.isNull()) << "the card stays open: " << Boxes.join(" / ").toStdString();
        EXPECT_EQ(FormIdOf(ActiveForm()), expected);
        EXPECT_EQ(Area()->subWindowList(QMdiArea::StackingOrder).last(), ActiveForm()->SubWindow());
    };

    // The card of a row of "Займы".
    BringFormToFront(lendings);
    WindowTest::PumpEvents(20);
    lendings->aEdit->trigger();
    WindowTest::PumpEvents(50);
    saveCard("LendingCard", "LendingList", "LendingList");

    // A new lending through the wizard: the wizard has gone when the card is saved.
    BringFormToFront(lendings);
    WindowTest::PumpEvents(20);
    lendings->findChild<QAction *>("aWizard")->trigger();
    WindowTest::PumpEvents(50);
    auto *wizard = dynamic_cast<TfrmCreditWizard *>(ActiveForm());
    ASSERT_NE(wizard, nullptr);
    wizard->codCredit->Edit();
    wizard->Credit()->SetAttrValue("CreditSum", 350000.0);
    wizard->Credit()->SetAttrValue("Organization", Household.Shop);
    wizard->Credit()->SetAttrValue("Account", Household.Cash);
    wizard->Credit()->SetAttrValue("MoneyType", Household.Rub);
    wizard->Credit()->SetAttrValue("Comm", Household.Move);
    wizard->codCredit->Post();
    wizard->Next();
    wizard->rbKinds[5]->click();
    wizard->Next();
    WindowTest::PumpEvents(50);
    saveCard("LendingCard", "LendingWizard", "LendingList");

    // The plan of a reminder on the calendar: the reminder card stays open and comes back.
    BringFormToFront(open.value("CalendarForm"));
    WindowTest::PumpEvents(20);
    TRemindCalendarObject occurrence;
    occurrence.EventId = Household.ExpensePlanEvent;
    occurrence.DateTime = Date();
    GetCalendarObjectCardManagerRegistry().ShowCard(&occurrence);
    WindowTest::PumpEvents(50);
    TfrmUnique *remind = ActiveForm();
    ASSERT_EQ(FormIdOf(remind), "CalendarRemindCard");
    auto *plan = remind->findChild<QAction *>("aShowPlan");
    ASSERT_NE(plan, nullptr);
    plan->trigger();
    WindowTest::PumpEvents(50);
    saveCard("ExpensePlanCard", "CalendarRemindCard", "CalendarRemindCard");

    // The expense of that reminder: the reminder card closes as it opens it, the calendar comes back.
    auto *execute = remind->findChild<QPushButton *>("btnExecute");
    ASSERT_NE(execute, nullptr);
    PollPaused = true;
    {
        WindowTest::TDialogAnswerer answerer;
        answerer.ThenClick(QStringLiteral("Да"));
        WindowTest::Click(execute);
        WindowTest::PumpEvents(50);
    }
    PollPaused = false;
    saveCard("ExpenseCard", "CalendarRemindCard", "CalendarForm");
    WindowTest::GrabToPng(window, WindowTest::ShotPath("card_saved_front.png"));
}

// Every dialog a card opens, modal or not, has the keyboard in its first field: what a
// person types after the command goes there.
TEST_F(MainWindowSweep, EveryDialogACardOpensHasTheKeyboardInItsFirstField)
{
    ASSERT_TRUE(window);
    // The rates of a money type are entered against the money type chosen as bought.
    const auto chooseBoughtMoneyType = [this](TfrmCard *card) {
        auto *bought = card->findChild<TCoatedObjDataSet *>(QStringLiteral("codLastBuyMoneyType"));
        ASSERT_NE(bought, nullptr);
        bought->Edit();
        bought->FieldByName(QStringLiteral("Value"))
            ->SetValue(Cell(QStringLiteral("SELECT MIN(Id) FROM MoneyType WHERE Id <> ?"), {card->Object()->GetAttrValue("Id")}));
        bought->Post();
    };
    // The list of the card, the command of the card (an action or a button by its objectName, in the
    // frame named when the name alone is not unique), and what a person fills in first for it.
    struct TCardDialog
    {
        const char *ListAction;
        const char *Frame;
        const char *Command;
        std::function<void(TfrmCard *)> Prepare;
    };
    const TCardDialog dialogs[] = {
        {"aUsers", nullptr, "miChangePassword", {}},
        {"aMoneyTypes", "frRates", "aAdd", chooseBoughtMoneyType},
        {"aBorrowings", nullptr, "miPlan", {}},
        {"aBorrowings", nullptr, "aPay", {}},
        {"aBorrowings", nullptr, "btnIncrease", {}},
        {"aLendings", nullptr, "miExecute", {}},
        {"aLendings", nullptr, "miDecommission", {}},
    };
    for (const TCardDialog &d : dialogs)
    {
        const QString where = QStringLiteral("%1 / %2").arg(QLatin1String(d.ListAction), QLatin1String(d.Command));
        auto *listAction = window->findChild<QAction *>(QLatin1String(d.ListAction));
        ASSERT_NE(listAction, nullptr) << where.toStdString();
        ActivateMainWindow();
        listAction->trigger();
        PumpChecking(100);
        auto *list = dynamic_cast<TfrmList *>(ActiveForm());
        ASSERT_NE(list, nullptr) << where.toStdString();
        list->aEdit->trigger();
        PumpChecking(100);
        auto *card = dynamic_cast<TfrmCard *>(ActiveForm());
        ASSERT_NE(card, nullptr) << where.toStdString();
        const QString cardId = FormIdOf(card);
        if (d.Prepare)
            d.Prepare(card);
        PumpChecking(20);
        QObject *scope = d.Frame ? card->findChild<QWidget *>(QLatin1String(d.Frame)) : card;
        ASSERT_NE(scope, nullptr) << where.toStdString();
        const QList<TfrmUnique *> before = GetFormManager().AllInstances();
        const int checked = int(Checked.size());
        if (auto *action = scope->findChild<QAction *>(QLatin1String(d.Command)))
            action->trigger();
        else if (auto *button = scope->findChild<QAbstractButton *>(QLatin1String(d.Command)))
            WindowTest::Click(button);
        else
            FAIL() << where.toStdString() << ": no such command";
        // A modal dialog is checked and closed by the poll while it is shown.
        PumpChecking(700);
        const QList<TfrmUnique *> made = NewForms(before);
        if (made.isEmpty() && int(Checked.size()) == checked)
            Find(cardId, QStringLiteral("%1 opened no dialog").arg(QLatin1String(d.Command)));
        for (TfrmUnique *f : made)
        {
            const QString id = FormIdOf(f) + QStringLiteral(" (from %1)").arg(cardId);
            if (ActiveForm() != f)
                Find(id, QStringLiteral("opened by %1, it is not the active window").arg(QLatin1String(d.Command)));
            CheckFocus(f, id, wkDialog);
            WindowTest::GrabToPng(f->SubWindow(), WindowTest::ShotPath(FormIdOf(f) + QStringLiteral("-from-card.png")));
        }
        for (TfrmUnique *f : GetFormManager().AllInstances())
            f->ForceClose();
        WindowTest::PumpEvents();
    }
    EXPECT_EQ(Checked, QStringList{QStringLiteral("frmChangePasswordDlg")}) << "the modal dialogs seen";
    for (const QString &f : std::as_const(Findings))
        ADD_FAILURE() << f.toStdString();
}

/*
 * Exercises two kinds of dialog: one the form manager opens as a child window of an MDI area, and
 * a plain QDialog-like one that can run modally. Small test dialogs override the hooks the base
 * classes call and record or count the calls, so a test can compare which steps ran and in what
 * order. Clicks and keys are sent as a user would give them, and expected message boxes are
 * answered by a TDialogAnswerer set up beforehand. The list behind Calls() is shared by the MDI
 * dialogs and their handlers and lives as long as the process, so it has to be cleared before a
 * stage that is compared.
 */
#include "UKAppException.h"
#include "UKBalloonHint.h"
#include "UKControlConsumer.h"
#include "UKException.h"
#include "UKGUIUtils.h"
#include "UKGenericDialog.h"
#include "UKGenericMDIDlg.h"
#include "UKKernelImages.h"
#include "UKStorageException.h"
#include "WindowTestSupport.h"

#include "../../Persistence/TestCoatedClasses.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace WindowTest;

namespace {

QStringList &Calls()
{
    // Made on first use and kept between tests, so lines of an earlier test would remain if SetUp
    // did not clear them.
    static QStringList calls;
    return calls;
}

class TfrmTestDlg : public TfrmGenericMDIDlg
{
public:
    explicit TfrmTestDlg(const TFormContext &context)
        : TfrmGenericMDIDlg(context)
    {
        setObjectName("frmTestDlg");
        setWindowTitle("Пробный диалог");
        auto *edit = new QLineEdit(pnlClient);
        edit->setObjectName("edName");
        ClientLayout()->addWidget(new QLabel("Наименование:", pnlClient));
        ClientLayout()->addWidget(edit);
        ClientLayout()->addStretch();
    }
    // True by default so that OK reaches DoOK; with false, OK closes the dialog without running
    // DoOK or the handlers.
    bool Modified = true;
    // When true, Cancel first asks whether to save. The frame's close box does not ask, whatever
    // the value.
    bool Confirm = false;
    bool FailOK = false;
    using TfrmGenericMDIDlg::m_closeOnOK;

protected:
    void DoOK() override
    {
        // Recorded before the throw, so a failed OK still shows as "DoOK" in the list.
        Calls() << "DoOK";
        if (FailOK)
            RaiseGUIError("Сумма не задана");
    }
    void DoCancel() override { Calls() << "DoCancel"; }
    bool IsModified() override { return Modified; }
    bool ConfirmSaveOnClose() override { return Confirm; }
};

// Makes a handler whose four phases add lines such as "BeforeOK A". The inner closures copy the
// name and the phase pointer; the phases are string literals, so the pointers stay valid however
// long the handler is kept.
IDialogActionHandlerPtr NamedHandler(const QString &name)
{
    auto call = [name](const char *phase) {
        return [name, phase](TfrmGenericMDIDlg *) { Calls() << QString(phase) + " " + name; };
    };
    return std::make_shared<TEventDialogActionHandler>(call("BeforeOK"), call("AfterOK"), call("BeforeCancel"),
                                                       call("AfterCancel"));
}

class UKGenericDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Calls().clear();
        m_window.setObjectName("frmMain");
        m_window.setWindowTitle("Velmora");
        m_area = new QMdiArea(&m_window);
        m_area->setObjectName("mdiArea");
        m_window.setCentralWidget(m_area);
        m_window.resize(800, 560);
        m_window.show();
        m_manager.SetMdiArea(m_area);
        TRegInfo reg;
        reg.Id = "TestDlg";
        reg.FormClass = FormClassOf<TfrmTestDlg>();
        reg.Register(m_manager);
    }
    void TearDown() override
    {
        // Forced, so a dialog left open with Confirm set cannot hold up the end of the test with
        // its question.
        for (TfrmUnique *f : m_manager.AllInstances())
            f->ForceClose();
        // Lets the dialogs be destroyed while the manager and the window still live; both are
        // members and go after TearDown.
        PumpEvents();
    }
    // The dialog deletes itself when it closes, so callers must not delete the result, and the
    // pointer dangles once the close has been pumped through. Tests that look afterwards keep a
    // QPointer.
    TfrmTestDlg *OpenDlg()
    {
        TfrmTestDlg *dlg = nullptr;
        m_manager.OpenForm("TestDlg", QString(), nullptr, dlg);
        return dlg;
    }

    QMainWindow m_window;
    QMdiArea *m_area = nullptr;
    TFormManager m_manager;
};

} // namespace

TEST_F(UKGenericDialogsTest, TheDialogHasItsButtonsKeysAndPlace)
{
    TfrmTestDlg *dlg = OpenDlg();
    ASSERT_NE(dlg, nullptr);
    // The controls are looked up by object name, so renaming one in the dialog makes this loop
    // fail.
    for (const char *name : {"pnlButtons", "bvButtons", "pnlOKCancel", "btnOK", "btnCancel", "alButtons"})
        EXPECT_NE(FindWidget<QObject>(dlg, name), nullptr) << name;
    EXPECT_EQ(dlg->btnOK->text(), "OK");
    EXPECT_EQ(dlg->btnCancel->text(), "Отмена");
    EXPECT_EQ(dlg->aOK->objectName(), "aOK");
    // contains() leaves room for further shortcuts beside Return.
    EXPECT_TRUE(dlg->aOK->shortcuts().contains(QKeySequence(Qt::Key_Return)));
    EXPECT_EQ(dlg->aCancel->shortcut(), QKeySequence(Qt::Key_Escape));
    // Centred in the multiple-document area.
    const QRect client = m_area->viewport()->rect();
    const QRect sub = dlg->SubWindow()->geometry();
    // QRect::center() rounds to whole pixels, so an odd extent inside an even one can be off by
    // one.
    EXPECT_LE(std::abs(sub.center().x() - client.center().x()), 1);
    EXPECT_LE(std::abs(sub.center().y() - client.center().y()), 1);

    QTemporaryDir dir;
    PumpEvents(50);
    EXPECT_TRUE(GrabToPng(&m_window, ShotPath("MdiFrameWithDialog.png", dir.path())));
    EXPECT_GT(DistinctColours(m_window.grab().toImage()), 4);
}

TEST_F(UKGenericDialogsTest, EnterRunsOKAndEscapeCancel)
{
    TfrmTestDlg *dlg = OpenDlg();
    QPointer<TfrmTestDlg> p = dlg;
    auto *edit = FindWidget<QLineEdit>(dlg, "edName");
    // Action shortcuts fire in the active window, so the window is activated and the focus settled
    // before a key is sent.
    m_window.activateWindow();
    edit->setFocus();
    PumpEvents();
    QTest::keyClick(edit, Qt::Key_Return);
    PumpEvents();
    // The close that follows a successful OK does not pass through the cancel path, so no
    // "DoCancel" appears.
    EXPECT_EQ(Calls(), QStringList({"DoOK"}));
    EXPECT_TRUE(p.isNull());

    dlg = OpenDlg();
    // The first dialog is gone by now; the QPointer is moved to the new one.
    p = dlg;
    FindWidget<QLineEdit>(dlg, "edName")->setFocus();
    PumpEvents();
    Calls().clear();
    QTest::keyClick(FindWidget<QLineEdit>(dlg, "edName"), Qt::Key_Escape);
    PumpEvents();
    EXPECT_EQ(Calls(), QStringList({"DoCancel"}));
    EXPECT_TRUE(p.isNull());
}

TEST_F(UKGenericDialogsTest, HandlersRunLastAddedFirstAndInactiveOnesAreSkipped)
{
    TfrmTestDlg *dlg = OpenDlg();
    // With closing switched off, one dialog can take several clicks.
    dlg->SetCloseOnAction(false);
    IDialogActionHandlerPtr a = NamedHandler("A"), b = NamedHandler("B"), c = NamedHandler("C");
    dlg->AddActionHandler(a);
    dlg->AddActionHandler(b);
    dlg->AddActionHandler(c);
    Click(dlg->btnOK);
    // Both phases go from the last added handler to the first. The After phase is not the mirror
    // image of the Before phase: C comes first in both.
    EXPECT_EQ(Calls(), QStringList({"BeforeOK C", "BeforeOK B", "BeforeOK A", "DoOK", "AfterOK C", "AfterOK B",
                                    "AfterOK A"}));
    // Close-on-OK off: still open.
    EXPECT_TRUE(dlg->isVisible());

    // An inactive handler stays registered but is passed over in all four phases, for OK as well
    // as Cancel.
    b->SetActive(false);
    Calls().clear();
    Click(dlg->btnOK);
    Click(dlg->btnCancel);
    EXPECT_EQ(Calls(), QStringList({"BeforeOK C", "BeforeOK A", "DoOK", "AfterOK C", "AfterOK A", "BeforeCancel C",
                                    "BeforeCancel A", "DoCancel", "AfterCancel C", "AfterCancel A"}));
    EXPECT_TRUE(dlg->isVisible());

    // c is removed and b is still inactive, which leaves A alone.
    dlg->RemoveActionHandler(c);
    Calls().clear();
    // Runs the same sequence as a click on the OK button.
    dlg->PerformOK();
    EXPECT_EQ(Calls(), QStringList({"BeforeOK A", "DoOK", "AfterOK A"}));
}

TEST_F(UKGenericDialogsTest, AFailingStepStopsOKAndTheDialogStaysOpen)
{
    QStringList handled;
    // Captures the local handled by reference, so the previous handler has to be back before this
    // function returns; the last statement does that.
    auto previous = SetApplicationExceptionHandler(
        [&](TObject *, std::exception_ptr e) { handled << GetExceptionMessage(e); });
    TfrmTestDlg *dlg = OpenDlg();
    dlg->AddActionHandler(NamedHandler("A"));
    dlg->FailOK = true;
    Click(dlg->btnOK);
    // "AfterOK A" is missing: the exception from DoOK ends the sequence, and the dialog is not
    // closed.
    EXPECT_EQ(Calls(), QStringList({"BeforeOK A", "DoOK"}));
    EXPECT_EQ(handled, QStringList({"Сумма не задана"}));
    EXPECT_TRUE(dlg->isVisible());

    // AfterCancel errors are shown one by one and the cancel goes on.
    auto failing = std::make_shared<TEventDialogActionHandler>(nullptr, nullptr, nullptr,
                                                               [](TfrmGenericMDIDlg *) { RaiseGUIError("первый"); });
    dlg->AddActionHandler(failing);
    auto failing2 = std::make_shared<TEventDialogActionHandler>(nullptr, nullptr, nullptr,
                                                                [](TfrmGenericMDIDlg *) { RaiseGUIError("второй"); });
    dlg->AddActionHandler(failing2);
    Calls().clear();
    handled.clear();
    QPointer<TfrmTestDlg> p = dlg;
    Click(dlg->btnCancel);
    PumpEvents();
    // failing2 was added last and therefore runs first. Its error stops neither failing nor A,
    // whose AfterCancel line still appears, and the dialog closes in the end.
    EXPECT_EQ(handled, QStringList({"второй", "первый"}));
    EXPECT_EQ(Calls(), QStringList({"BeforeCancel A", "DoCancel", "AfterCancel A"}));
    EXPECT_TRUE(p.isNull());
    SetApplicationExceptionHandler(previous);
}

TEST_F(UKGenericDialogsTest, AnUnmodifiedDialogClosesOnOKWithoutDoOK)
{
    TfrmTestDlg *dlg = OpenDlg();
    dlg->AddActionHandler(NamedHandler("A"));
    dlg->Modified = false;
    QPointer<TfrmTestDlg> p = dlg;
    Click(dlg->btnOK);
    PumpEvents();
    // The handler is not called either: without changes the whole OK sequence is skipped, not just
    // DoOK.
    EXPECT_TRUE(Calls().isEmpty());
    EXPECT_TRUE(p.isNull());
}

TEST_F(UKGenericDialogsTest, TheSaveQuestionsThreeAnswers)
{
    struct Case
    {
        const char *name;
        const char *answer;
        // What Calls() must hold after the answer: saying yes runs the OK path, saying no the
        // cancel path, and "Отмена" neither.
        QStringList calls;
        bool closed;
    };
    const Case cases[] = {
        {"Yes saves", "Да", {"DoOK"}, true},
        {"No cancels", "Нет", {"DoCancel"}, true},
        {"Cancel stays", "Отмена", {}, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        Calls().clear();
        TfrmTestDlg *dlg = OpenDlg();
        dlg->Confirm = true;
        QPointer<TfrmTestDlg> p = dlg;
        TDialogAnswerer answerer;
        answerer.Then([&](QWidget *box) {
            auto *mb = qobject_cast<QMessageBox *>(box);
            ASSERT_NE(mb, nullptr);
            EXPECT_EQ(mb->icon(), QMessageBox::Question);
            EXPECT_EQ(mb->defaultButton()->text(), "Да");
            Click(FindButton(box, c.answer));
        });
        // The question is asked and answered inside this click, so the answerer has to be in place
        // before it.
        Click(dlg->btnCancel);
        PumpEvents();
        EXPECT_EQ(answerer.SeenTexts(), QStringList({"Сохранить изменения?"}));
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(p.isNull(), c.closed);
        // Still there after "Отмена", where the dialog stayed open; in the other cases p is null
        // by now.
        if (p)
            p->ForceClose();
        PumpEvents();
    }
}

TEST_F(UKGenericDialogsTest, TheCloseBoxGoesThroughTheCloseHookOnly)
{
    TfrmTestDlg *dlg = OpenDlg();
    // Would make Cancel ask. No answerer is set up, so the close has to go through without a
    // question.
    dlg->Confirm = true;
    QPointer<TfrmTestDlg> p = dlg;
    EXPECT_TRUE(dlg->SubWindow()->close());
    PumpEvents();
    // The frame's close box runs neither DoOK nor DoCancel.
    EXPECT_TRUE(Calls().isEmpty());
    EXPECT_TRUE(p.isNull());
}

TEST_F(UKGenericDialogsTest, ControlConsumerAsksTheUserForTheObject)
{
    TfrmTestDlg *dlg = OpenDlg();
    TControlConsumer consumer(dlg);
    CoatedTest::TItem item;
    item.SetSpecialConsumer(&consumer);
    TDialogAnswerer answerer;
    // The answers are used up in this order, one for each box that appears.
    answerer.ThenClick("Нет").ThenClick("Отмена").ThenClick("OK");
    TVariant result;
    // The number chooses the request: 2 asks yes or no, 3 asks yes, no or cancel, and 1 shows a
    // message and returns nothing.
    item.CallSpecialConsumer(2, {TVariant("Продолжить?")}, result);
    EXPECT_FALSE(result.AsBoolean());
    item.CallSpecialConsumer(3, {TVariant("Сохранить?")}, result);
    EXPECT_EQ(result.AsInteger(), 0);
    // Emptied first, since the 0 of the previous call would otherwise hide whether this call sets
    // a result.
    result = TVariant();
    item.CallSpecialConsumer(1, {TVariant("Сделано")}, result);
    EXPECT_TRUE(result.IsEmpty());
    // Request 0 raises no box, so three texts are expected for four calls. edName has no DataField
    // property, so no editor here is bound to "Name".
    item.CallSpecialConsumer(0, {TVariant("Name")}, result);
    EXPECT_EQ(answerer.SeenTexts(), QStringList({"Продолжить?", "Сохранить?", "Сделано"}));
}

// ---- The plain dialog ----

namespace {

class UKGenericDialogsTestTTestSource : public QObject, public ICoatedObjectSource
{
public:
    TCoatedObject *Shown = nullptr;
    TCoatedObject *ShownCoatedObject() const override { return Shown; }
};

class TfrmTestPlainDialog : public TfrmGenericDialog
{
public:
    // Nests one tab widget in another and puts the only bound editor on the second page of the
    // inner one. It is hidden when the dialog opens, and both tab widgets have to turn to reach
    // it.
    TfrmTestPlainDialog()
    {
        setObjectName("frmTestPlainDialog");
        setWindowTitle("Параметры");
        Source.Shown = &Object;
        pcMain = new QTabWidget(pnlClient);
        pcMain->setObjectName("pcMain");
        ClientLayout()->addWidget(pcMain);
        auto *general = new QWidget;
        general->setObjectName("tsGeneral");
        (new QVBoxLayout(general))->addWidget(new QLabel("Общие параметры", general));
        pcMain->addTab(general, "Общие");
        auto *more = new QWidget;
        more->setObjectName("tsMore");
        pcMain->addTab(more, "Дополнительно");
        pcInner = new QTabWidget(more);
        pcInner->setObjectName("pcInner");
        (new QVBoxLayout(more))->addWidget(pcInner);
        pcInner->addTab(new QLabel("Пусто"), "Первая");
        auto *notes = new QWidget;
        notes->setObjectName("tsNotes");
        pcInner->addTab(notes, "Примечания");
        edCaption = new QLineEdit(notes);
        edCaption->setObjectName("edCaption");
        // These two properties tie the editor to the field "Caption" of the object that Source
        // shows; the search for a required field's editor goes by them.
        edCaption->setProperty("DataField", "Caption");
        edCaption->setProperty("DataSource", QVariant::fromValue<QObject *>(&Source));
        auto *l = new QVBoxLayout(notes);
        l->addWidget(new QLabel("Заголовок:", notes));
        l->addWidget(edCaption);
        l->addStretch();
        resize(420, 260);
    }
    CoatedTest::TItem Object;
    UKGenericDialogsTestTTestSource Source;
    QTabWidget *pcMain;
    QTabWidget *pcInner;
    QLineEdit *edCaption;
    // DoOK complains about this field until the string is emptied.
    QString MissingField = "Caption";
    int OKs = 0;

protected:
    // Counts the call before it may throw. The field is reported in upper case, "CAPTION", while
    // the editor is bound to "Caption", so finding it takes a comparison that ignores case.
    void DoOK() override
    {
        ++OKs;
        if (!MissingField.isEmpty())
            throw EFieldRequired("TESTITEM", &Object, MissingField.toUpper());
    }
};

} // namespace

TEST(UKGenericDialogTest, ARequiredFieldOnAHiddenInnerTabGetsTheBalloonNotABox)
{
    std::unique_ptr<TfrmTestPlainDialog> dlg(CreateForm<TfrmTestPlainDialog>());
    // Shown without modality, so that the answerer sees only the boxes it may raise.
    dlg->setModal(false);
    dlg->show();
    ASSERT_TRUE(WaitUntil([&] { return dlg->isVisible(); }));
    EXPECT_EQ(dlg->pcMain->currentIndex(), 0);
    auto noBoxes = std::make_unique<TDialogAnswerer>(); // any message box fails the test
    Click(dlg->btnOk);
    PumpEvents();
    EXPECT_EQ(dlg->OKs, 1);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), 0);
    // The outer widget turned to its second page and the inner one to its own second page, so the
    // editor can be seen and take the keyboard.
    EXPECT_EQ(dlg->pcMain->currentWidget()->objectName(), "tsMore");
    EXPECT_EQ(dlg->pcInner->currentWidget()->objectName(), "tsNotes");
    EXPECT_EQ(QApplication::focusWidget(), dlg->edCaption);
    ASSERT_TRUE(dlg->bhError->isVisible());
    EXPECT_EQ(dlg->bhError->lblHeader->text(), "Невозможно сохранить изменения");
    EXPECT_EQ(dlg->bhError->lblText->text(), "Требуется указать значение поля");
    EXPECT_TRUE(noBoxes->SeenTexts().isEmpty());
    // Ended here, because the next part expects a message box and sets up its own answerer for it.
    noBoxes.reset();

    QTemporaryDir dir;
    EXPECT_TRUE(GrabToPng(dlg.get(), ShotPath("GenericDialogRequiredField.png", dir.path())));
    EXPECT_TRUE(GrabToPng(dlg->bhError, ShotPath("BalloonHint.png", dir.path())));
    EXPECT_GT(DistinctColours(dlg->bhError->grab().toImage()), 4);

    // The next key takes the balloon away.
    QTest::keyClick(dlg->edCaption, Qt::Key_A);
    EXPECT_FALSE(dlg->bhError->isVisible());

    // A field no editor shows: the error itself goes on to the user.
    dlg->MissingField = "Other";
    TDialogAnswerer answerer;
    answerer.ThenClick("OK");
    Click(dlg->btnOk);
    PumpEvents(30);
    EXPECT_EQ(answerer.SeenTexts().join(" | ").toStdString(),
              "Не удалось сохранить объект класса \"TESTITEM\": требуется ввести значение поля \"OTHER\"");
    EXPECT_TRUE(dlg->isVisible());

    // With nothing missing DoOK returns normally, and the dialog closes as accepted.
    dlg->MissingField.clear();
    Click(dlg->btnOk);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), int(QDialog::Accepted));
}

TEST(UKGenericDialogTest, BalloonHintGoesAwayByItself)
{
    std::unique_ptr<TfrmTestPlainDialog> dlg(CreateForm<TfrmTestPlainDialog>());
    dlg->show();
    // The 50 keeps the hint up for a short time; the wait below allows far longer, so a slow
    // machine does not fail the test.
    dlg->bhError->ActivateHint(dlg->edCaption, "Требуется указать значение поля", 50);
    EXPECT_TRUE(dlg->bhError->isVisible());
    EXPECT_TRUE(WaitUntil([&] { return !dlg->bhError->isVisible(); }, 2000));
}

TEST(UKGenericDialogTest, EscapeAndCancelRejectThroughDoCancel)
{
    std::unique_ptr<TfrmTestPlainDialog> dlg(CreateForm<TfrmTestPlainDialog>());
    dlg->show();
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), int(QDialog::Rejected));
    // Escape closed the dialog without reaching DoOK, whose required field would have kept it
    // open.
    EXPECT_EQ(dlg->OKs, 0);
}

// Dialogs wear the dialog image, not the toolkit's; a dialog opens with the keyboard in its first field.
TEST_F(UKGenericDialogsTest, DialogsOpenWithTheirImageAndTheKeyboardInTheFirstField)
{
    // The icons are compared as rendered 16 by 16 images, since QIcon has no comparison by
    // content.
    const QImage expected = GetKernelImages().siDialog->GetIcon().pixmap(16, 16).toImage();
    // An empty expected image would equal that of a window without an icon, and the loop would
    // prove nothing.
    ASSERT_FALSE(expected.isNull());
    TfrmTestDlg *dlg = OpenDlg();
    ASSERT_NE(dlg, nullptr);
    TfrmGenericDialog modal;
    const QList<QPair<const char *, QWidget *>> windows{{"child window", dlg->SubWindow()}, {"modal dialog", &modal}};
    for (const auto &[name, window] : windows)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(window->windowIcon().pixmap(16, 16).toImage(), expected);
    }
    // The focus arrives through the event loop after the window is activated, so it is waited for,
    // up to the limit of 1000.
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() && dlg->isAncestorOf(QApplication::focusWidget()); },
                          1000));
    QWidget *focused = QApplication::focusWidget();
    // Without a focused widget the name is empty, so the test fails here instead of dereferencing
    // null.
    EXPECT_EQ(focused ? focused->objectName() : QString(), "edName");
}

namespace {
// A modal dialog of three fields made after its buttons, as a password dialog is.
class TfrmTestFieldsDialog : public TfrmGenericDialog
{
public:
    // The base constructor has already made the buttons, so the fields come after them in Qt's
    // creation-based tab order. edOldPassword is the first field, but not the first control.
    explicit TfrmTestFieldsDialog(bool placeKeyboard)
    {
        setObjectName("frmTestFieldsDialog");
        setWindowTitle("Смена пароля");
        for (const char *name : {"edOldPassword", "edNewPassword", "edConfirmation"})
        {
            auto *edit = new QLineEdit(pnlClient);
            edit->setObjectName(name);
            ClientLayout()->addWidget(edit);
        }
        // A dialog that puts the keyboard somewhere itself keeps that place.
        if (placeKeyboard)
            findChild<QLineEdit *>("edNewPassword")->setFocus();
    }
};
} // namespace

// What a person types into a modal dialog as it opens goes into its first field, not to
// its OK button that was made first; a place the dialog chose itself stays.
TEST(UKGenericDialogTest, AModalDialogOpensWithTheKeyboardInItsFirstField)
{
    for (const bool placed : {false, true})
    {
        SCOPED_TRACE(placed ? "placed by the dialog" : "not placed");
        TfrmTestFieldsDialog dlg(placed);
        QString focused;
        TDialogAnswerer answers;
        // Runs while exec() blocks below. The name is kept in a local because dlg closes before it
        // can be compared.
        answers.Then([&](QWidget *shown) {
            WaitUntil([&] { return QApplication::focusWidget() && shown->isAncestorOf(QApplication::focusWidget()); }, 1000);
            focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            // Ends exec(); without it the test would not return.
            static_cast<QDialog *>(shown)->reject();
        });
        dlg.exec();
        EXPECT_TRUE(answers.AllAnswered());
        // Where the constructor placed the keyboard, opening must leave it in edNewPassword;
        // otherwise it goes to edOldPassword.
        EXPECT_EQ(focused, placed ? "edNewPassword" : "edOldPassword");
    }
}

// A desktop cuts a title wider than its window: a dialog opens wide enough for its title,
// its picture and the three buttons of its frame.
TEST(UKGenericDialogTest, ADialogOpensAsWideAsItsTitle)
{
    std::unique_ptr<TfrmTestPlainDialog> dlg(CreateForm<TfrmTestPlainDialog>());
    dlg->setWindowTitle("Выберите период для построения отчета по доходам и расходам");
    dlg->show();
    PumpEvents();
    // Bold text is usually wider than regular text, so this asks for more room than the dialog's
    // own font would need.
    QFont bold = dlg->font();
    bold.setBold(true);
    // The constructor asked for a width of 420. If the measured title and the 110 beside it come
    // to more than that, showing the dialog has to widen it.
    EXPECT_GE(dlg->width(), QFontMetrics(bold).horizontalAdvance(dlg->windowTitle()) + 110);
}

/*
 * Drives data-bound editor widgets with synthetic keys, mouse clicks and focus changes and checks
 * what reaches the object behind them. The fixture chains object, dataset, data source and editor:
 * typing puts the dataset into edit state, Enter or losing the focus writes the attribute, and a
 * refused value turns into a message that the fixture collects. Editors have to be bound and the
 * window active before keys are sent, because writing on leaving depends on real focus changes.
 * Tables of cases run against one editor, so a case that ends in a refusal has to be undone with
 * Escape before the next begins. Two tests work without the fixture: one for plain step
 * arithmetic, one for the real message box.
 */
#include "EditorTestClasses.h"
#include "EditorTestSupport.h"
#include "RaisedMessage.h"
#include "UDBDateEdit.h"
#include "UDBEditors.h"
#include "UDBMemo.h"
#include "UKKernelImages.h"
#include "UKSysUtils.h"
#include "WindowTestSupport.h"
#include "UKGUIUtils.h"

#include <QTabWidget>
#include <limits>

#include <QClipboard>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QInputMethodEvent>
#include <QTextCursor>

using namespace EditorTest;
using namespace WindowTest;

namespace {

// A card: one object behind a data source, editors in a form layout.
class Card : public ::testing::Test
{
protected:
    // The object is given to the dataset before Open, and the source is wired before any editor
    // exists, so an editor added later binds to live data. Everything created here has the form as
    // its parent and dies with it.
    void SetUp() override
    {
        form = std::make_unique<QWidget>();
        form->setObjectName("frmTestCard");
        layout = new QFormLayout(form.get());
        ds = new TCoatedObjDataSet(form.get());
        ds->setObjectName("codCard");
        ds->SetObject(&thing);
        src = new TDataSource(form.get());
        src->setObjectName("dsCardData");
        src->SetDataSet(ds);
        ds->Open();
        other = new QLineEdit(form.get());
        other->setObjectName("edOther");
    }
    // Destroys the form while the message collector still exists. Left to the member destructors,
    // the collector would go first, since it is declared last.
    void TearDown() override { form.reset(); }

    // Creates an editor of type E, binds it and gives it a form row. The source is set before the
    // field name. The caption is read as UTF-8; without one the field name itself becomes the
    // label.
    template <class E>
    E *Add(const char *name, const char *field, const char *caption = nullptr)
    {
        auto *e = new E(form.get());
        e->setObjectName(name);
        e->SetDataSource(src);
        e->SetDataField(field);
        layout->addRow(caption ? QString::fromUtf8(caption) : QString::fromLatin1(field), e);
        return e;
    }
    // Adds the spare line edit as the last row, so call it after the editors are added. Without an
    // active window no widget can hold the keyboard focus, hence the wait.
    void Show()
    {
        layout->addRow("", other);
        form->show();
        QApplication::setActiveWindow(form.get());
        WaitUntil([&] { return form->isActiveWindow(); });
    }
    // Waits until the focus has really arrived, since keys sent earlier could find the editor not
    // yet ready for input.
    void FocusOn(QWidget *w)
    {
        w->setFocus(Qt::OtherFocusReason);
        WaitUntil([&] { return w->hasFocus(); });
    }
    // Leaves the editor for another control, as Tab would.
    void Leave()
    {
        // Unlike FocusOn this does not wait for the target to get the focus: after a refused value
        // the editor takes it back, and such a wait would run out. The events pumped next let that
        // return of the focus happen.
        other->setFocus(Qt::TabFocusReason);
        PumpEvents(20);
    }
    void TypeInto(QWidget *w, const QString &text)
    {
        FocusOn(w);
        TypeText(w, text);
    }

    // The dataset is handed the address of this object, so it has to outlive the form. That is why
    // it is declared first.
    TThing thing;
    std::unique_ptr<QWidget> form;
    // This and the next three pointers do not own anything: the form does, and they dangle once
    // TearDown has run.
    QFormLayout *layout = nullptr;
    TCoatedObjDataSet *ds = nullptr;
    TDataSource *src = nullptr;
    QLineEdit *other = nullptr;
    // Collects the messages that would otherwise reach the user. It keeps growing through a test,
    // so a loop over cases clears it before each one.
    TCaughtExceptions caught;
};

} // namespace

TEST_F(Card, TypingAndEnterWriteTheAttribute)
{
    auto *ed = Add<TDBEditor>("edName", "Name");
    Show();
    // Both bindings can also be read by name through Qt's property system, where the source
    // arrives as a plain QObject pointer and needs the cast.
    EXPECT_EQ(ed->property("DataField").toString(), "Name");
    EXPECT_EQ(qobject_cast<TDataSource *>(ed->property("DataSource").value<QObject *>()), src);
    TypeInto(ed, "Хлеб");
    EXPECT_TRUE(ed->Modified());
    EXPECT_EQ(ds->State(), TDataSetState::dsEdit) << "typing puts the dataset in edit state";
    // The typed text still lives in the editor alone: the dataset is in edit state, but the
    // attribute changes only with the Enter that follows.
    EXPECT_TRUE(thing.Name.isEmpty());
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_EQ(thing.Name, "Хлеб");
    EXPECT_FALSE(ed->Modified());
    // Leaving writes too, and the post of the dataset commits the edit level.
    TypeText(ed, "Сыр");
    Leave();
    // The second word replaced the first one instead of being appended, so after Enter the next
    // typing starts a fresh value.
    EXPECT_EQ(thing.Name, "Сыр");
    ds->Post();
    EXPECT_EQ(thing.EditLevelCount(), 0);
    EXPECT_TRUE(caught.Messages.isEmpty());
}

// A value wider than its field shows its start while the field is not being edited.
TEST_F(Card, ANarrowEditorShowsTheStartOfItsText)
{
    thing.SetAttrValue("Name", "Шоколадка");
    auto *ed = Add<TDBEditor>("edName", "Name");
    // Thirty pixels cannot hold the nine letters, so what is visible depends on the caret: a line
    // edit scrolls to keep it in view.
    ed->setFixedWidth(30);
    Show();
    EXPECT_EQ(ed->text(), "Шоколадка");
    EXPECT_EQ(ed->cursorPosition(), 0);
    TypeInto(ed, "Мармелад");
    Leave();
    EXPECT_EQ(thing.Name, "Мармелад");
    // Typing left the caret behind the eighth letter. Leaving has to bring it back to 0, or the
    // field would show the end of the word.
    EXPECT_EQ(ed->cursorPosition(), 0);
}

TEST_F(Card, KernelMessagesKeepTheFocusInTheEditor)
{
    auto *count = Add<TDBEditorNumeric>("edCount", "Count");
    auto *name = Add<TDBEditor>("edName", "Name");
    Show();
    struct TCase
    {
        QWidget *Editor;
        const char *Typed;
    };
    // One value breaks a numeric limit and the other a length limit: the text has 19 characters
    // where the attribute takes 10. Both must take the same way through message and returned
    // focus.
    const TCase cases[] = {{count, "500"}, {name, "слишком длинное имя"}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Typed);
        caught.Messages.clear();
        FocusOn(c.Editor);
        TypeText(c.Editor, QString::fromUtf8(c.Typed));
        Leave();
        // Message and focus may come only after Leave has returned, so both are waited for, up to
        // two seconds. The assertion also guards the access to the first message below.
        ASSERT_TRUE(WaitUntil([&] { return !caught.Messages.isEmpty(); }, 2000));
        EXPECT_FALSE(caught.Messages[0].isEmpty());
        EXPECT_TRUE(WaitUntil([&] { return c.Editor->hasFocus(); }, 2000)) << "the editor takes the focus back";
        EXPECT_EQ(static_cast<QLineEdit *>(c.Editor)->text(), QString::fromUtf8(c.Typed)) << "the typing stays";
        // Drops the refused text. Otherwise moving on to the next editor would try to write it
        // again and raise a second message.
        QTest::keyClick(c.Editor, Qt::Key_Escape);
    }
    EXPECT_EQ(thing.Count, 0);
    EXPECT_TRUE(thing.Name.isEmpty());
    // Enter shows the message too and stays.
    caught.Messages.clear();
    FocusOn(count);
    TypeText(count, "101");
    QTest::keyClick(count, Qt::Key_Return);
    EXPECT_EQ(caught.Messages.size(), 1);
    EXPECT_TRUE(count->hasFocus());
}

TEST_F(Card, NumericEditorShowsTheRoundedValue)
{
    auto *rate = Add<TDBEditorNumeric>("edRate", "Rate");
    Show();
    TypeInto(rate, "1,234");
    QTest::keyClick(rate, Qt::Key_Return);
    // The value is rounded on its way into the object, not just for display: 1,234 is stored as
    // 1.23. The decimal sign typed and shown is a comma.
    EXPECT_DOUBLE_EQ(thing.Rate, 1.23);
    EXPECT_EQ(rate->text(), "1,23");
    Leave();
    EXPECT_EQ(rate->text(), "1,23");
    // The mask strips the vertical bits that the alignment value also carries. The side depends on
    // the focus, so it is checked once after leaving and once after coming back.
    EXPECT_EQ(rate->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight) << "numbers show right-aligned";
    FocusOn(rate);
    EXPECT_EQ(rate->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft) << "and are typed left-aligned";
    // Letters never reach a number field.
    TypeText(rate, "x");
    EXPECT_EQ(rate->text(), "1,23");
}

TEST_F(Card, EscapeUndoesTypingThenLeavesTheKeyToTheDialog)
{
    thing.SetAttrValue("Name", "old");
    // A separate dialog is needed because closing on Escape is QDialog behaviour, which the
    // fixture's plain form does not have. It lives on the stack, so its editor is gone before
    // TearDown deletes the source it is bound to.
    QDialog dlg;
    auto *lay = new QVBoxLayout(&dlg);
    auto *ed = new TDBEditor(&dlg);
    ed->SetDataSource(src);
    ed->SetDataField("Name");
    lay->addWidget(ed);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    WaitUntil([&] { return dlg.isActiveWindow(); });
    FocusOn(ed);
    TypeText(ed, "new");
    // With unsaved typing the editor consumes the key and goes back to the field's value. Only an
    // unmodified editor lets Escape through to the dialog, as the second press shows.
    QTest::keyClick(ed, Qt::Key_Escape);
    EXPECT_EQ(ed->text(), "old");
    EXPECT_FALSE(ed->Modified());
    EXPECT_TRUE(dlg.isVisible()) << "the first Escape undoes the typing only";
    QTest::keyClick(ed, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible()) << "the second one closes the dialog";
    EXPECT_EQ(thing.Name, "old");
}

TEST_F(Card, PasteKeepsTheFirstLine)
{
    auto *ed = Add<TDBEditor>("edNote", "Note");
    Show();
    FocusOn(ed);
    QApplication::clipboard()->setText("первая\r\nвторая");
    ed->selectAll();
    ed->paste();
    // The text is cut at the line break and not joined, so the second line is lost on purpose and
    // cannot end up in the attribute.
    EXPECT_EQ(ed->text(), "первая");
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_EQ(thing.Note, "первая");
}

TEST_F(Card, BlankMaskPostsNull)
{
    auto *text = Add<TDBEditorText>("edCode", "Note");
    // With a mask the text keeps its literal characters even when every digit is gone, so an
    // emptied field is not an empty string. The editor has to recognise the blank mask, or the
    // leftover dash would be stored as a value.
    text->EditMask = "!99-99;1;_";
    auto *clock = Add<TDBEditorTime>("edClock", "Clock");
    thing.SetAttrValue("Note", "12-34");
    thing.SetAttrValue("Clock", EncodeTime(9, 30, 0, 0));
    Show();
    for (QLineEdit *e : {static_cast<QLineEdit *>(text), static_cast<QLineEdit *>(clock)}) {
        SCOPED_TRACE(e->objectName().toStdString());
        FocusOn(e);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        // Deleting counts as an edit like any other. Without the modified flag, leaving would
        // write nothing and the old values would survive.
        EXPECT_TRUE(static_cast<TDBEditor *>(e)->Modified());
        Leave();
    }
    EXPECT_TRUE(thing.IsAttrNull("Note"));
    EXPECT_TRUE(thing.IsAttrNull("Clock"));
    EXPECT_TRUE(caught.Messages.isEmpty());
    // The converter drops the leading exclamation mark and the middle part and keeps the blank
    // character. The cases below also turn a slash into a dot, L into A and 0 into 9: in Qt's
    // masks A is a required letter and 9 a required digit, while 0 would make the digit optional.
    EXPECT_EQ(TDBEditor::ToQtInputMask("!99:99;1;_"), "99:99;_");
    EXPECT_EQ(TDBEditor::ToQtInputMask("!99/99/9999;1; "), "99.99.9999; ");
    EXPECT_EQ(TDBEditor::ToQtInputMask(">LL-0;0;*"), ">AA-9;*");
}

TEST_F(Card, ReadOnlyDataSetMakesEditorsReadOnlyAndNeverPosts)
{
    thing.SetAttrValue("Name", "fixed");
    auto *ed = Add<TDBEditor>("edName", "Name");
    auto *code = Add<TDBEditor>("edCode", "Code");
    ds->SetReadOnly(true);
    Show();
    // The read-only state the widget works with is combined from several places: here the dataset
    // sets it, for the second editor the attribute does. The editor's own flag remains separate,
    // so it is not lost when the dataset becomes writable again.
    EXPECT_TRUE(ed->isReadOnly());
    EXPECT_FALSE(ed->ReadOnly()) << "the editor's own flag stays off";
    EXPECT_TRUE(code->isReadOnly()) << "a read-only attribute";
    FocusOn(ed);
    TypeText(ed, "x");
    Leave();
    EXPECT_EQ(thing.Name, "fixed");
    // The refused key must not even start an edit. Had the dataset left browse state, a later post
    // would have something to do.
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
    ds->SetReadOnly(false);
    // Lifting the lock reaches the editor by itself, without a refresh or a rebind.
    EXPECT_FALSE(ed->isReadOnly());
}

TEST_F(Card, MemoKeepsItsLinesAndWritesOnLeavingAndOnPost)
{
    thing.SetAttrValue("Name", "one");
    // Bound to Name because that attribute has the 10 character limit needed below. "one", a line
    // break and "two" make 7 characters and fit.
    auto *memo = Add<TDBMemo>("edRemarks", "Name");
    Show();
    EXPECT_EQ(memo->toPlainText(), "one");
    FocusOn(memo);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return);
    TypeText(memo, "two");
    EXPECT_TRUE(memo->hasFocus()) << "Enter makes a new line, it does not leave";
    EXPECT_EQ(ds->State(), TDataSetState::dsEdit);
    EXPECT_EQ(thing.Name, "one");
    // A text edit would by default insert a tab character here. The memo passes the key on as a
    // focus change, and that in turn writes the text.
    QTest::keyClick(memo, Qt::Key_Tab);
    PumpEvents(20);
    EXPECT_FALSE(memo->hasFocus()) << "Tab goes on to the next control";
    EXPECT_EQ(thing.Name, "one\ntwo");

    // The dataset's post takes what is typed without leaving.
    FocusOn(memo);
    memo->selectAll();
    TypeText(memo, "third");
    // The focus is still in the memo, so no leaving has written the text. The post itself has to
    // fetch pending text from the editor before it commits.
    ds->Post();
    EXPECT_EQ(thing.Name, "third");
    thing.SetAttrValue("Name", "from code");
    // A change made in code shows at once even though the memo has the focus, because nothing
    // typed is pending after the post.
    EXPECT_EQ(memo->toPlainText(), "from code");

    // A refused text keeps the focus in the memo and says why.
    FocusOn(memo);
    memo->selectAll();
    TypeText(memo, "far too long a text");
    Leave();
    // The text has 19 characters and the limit is 10. Comparing the whole list also proves that
    // leaving raised the message once and not again when the focus came back.
    EXPECT_EQ(caught.Messages, QStringList{"Длина строки превышает 10 символов"});
    caught.Messages.clear();
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(thing.Name, "from code");
    memo->selectAll();
    TypeText(memo, "short");
    Leave();
    EXPECT_EQ(thing.Name, "short");

    ds->SetReadOnly(true);
    memo->Refresh();
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("|").toStdString();
}

TEST_F(Card, BeforePostVetoLeavesTheFieldAndRefreshes)
{
    thing.SetAttrValue("Name", "old");
    auto *ed = Add<TDBEditor>("edName", "Name");
    TVariant seen;
    // The hook runs before the write and sees the value about to be stored. Clearing doPost
    // cancels the write: the field keeps its value, the editor shows that value again instead of
    // the typing, and AfterPost is not called.
    ed->BeforePost = [&](TDBEditor *, TVariant &v, bool &doPost) {
        seen = v;
        doPost = false;
    };
    bool after = false;
    ed->AfterPost = [&](TDBEditor *, const TVariant &) { after = true; };
    Show();
    TypeInto(ed, "new");
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_EQ(seen.AsString(), "new");
    EXPECT_EQ(thing.Name, "old");
    EXPECT_EQ(ed->text(), "old");
    EXPECT_FALSE(after);
}

TEST_F(Card, NumericRangeMessages)
{
    auto *ed = Add<TDBEditorNumeric>("edRate", "Rate");
    Show();
    struct TCase
    {
        // The options decide which limits count; a limit without its bit is ignored. That is why
        // minimum 1 with maximum 0 still accepts 1 in the third case.
        TNumericRangeOptions Options;
        double Min, Max;
        const char *Typed;
        const char *Message; // empty: accepted
    };
    // In the case with minimum 2 excluded and maximum 1, the number 2 breaks both limits. The
    // expected message names the minimum, so that one is checked first.
    const TCase cases[] = {
        {nroUseMinValue | nroExcludeMinValue, 0, 0, "0",
         "Число \"0\" находится вне диапазона допустимых значений. Число должно быть больше \"0\""},
        {nroUseMinValue, 1, 0, "0,5",
         "Число \"0,5\" находится вне диапазона допустимых значений. Число должно быть больше либо равно \"1\""},
        {nroUseMinValue, 1, 0, "1", ""},
        {nroUseMaxValue | nroExcludeMaxValue, 0, 10, "10",
         "Число \"10\" находится вне диапазона допустимых значений. Число должно быть меньше \"10\""},
        {nroUseMaxValue, 0, 10, "10,5",
         "Число \"10,5\" находится вне диапазона допустимых значений. Число должно быть меньше либо равно \"10\""},
        {nroUseMaxValue, 0, 10, "10", ""},
        {nroUseMinValue | nroExcludeMinValue | nroUseMaxValue, 2, 1, "2",
         "Число \"2\" находится вне диапазона допустимых значений. Число должно быть больше \"2\""},
        {0, 0, 0, "-5", ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Typed);
        // The limits are changed on a live, already bound editor and have to apply to the very
        // next Enter.
        ed->RangeOptions = c.Options;
        ed->MinValue = c.Min;
        ed->MaxValue = c.Max;
        caught.Messages.clear();
        FocusOn(ed);
        ed->selectAll();
        TypeText(ed, QString::fromUtf8(c.Typed));
        QTest::keyClick(ed, Qt::Key_Return);
        if (*c.Message) {
            EXPECT_EQ(caught.Messages, QStringList{QString::fromUtf8(c.Message)});
            // Puts the last accepted value back, so the refused one is not still pending when the
            // next case selects and types.
            QTest::keyClick(ed, Qt::Key_Escape);
        } else {
            EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("|").toStdString();
            EXPECT_DOUBLE_EQ(thing.Rate, StrToFloat(c.Typed));
        }
    }
    caught.Messages.clear();
    FocusOn(ed);
    ed->selectAll();
    // Each character is allowed in a number field, so the text gets in and fails only when it is
    // read as a number. The last case left no range options set, so the message cannot come from a
    // limit.
    TypeText(ed, "1,2,3");
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_EQ(caught.Messages.size(), 1) << "a text that is no number";
}

TEST(NumericEditor, SpinSteps)
{
    struct TCase
    {
        double X;
        bool Up;
        double Step, Min, Max;
        TNumericRangeOptions Options;
        double Result;
    };
    // A value outside the range goes to the nearest limit instead of moving by one step: -3 up
    // gives 0 and not -2, and 12 down gives 10 and not 11. A step that would land on or beyond an
    // excluded limit is dropped: 9.5 up would be 10.5, cannot stop at 10 and stays 9.5.
    const TCase cases[] = {
        {5, true, 1, 0, 0, 0, 6},
        {5, false, 0.5, 0, 0, 0, 4.5},
        {-3, true, 1, 0, 10, nroUseMinValue, 0},                           // from below the minimum to it
        {12, false, 1, 0, 10, nroUseMaxValue, 10},                         // from above the maximum to it
        {9.5, true, 1, 0, 10, nroUseMaxValue, 10},                         // clamped
        {9.5, true, 1, 0, 10, nroUseMaxValue | nroExcludeMaxValue, 9.5},  // reaching an excluded maximum: no change
        {1, false, 1, 0, 0, nroUseMinValue | nroExcludeMinValue, 1},      // reaching an excluded minimum: no change
        {0.5, false, 1, 0, 0, nroUseMinValue, 0},                          // clamped
        {2, false, 1, 0, 0, nroUseMinValue | nroExcludeMinValue, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.X);
        // The calculation is static and takes everything as arguments, so it can be tested without
        // a widget or a data source.
        EXPECT_DOUBLE_EQ(TDBEditorNumeric::SteppedValue(c.X, c.Up, c.Step, c.Min, c.Max, c.Options), c.Result);
    }
    // The repeat schedule: nothing for 8 ticks, every third up to 33, every second up to 100, then each.
    QList<unsigned> fired;
    // Asks the schedule about each tick instead of waiting for a timer, so the result does not
    // depend on the speed of the machine.
    for (unsigned c = 0; c <= 104; ++c)
        if (TSpinTimer::TickFires(c))
            fired << c;
    EXPECT_EQ(fired.first(), 9u);
    EXPECT_EQ(fired.mid(0, 4), (QList<unsigned>{9, 12, 15, 18}));
    // The boundary between the two rhythms: 33 is the last of the multiples of three, 34 starts
    // the even ticks, and 35 must stay silent.
    EXPECT_TRUE(fired.contains(34) && fired.contains(36) && !fired.contains(35));
    EXPECT_EQ(fired.mid(fired.indexOf(100)), (QList<unsigned>{100, 101, 102, 103, 104}));
}

TEST_F(Card, SpinButtonAndKeysStepTheNumber)
{
    thing.SetAttrValue("Count", 5);
    auto *ed = Add<TDBEditorNumeric>("edCount", "Count");
    Show();
    FocusOn(ed);
    QTest::keyClick(ed, Qt::Key_Up);
    EXPECT_EQ(ed->text(), "6");
    QTest::keyClick(ed, Qt::Key_Down);
    QTest::keyClick(ed, Qt::Key_Down);
    EXPECT_EQ(ed->text(), "4");
    // The mouse on the upper half: one step at once, repeats while held.
    QWidget *face = ed->SpinButton()->Face();
    // Two pixels below the top edge lies in the upper half, which steps up. The press and the
    // release use the same point.
    QTest::mouseMove(face, QPoint(face->width() / 2, 2));
    QTest::mousePress(face, Qt::LeftButton, Qt::NoModifier, QPoint(face->width() / 2, 2));
    EXPECT_EQ(ed->text(), "5");
    // Long enough to pass the initial delay before repeating starts. How many repeats fit in
    // depends on timing, so the test reads the number reached instead of expecting a fixed one.
    PumpEvents(450);
    QTest::mouseRelease(face, Qt::LeftButton, Qt::NoModifier, QPoint(face->width() / 2, 2));
    const int reached = ed->text().toInt();
    EXPECT_GT(reached, 5) << "held past 270 ms it repeats";
    PumpEvents(150);
    EXPECT_EQ(ed->text().toInt(), reached) << "released, it stops";
    // Steps change the text like typing does; Enter then writes the number reached.
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_EQ(thing.Count, reached);
}

TEST_F(Card, TimeSteppingStopsAt2359)
{
    thing.SetAttrValue("Clock", EncodeTime(23, 59, 0, 0));
    auto *ed = Add<TDBEditorTime>("edClock", "Clock");
    Show();
    EXPECT_EQ(ed->text(), "23:59");
    FocusOn(ed);
    struct TCase
    {
        // Tells which part is stepped: in "23:59" positions 0 and 1 belong to the hours and 4 to
        // the minutes. After the step that part is selected, two characters from 0 or from 3.
        int Caret;
        bool Up;
        const char *Text;
        int SelStart;
    };
    // The cases build on each other, each starting from the text the one before left. At 23:59
    // neither part can go up: there is no wrap to 00, and minutes do not carry into hours.
    const TCase cases[] = {
        {4, true, "23:59", 3},  // minutes up at the end of the day
        {1, true, "23:59", 0},  // hours up
        {4, false, "23:58", 3}, // minutes down
        {0, false, "22:58", 0}, // hours down
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        ed->setCursorPosition(c.Caret);
        ed->StepValue(c.Up);
        EXPECT_EQ(ed->text(), c.Text);
        EXPECT_EQ(ed->selectionStart(), c.SelStart);
        EXPECT_EQ(ed->selectedText().size(), 2);
    }
    QTest::keyClick(ed, Qt::Key_Return);
    int h, m, s, ms;
    DecodeTime(thing.Clock, h, m, s, ms);
    // Compared in minutes since midnight, 22 * 60 + 58 = 1378, so hour and minute are checked
    // together.
    EXPECT_EQ(h * 60 + m, 22 * 60 + 58);
    ed->SetTimeParts(tpHhMmSs);
    EXPECT_EQ(ed->text(), "22:58:00");
    TDateTime t;
    // The end of the day is not accepted as 24:00, while an hour of a single digit is.
    EXPECT_FALSE(TryStrToTime("24:00", t));
    EXPECT_TRUE(TryStrToTime("7:05", t));
}

TEST_F(Card, ColourEditorWritesTheChosenColourAtOnce)
{
    auto *ed = Add<TDBEditorColor>("edColor", "Color");
    thing.SetAttrNull("Color", true);
    Show();
    QColor offered;
    // Replaces the chooser for the whole program, so no modal colour dialog opens. The function
    // captures a local by reference, so the old chooser has to be put back before the test ends.
    const TColorChooser old = SetColorChooser([&](QWidget *, QColor &c) {
        offered = c;
        c = QColor(0x11, 0x22, 0x33);
        return true;
    });
    FocusOn(ed);
    QTest::keyClick(ed, Qt::Key_Space);
    SetColorChooser(old);
    EXPECT_FALSE(offered.isValid()) << "Null offers no colour";
    // Red 0x11 sits in the lowest byte and blue 0x33 in the highest, the reverse of the order in
    // which QColor takes them. No Enter was needed: choosing writes the value.
    EXPECT_EQ(thing.Color, 0x332211) << "kept as the Windows BGR integer";
    EXPECT_TRUE(ed->text().isEmpty());
    TypeText(ed, "abc");
    EXPECT_TRUE(ed->text().isEmpty()) << "typing is discarded";
    EXPECT_EQ(ColorToBGR(ColorFromBGR(0x00FF8000)), 0x00FF8000);
}

TEST_F(Card, CheckBoxWritesAtOnceAndKeepsTheFocusOnFailure)
{
    auto *cb = new TDBEditorCheckBox(form.get());
    cb->setObjectName("cbDone");
    cb->setText("Выполнено");
    cb->SetDataSource(src);
    cb->SetDataField("Done");
    layout->addRow("", cb);
    auto *rg = new TDBEditorRadioGroup(form.get());
    rg->setObjectName("rgCount");
    rg->setTitle("Количество");
    // The second list holds the stored values, matched to the captions by position: the second
    // button writes 2, not its caption.
    rg->SetItems({"Один", "Два"}, {"1", "2"});
    rg->SetDataSource(src);
    rg->SetDataField("Count");
    layout->addRow("", rg);
    Show();
    cb->click();
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("|").toStdString();
    EXPECT_TRUE(thing.Done);
    rg->Button(1)->click();
    EXPECT_EQ(thing.Count, 2);
    thing.SetAttrValue("Count", 1);
    EXPECT_TRUE(rg->Button(0)->isChecked()) << "a change from code shows";
    thing.RefuseDone = true;
    // The focus is moved away first, because click() on a button does not move it. When the box
    // has the focus afterwards, the refusal put it there.
    FocusOn(other);
    cb->click();
    EXPECT_EQ(caught.Messages, QStringList{"Нельзя отметить"});
    EXPECT_TRUE(cb->hasFocus());
    // The click had already cleared the box on screen. After the refusal it has to be checked
    // again, or it would show a value that was never stored.
    EXPECT_TRUE(cb->isChecked()) << "the box shows the value the object kept";
    EXPECT_TRUE(thing.Done);
}

// A radio group shows the item of its field's value as the kernel reads the value: a number
// never set (Null) reads 0, so a filter's grouping "Нет" shows checked; a text has no such
// reading, and its Null chooses nothing.
TEST_F(Card, ARadioGroupShowsItsFieldsValueANullNumberAsZero)
{
    auto *rg = new TDBEditorRadioGroup(form.get());
    rg->setObjectName("rgCount");
    rg->setTitle("Группировка");
    rg->SetItems({"Нет", "Одна", "Две"}, {"0", "1", "2"});
    auto *byName = new TDBEditorRadioGroup(form.get());
    byName->setObjectName("rgName");
    byName->setTitle("Название");
    // Without a list of values the captions themselves are compared with the field, so storing the
    // second caption selects index 1.
    byName->SetItems({"Стол", "Стул"});
    layout->addRow("", rg);
    layout->addRow("", byName);
    // Bound as a dialog binds its groups: the object's values are there before the groups see them.
    rg->SetDataSource(src);
    rg->SetDataField("Count");
    byName->SetDataSource(src);
    byName->SetDataField("Name");
    Show();
    ASSERT_TRUE(thing.IsAttrNull("Count"));
    EXPECT_EQ(rg->ItemIndex(), 0) << "a number never set";
    EXPECT_EQ(byName->ItemIndex(), -1) << "a text never set";
    struct TCase
    {
        const char *What;
        TVariant Count;
        int Checked;
    };
    // The order makes each case a visible change. Null comes after 2, so index 0 cannot be a
    // leftover, and 0 comes after 1 for the same reason.
    const TCase cases[] = {{"2", 2, 2}, {"Null", TVariant::Null(), 0}, {"1", 1, 1}, {"0", 0, 0}};
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.What);
        thing.SetAttrValue("Count", c.Count);
        EXPECT_EQ(rg->ItemIndex(), c.Checked);
    }
    thing.SetAttrValue("Name", "Стул");
    EXPECT_EQ(byName->ItemIndex(), 1);
    GrabToPng(form.get(), ShotPath("radio-groups.png"));
}

TEST_F(Card, ButtonsOfAnEditor)
{
    auto *ed = Add<TDBEditor>("edName", "Name");
    thing.SetAttrValue("Name", "x");
    Show();
    TDBEditorClearButton *clear = AddDBEditorClearButton(ed);
    clear->SetCompName("btnClear");
    // The kernel's delete image, not the style's clear glyph.
    EXPECT_EQ(clear->Glyph.pixmap(16, 16).toImage(), GetKernelImages().siDelete->GetIcon().pixmap(16, 16).toImage());
    // Class names are found regardless of case. The cast relies on the registry creating exactly
    // the class that was named.
    auto *other1 = static_cast<TDBEllipsisEditorButton *>(
        GetEditorButtonRegistry().CreateButton(ed->StoredButtons(), "tdbellipsiseditorbutton"));
    // Button names are unique within an editor, again regardless of case: "BTNCLEAR" collides with
    // the "btnClear" set above.
    EXPECT_EQ(RaisedMessage([&] { other1->SetCompName("BTNCLEAR"); }), "Кнопка с именем \"BTNCLEAR\" уже существует");
    EXPECT_EQ(RaisedMessage([&] { GetEditorButtonRegistry().CreateButton(ed->StoredButtons(), "TNoButton"); }),
              "Кнопка редактора класса \"TNoButton\" не зарегистрирована");
    EXPECT_EQ(GetEditorButtonRegistry().ClassNames(),
              (QStringList{"TDBDropDownEditorButton", "TDBSpinEditorButton", "TDBEllipsisEditorButton",
                           "TDBCustomEditorButton"}));
    int clicks = 0;
    other1->OnClick = [&](TDBEditorButton *) { ++clicks; };
    // The last button is the outermost; a hidden one takes no space and no clicks.
    const QRect r1 = ed->ButtonRect(other1);
    const QRect rc = ed->ButtonRect(clear);
    EXPECT_GT(r1.left(), rc.left());
    EXPECT_EQ(ed->ButtonAt(r1.center()), other1);
    const int marginShown = ed->textMargins().right();
    other1->SetVisible(false);
    // The text margin is made up of the widths of the visible buttons, so hiding one gives exactly
    // its width back to the text.
    EXPECT_EQ(ed->textMargins().right(), marginShown - r1.width());
    // The rectangle was taken before the button was hidden. The same point now has to hit its
    // neighbour, so hit testing follows the current layout.
    EXPECT_EQ(ed->ButtonAt(r1.center()), clear) << "the clear button moved out to the edge";
    other1->SetVisible(true);
    FocusOn(ed);
    QTest::keyClick(ed, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 1) << "Ctrl+Enter clicks the ellipsis";
    // A button without a shortcut is pressed by no key: a typed letter no key code names
    // comes as Key_unknown, the very value of a shortcut never set.
    auto *custom = ed->StoredButtons()->Add<TDBCustomEditorButton>();
    int customClicks = 0;
    custom->OnClick = [&](TDBEditorButton *) { ++customClicks; };
    TypeText(ed, "ъ");
    EXPECT_EQ(customClicks, 0);
    EXPECT_TRUE(ed->text().contains(QStringLiteral("ъ"))) << "the letter is typed";
    // Drops the typed letter, so that the clear button is tested on an editor without pending
    // text. Its click stores Null at once, without Enter.
    QTest::keyClick(ed, Qt::Key_Escape);
    Click(clear->Face());
    EXPECT_TRUE(thing.IsAttrNull("Name"));
    EXPECT_EQ(ed->text(), "");
}

TEST_F(Card, DateEditorMayBeEmpty)
{
    thing.SetAttrValue("Day", EncodeDate(2024, 2, 29));
    auto *ed = Add<TDBDateEdit>("edDay", "Day");
    InitDateEdit(ed);
    Show();
    EXPECT_EQ(ed->text(), "29.02.2024");
    FocusOn(ed);
    EXPECT_EQ(ed->displayText(), "29.02.2024");
    ed->selectAll();
    QTest::keyClick(ed, Qt::Key_Delete);
    // Only the mask is left, and it has to be stored as Null rather than refused as an invalid
    // date.
    EXPECT_EQ(ed->displayText(), "__.__.____");
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_TRUE(thing.IsAttrNull("Day"));
    // Digits alone are enough, because the mask supplies the dots: 01032025 becomes 01.03.2025.
    TypeText(ed, "01032025");
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_TRUE(thing.Day == EncodeDate(2025, 3, 1));
    QTest::keyClick(ed, Qt::Key_Down, Qt::AltModifier);
    // Stops the test if the popup was not created, since the lines below dereference it.
    ASSERT_NE(ed->Popup(), nullptr);
    EXPECT_TRUE(ed->Popup()->isVisible());
    EXPECT_EQ(RequireWidget<QWidget>(ed->Popup(), "btnPrevYear")->toolTip(), "Предыдущий год");
    EXPECT_EQ(RequireWidget<QWidget>(ed->Popup(), "btnNextMonth")->toolTip(), "Следующий месяц");
    GrabToPng(ed->Popup(), ShotPath("velmora-date-popup.png"));
    // Picking a day writes it directly; hiding the popup afterwards needs no Enter to confirm.
    ed->SelectDate(QDate(2025, 3, 14));
    ed->Popup()->hide();
    EXPECT_TRUE(thing.Day == EncodeDate(2025, 3, 14));
}

TEST_F(Card, EveryEditorOnAPanel)
{
    thing.SetAttrValue("Name", "Молоко");
    thing.SetAttrValue("Count", 12);
    thing.SetAttrValue("Rate", 1234.5);
    thing.SetAttrValue("Income", TCurrency::FromDouble(98765.4));
    thing.SetAttrValue("Clock", EncodeTime(18, 45, 0, 0));
    thing.SetAttrValue("Day", EncodeDate(2024, 12, 31));
    // Lowest byte first this is red FF, green A5, blue 00, an orange, as the colour editor reads
    // the integer.
    thing.SetAttrValue("Color", 0x0000A5FF);
    Add<TDBEditor>("edName", "Name", "Название:");
    Add<TDBEditorNumeric>("edCount", "Count", "Количество:");
    Add<TDBEditorNumeric>("edIncome", "Income", "Сумма:");
    auto *rate = Add<TDBEditorNumeric>("edRate", "Rate", "Курс:");
    rate->SetShowButton(false);
    Add<TDBEditorTime>("edClock", "Clock", "Время:");
    auto *text = Add<TDBEditorText>("edNote", "Note", "Примечание:");
    AddDBEditorClearButton(text);
    auto *day = Add<TDBDateEdit>("edDay", "Day", "Дата:");
    InitDateEdit(day);
    Add<TDBEditorColor>("edColor", "Color", "Цвет:");
    // Bound to no data source on purpose, so the picture also shows a colour editor without a
    // value.
    auto *nullColor = new TDBEditorColor(form.get());
    nullColor->setObjectName("edNoColor");
    layout->addRow("Без цвета:", nullColor);
    auto *cb = new TDBEditorCheckBox(form.get());
    cb->setText("Выполнено");
    cb->SetDataSource(src);
    cb->SetDataField("Done");
    layout->addRow("", cb);
    auto *rg = new TDBEditorRadioGroup(form.get());
    rg->setTitle("Количество");
    rg->SetItems({"Один", "Двенадцать"}, {"1", "12"});
    rg->SetDataSource(src);
    rg->SetDataField("Count");
    layout->addRow("", rg);
    form->resize(360, form->sizeHint().height());
    Show();
    FocusOn(form->findChild<QWidget *>("edName"));
    const QString path = ShotPath("velmora-editors.png");
    ASSERT_TRUE(GrabToPng(form.get(), path));
    // Thousands are set apart by a no-break space, so a plain space in the expected text would not
    // match. The missing kopeck digit is filled with a zero.
    EXPECT_EQ(form->findChild<QLineEdit *>("edIncome")->text(), QString("98") + QChar(0xA0) + "765,40");
    EXPECT_EQ(form->findChild<QLineEdit *>("edClock")->text(), "18:45");
    EXPECT_TRUE(rg->Button(1)->isChecked());
}

namespace {
// Records the deleting flag each change hands to FilterText.
class TFilterProbe : public TDBEditor
{
public:
    using TDBEditor::TDBEditor;
    // Gets one entry for each call of the filter, so its size also tells whether a key changed the
    // text exactly once.
    QList<bool> Deleting;

protected:
    // Leaves the text and the positions untouched, so the edits go through unfiltered and the
    // cases see only the flag.
    void FilterText(QString &, const QString &, bool deleting, int &, int &) override { Deleting << deleting; }
};
} // namespace

TEST_F(Card, BackspaceAndDeleteDeleteAndADotIsTyped)
{
    thing.SetAttrValue("Name", "abc");
    auto *ed = Add<TFilterProbe>("edName", "Name");
    Show();
    FocusOn(ed);
    ed->setCursorPosition(3);
    struct TCase
    {
        int Key;
        const char *Text;
        bool Deleting;
    };
    // The cases run on one text with the caret at its end: "abc" becomes "abc.", then "abc", then
    // "abca". The flag has to follow the kind of change, so a dot, a character like any other,
    // must not be reported as a deletion.
    const TCase cases[] = {
        {Qt::Key_Period, ".", false},
        {Qt::Key_Backspace, "", true},
        {Qt::Key_A, "a", false},
        {Qt::Key_Left, "", false},
        {Qt::Key_Delete, "", true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Key);
        ed->Deleting.clear();
        QKeyEvent press(QEvent::KeyPress, c.Key, Qt::NoModifier, QString::fromLatin1(c.Text));
        QApplication::sendEvent(ed, &press);
        // Left changes no text and calls no filter. It only moves the caret in front of the last
        // letter, because Delete at the very end would have nothing to remove.
        if (c.Key == Qt::Key_Left)
            continue;
        ASSERT_EQ(ed->Deleting.size(), 1);
        EXPECT_EQ(ed->Deleting[0], c.Deleting);
    }
}

TEST_F(Card, EmptyRequiredFieldIsFoundOnItsTabPage)
{
    auto *tabs = new QTabWidget(form.get());
    tabs->setObjectName("pcPages");
    auto *first = new QWidget;
    auto *second = new QWidget;
    // A second level of tabs puts the editor two pages deep, and neither page is the current one
    // at the start. Focusing it therefore has to turn the pages at both levels.
    auto *inner = new QTabWidget(second);
    auto *innerPage = new QWidget;
    (new QVBoxLayout(second))->addWidget(inner);
    tabs->addTab(first, "Главное");
    tabs->addTab(second, "Дополнительно");
    inner->addTab(new QWidget, "Прочее");
    inner->addTab(innerPage, "Примечание");
    auto *note = new TDBEditor(innerPage);
    note->setObjectName("edNote");
    note->SetDataSource(src);
    note->SetDataField("Note");
    (new QVBoxLayout(innerPage))->addWidget(note);
    layout->addRow(tabs);
    Show();
    EXPECT_EQ(FindControlByFieldName(form.get(), "note", false, &thing), note) << "names compare regardless of case";
    // The search also compares the object behind the data source. A form that shows the same field
    // of a different object must not be taken for a match.
    TThing another;
    EXPECT_EQ(FindControlByFieldName(form.get(), "Note", false, &another), nullptr) << "another object is not shown";
    EXPECT_EQ(FocusControlByFieldNames(form.get(), {"Note"}, false, &thing), note);
    EXPECT_EQ(tabs->currentWidget(), second);
    EXPECT_EQ(inner->currentWidget(), innerPage);
    EXPECT_TRUE(WaitUntil([&] { return note->hasFocus(); }));
    // A field's own request reaches its editor too.
    FocusOn(other);
    // Goes from the dataset's field to the editor instead of searching the form. The focus was
    // moved away just before, so the check cannot pass on the earlier one.
    ds->FieldByName("Note")->FocusControl();
    EXPECT_TRUE(WaitUntil([&] { return note->hasFocus(); }));
}

// Works without the fixture because its collector would catch the message before a box could open.
// The chain of object, dataset, source and editor is therefore built by hand.
TEST(EditorMessages, RefusedValueIsShownInTheMessageBoxAndTheEditorStays)
{
    TThing thing;
    QWidget form;
    auto *lay = new QVBoxLayout(&form);
    TCoatedObjDataSet ds;
    ds.SetObject(&thing);
    TDataSource src;
    src.SetDataSet(&ds);
    ds.Open();
    auto *count = new TDBEditorNumeric(&form);
    count->SetDataSource(&src);
    count->SetDataField("Count");
    auto *other = new QLineEdit(&form);
    lay->addWidget(count);
    lay->addWidget(other);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(WaitUntil([&] { return form.isActiveWindow(); }));
    count->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return count->hasFocus(); }));
    // Has to be ready before the focus moves: the message box is modal, and with nobody to click
    // Ok the test would hang in it.
    TDialogAnswerer answerer;
    answerer.ThenClick(QMessageBox::Ok);
    TypeText(count, "500");
    other->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return answerer.AllAnswered(); }));
    ASSERT_EQ(answerer.SeenTexts().size(), 1);
    EXPECT_TRUE(answerer.SeenTexts()[0].contains("100")) << answerer.SeenTexts()[0].toStdString();
    // Asks the form for its focus widget instead of asking the editor for hasFocus(), which also
    // requires the window to be active, and that is not certain just after a box has closed.
    EXPECT_TRUE(WaitUntil([&] { return form.focusWidget() == count; })) << "the editor keeps the focus of its window";
    EXPECT_EQ(count->text(), "500");
    EXPECT_EQ(thing.Count, 0);
}

// A number field takes no letter by any way in: typed, pasted or composed by an input method, it is
// refused at once, and leaving the field never has a letter to complain about.
TEST_F(Card, NumericEditorRefusesLettersHoweverTheyCome)
{
    auto *ed = Add<TDBEditorNumeric>("edRate", "Rate", "Курс:");
    Show();
    struct TCase
    {
        const char *Name;
        // The way in is what differs between the cases, so each one brings its own function;
        // selecting, leaving and checking are shared.
        std::function<void()> Enter;
        QString Shown;
        double Stored;
    };
    // Unwanted characters are dropped one by one and the rest is kept: of "a1бe,5E" the 1, the
    // comma and the 5 remain. The letter e goes as well, so no exponent can be entered.
    const TCase cases[] = {
        {"typed", [&] { TypeText(ed, "a1бe,5E"); }, "1,5", 1.5},
        {"pasted", [&] {
             QApplication::clipboard()->setText("курс 2,25 руб");
             ed->paste();
         }, "2,25", 2.25},
        {"composed by an input method", [&] {
             QInputMethodEvent commit;
             // An input method delivers its whole text in one event without key presses, so a
             // filter on keys alone would let the letters through.
             commit.setCommitString("x3y");
             QApplication::sendEvent(ed, &commit);
         }, "3", 3},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        FocusOn(ed);
        ed->selectAll();
        c.Enter();
        Leave();
        EXPECT_EQ(ed->text(), c.Shown);
        EXPECT_DOUBLE_EQ(thing.Rate, c.Stored);
    }
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();

    // What the field shows can be typed again: no exponent, even for a number of 17 digits.
    thing.SetAttrValue("Rate", 1e16);
    ed->RefreshText();
    FocusOn(ed);
    EXPECT_EQ(ed->text(), "10000000000000000");
    // Adds a zero at the end, which makes the number ten times larger. Both 1e16 and 1e17 are
    // exact as doubles, so no digit is lost between text and value.
    QTest::keyClick(ed, Qt::Key_End);
    TypeText(ed, "0");
    Leave();
    EXPECT_DOUBLE_EQ(thing.Rate, 1e17);
    EXPECT_EQ(ed->text(), "100000000000000000");
}

// A sum reads the same in every window and whether it is typed into or not: thousands set apart.
TEST_F(Card, SumReadsTheSameTypedIntoOrNot)
{
    auto *ed = Add<TDBEditorNumeric>("edIncome", "Income", "Сумма:");
    Show();
    // Turns no-break spaces into ordinary ones, so the expected texts can be written with normal
    // spaces.
    const auto plain = [](QString t) { return t.replace(QChar(0x00A0), u' '); };
    thing.SetAttrValue("Income", TCurrency::FromDouble(10000));
    ed->RefreshText();
    EXPECT_EQ(plain(ed->text()), "10 000,00");
    FocusOn(ed);
    EXPECT_EQ(plain(ed->text()), "10 000,00") << "the same while typed into";
    ed->selectAll();
    // The ordinary spaces typed here are accepted as separators, although the editor itself shows
    // no-break ones.
    TypeText(ed, "1 500,5");
    Leave();
    EXPECT_DOUBLE_EQ(thing.Income.ToDouble(), 1500.5);
    EXPECT_EQ(plain(ed->text()), "1 500,50");
    // A digit typed among the spaces keeps the number.
    FocusOn(ed);
    // The caret stands right behind the 1 of "1 500,50". The new digit gives "12 500,50", and the
    // space must not break the number in two.
    ed->setCursorPosition(1);
    TypeText(ed, "2");
    Leave();
    EXPECT_DOUBLE_EQ(thing.Income.ToDouble(), 12500.5);
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
}

// A sum is read as it is typed: the largest sums keep every kopeck, and one past what a money amount
// holds is refused with the kernel's message, the typed text left in the editor to mend.
TEST_F(Card, ASumTypedKeepsItsKopecksAndOnePastTheRangeIsRefused)
{
    auto *ed = Add<TDBEditorNumeric>("edIncome", "Income", "Сумма:");
    Show();
    const auto plain = [](QString t) { return t.replace(QChar(0x00A0), u' '); };
    // A marker for cases that expect a refusal. It lies below the lowest amount in the table, so
    // it cannot be confused with a real expected value.
    constexpr qint64 refused = std::numeric_limits<qint64>::min() + 1;
    const struct
    {
        const char *Typed;
        // The amount times 10000, so 12345678901234,5 is 123456789012345000. The limit follows
        // from the 64-bit integer: with ,58 the largest sum ends in 775800 and fits below
        // 9223372036854775807, with ,59 it ends in 775900 and does not.
        qint64 Raw; // ten-thousandths
        const char *Shown;
    } cases[] = {
        {"123 456 789 012 345,67", 1234567890123456700, "123 456 789 012 345,67"},
        {"-922 337 203 685 477,58", -9223372036854775800, "-922 337 203 685 477,58"},
        {"922337203685477,58", 9223372036854775800, "922 337 203 685 477,58"},
        {"12345678901234,5", 123456789012345000, "12 345 678 901 234,50"},
        {"922 337 203 685 477,59", refused, ""},
        {"10 000 000 000 000 000", refused, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        // Starts each case from 0,01, an amount that none of them types, so a refused sum can be
        // seen to have left the old value alone.
        thing.Income = TCurrency::FromRaw(100);
        ed->RefreshText();
        caught.Messages.clear();
        FocusOn(ed);
        ed->selectAll();
        TypeText(ed, QString::fromUtf8(c.Typed));
        QTest::keyClick(ed, Qt::Key_Return);
        if (c.Raw == refused) {
            EXPECT_EQ(caught.Messages, QStringList{"Значение вне диапазона денежного типа: от "
                                                   "-922\u00A0337\u00A0203\u00A0685\u00A0477,58 до "
                                                   "922\u00A0337\u00A0203\u00A0685\u00A0477,58"});
            EXPECT_EQ(thing.Income.Raw, 100);
            // The text stays exactly as typed, without regrouping, so the user can correct it.
            EXPECT_EQ(plain(ed->text()), QString::fromUtf8(c.Typed));
            EXPECT_TRUE(ed->hasFocus());
            QTest::keyClick(ed, Qt::Key_Escape);
        } else {
            EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("|").toStdString();
            EXPECT_EQ(thing.Income.Raw, c.Raw);
            // Enter has already stored the sum. The shown text is compared after leaving, when the
            // editor has formatted it again with separators and two decimals.
            Leave();
            EXPECT_EQ(plain(ed->text()), QString::fromUtf8(c.Shown));
        }
    }
}

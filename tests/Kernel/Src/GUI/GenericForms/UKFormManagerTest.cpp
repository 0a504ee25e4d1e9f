/*
 * Exercises a form manager that opens forms as child windows of a QMdiArea, finds them again by
 * registration id and key, and closes them together with the forms that depend on them. The
 * fixture builds a new window, area and manager for a test and registers one test form class,
 * which the helper Open then asks for by key. Results are read back through FindInstances, the
 * area's active child window and the lines a recording listener has collected. Closing a form
 * destroys it later, from the event loop, so tests hold QPointers and pump events before they
 * check that a form is gone. The application exception handler is global, so the fixture swaps it
 * in SetUp and has to put the old one back in TearDown.
 */
#include "UKAppException.h"
#include "UKException.h"
#include "UKFormManager.h"
#include "WindowTestSupport.h"

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace WindowTest;

namespace {

// A form that records what it saw while it was made and may refuse to close.
class TfrmTestUnique : public TfrmUnique
{
public:
    explicit TfrmTestUnique(const TFormContext &context)
        : TfrmUnique(context)
    {
        setObjectName("frmTestUnique");
        // Evaluated inside the constructor, so it is true only if the manager lists the form under
        // its id and key before OpenForm has returned. Manager() is tested first, so a context
        // without a manager gives false instead of a null dereference.
        SeenInManagerAtConstruction = Manager() && Manager()->FindInstances(Registration()->Id, Key()).contains(this);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel("Форма " + Key(), this));
        resize(240, 120);
    }
    // An ordinary close asks this; ForceClose goes ahead even when the answer is false.
    bool CanClose() override { return !RefuseClose; }

    bool SeenInManagerAtConstruction = false;
    bool RefuseClose = false;
    // Stays at 1 for a form that was opened once; a set-up that ran twice would show as 2.
    int InitCalls = 0;

protected:
    void InitForm() override
    {
        // The base set-up comes first, so the count goes up only when that has not thrown.
        TfrmUnique::InitForm();
        ++InitCalls;
    }
};

class TRecordingListener : public IUniqueFormListener
{
public:
    // Stores one line per event, "open 1" for a form with key "1"; an event other than feOpened is
    // written as a close. The line is added before the throw, so a raising listener still leaves
    // its record.
    void FormEvent(TfrmUnique *form, int event) override
    {
        Events.append((event == feOpened ? "open " : "close ") + form->Key());
        if (RaiseOnOpen && event == feOpened)
            throw EGUIException("listener failed");
    }
    QStringList Events;
    bool RaiseOnOpen = false;
};

class UKFormManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window.setObjectName("frmMain");
        // A child of m_window, which deletes it; m_area is a borrowed pointer.
        m_area = new QMdiArea(&m_window);
        m_window.setCentralWidget(m_area);
        m_window.resize(800, 600);
        // Shown before any form opens, because a child widget's isVisible() is true only while its
        // ancestors are visible too.
        m_window.show();
        m_manager = std::make_unique<TFormManager>();
        m_manager->SetMdiArea(m_area);
        TRegInfo reg;
        reg.Id = "TestUnique";
        reg.FormClass = FormClassOf<TfrmTestUnique>();
        // reg is a local that ends with SetUp. This works because the manager copies the
        // registration instead of keeping its address.
        reg.Register(*m_manager);
        m_listener = std::make_shared<TRecordingListener>();
        m_manager->AddFormListener(m_listener);
        // The lambda captures this, so it must not stay installed longer than the fixture lives.
        // Messages gather in m_handled in the order they were raised.
        m_previousHandler = SetApplicationExceptionHandler(
            [this](TObject *, std::exception_ptr e) { m_handled.append(GetExceptionMessage(e)); });
    }
    void TearDown() override
    {
        // Put back first, so that nothing raised while the forms close calls into the fixture's
        // lambda.
        SetApplicationExceptionHandler(m_previousHandler);
        // A test may leave RefuseClose set, and an ordinary close would then leave the form open.
        for (TfrmUnique *f : m_manager->AllInstances())
            f->ForceClose();
        // Lets the pending deletions run while the manager still exists; the reset comes after it
        // for that reason.
        PumpEvents();
        m_manager.reset();
    }

    // Opens a TestUnique form for the key or gets the one that is already open. The form comes
    // back through OpenForm's out-parameter, and its return value, true for a new instance, goes
    // to *isNew if the caller passed a pointer.
    TfrmTestUnique *Open(const QString &key, TfrmUnique *owner = nullptr, bool forceNew = false,
                         bool *isNew = nullptr, const TVariantDynArray &params = {})
    {
        TfrmTestUnique *form = nullptr;
        const bool result = m_manager->OpenForm("TestUnique", key, owner, form, params, forceNew);
        if (isNew)
            *isNew = result;
        return form;
    }

    QMainWindow m_window;
    QMdiArea *m_area = nullptr;
    std::unique_ptr<TFormManager> m_manager;
    std::shared_ptr<TRecordingListener> m_listener;
    TApplicationExceptionHandler m_previousHandler;
    QStringList m_handled;
};

} // namespace

TEST_F(UKFormManagerTest, OpensOnceAndBringsTheOpenInstanceBack)
{
    bool isNew = false;
    TfrmTestUnique *first = Open("1", nullptr, false, &isNew, {TVariant(5), TVariant("пять")});
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(isNew);
    EXPECT_TRUE(first->SeenInManagerAtConstruction);
    EXPECT_EQ(first->InitCalls, 1);
    ASSERT_NE(first->SubWindow(), nullptr);
    // This attribute makes closing the child window destroy it with the form inside, which the
    // isNull() checks on QPointers in other tests depend on.
    EXPECT_TRUE(first->SubWindow()->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(first->SubWindow()->mdiArea(), m_area);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->GetParamCount(), 2);
    EXPECT_EQ(first->GetParam(1).AsString(), "пять");
    // Two parameters were passed, so the valid indexes are 0 and 1; one below and one above give
    // an empty variant rather than an exception.
    EXPECT_TRUE(first->GetParam(-1).IsEmpty());
    EXPECT_TRUE(first->GetParam(2).IsEmpty());

    // A minimized instance comes back restored and active; nothing of it changes.
    first->SetWindowState(1);
    // Of the state numbers, 1 is minimized, 0 normal and 2 maximized.
    EXPECT_TRUE(first->SubWindow()->isMinimized());
    // Another form takes the front, so the activation checked below can only come from asking for
    // "1" again.
    Open("2");
    EXPECT_EQ(Open("1", nullptr, false, &isNew, {TVariant(7)}), first);
    EXPECT_FALSE(isNew);
    EXPECT_FALSE(first->SubWindow()->isMinimized());
    EXPECT_EQ(first->WindowState(), 0);
    EXPECT_EQ(m_area->activeSubWindow(), first->SubWindow());
    // The second request passed one parameter, yet the count is still 2: parameters given for a
    // form that is already open are dropped.
    EXPECT_EQ(first->GetParamCount(), 2);
    // Open ran three times but there are two lines, because bringing a form back is not an open
    // event.
    EXPECT_EQ(m_listener->Events, QStringList({"open 1", "open 2"}));

    // Ids match exactly, case too.
    EXPECT_EQ(m_manager->FindRegInfo("testunique"), nullptr);
    EXPECT_NE(m_manager->FindRegInfo("TestUnique"), nullptr);
}

TEST_F(UKFormManagerTest, ForceNewAddsAnInstanceUnderTheSameKeyAndSetKeyMovesOne)
{
    bool isNew = false;
    // An empty key is a key like any other: both forms are found under "", and a search for
    // "nothing" does not return them.
    TfrmTestUnique *a = Open("");
    TfrmTestUnique *b = Open("", nullptr, true, &isNew);
    EXPECT_TRUE(isNew);
    EXPECT_NE(a, b);
    QList<TfrmUnique *> both = m_manager->FindInstances("TestUnique", "");
    EXPECT_EQ(both.size(), 2);
    EXPECT_TRUE(both.contains(a) && both.contains(b));
    EXPECT_TRUE(m_manager->FindInstances("TestUnique", "nothing").isEmpty());
    EXPECT_TRUE(m_manager->FindInstances("NoSuchId", "").isEmpty());

    // Moves b alone to the new key. Afterwards "" finds a, "42" finds b, and opening "42" returns
    // b without making a third form.
    b->SetKey("42");
    EXPECT_EQ(b->Key(), "42");
    EXPECT_EQ(m_manager->FindInstances("TestUnique", ""), QList<TfrmUnique *>({a}));
    EXPECT_EQ(m_manager->FindInstances("TestUnique", "42"), QList<TfrmUnique *>({b}));
    EXPECT_EQ(Open("42", nullptr, false, &isNew), b);
    EXPECT_FALSE(isNew);
}

TEST_F(UKFormManagerTest, UnknownAndDoubleRegisteredIdsAreRefused)
{
    try
    {
        // The message text is compared as well as the type, hence the try block instead of
        // EXPECT_THROW; the ADD_FAILURE reports the case where nothing is thrown.
        m_manager->OpenForm("X");
        ADD_FAILURE() << "no exception";
    }
    catch (const EKernel &e)
    {
        EXPECT_EQ(e.Message(), "Формы класса \"X\" не зарегистрированы.");
    }
    EXPECT_THROW(m_manager->GetRegInfo("X"), EKernel);
    TRegInfo reg;
    reg.Id = "TestUnique";
    reg.FormClass = FormClassOf<TfrmTestUnique>();
    try
    {
        reg.Register(*m_manager);
        ADD_FAILURE() << "no exception";
    }
    catch (const EKernel &e)
    {
        EXPECT_EQ(e.Message(), "Формы класса \"TestUnique\" уже зарегистрированы.");
    }
    // The refused registration left no trace: the one from SetUp is still the only entry.
    EXPECT_EQ(m_manager->RegInfoCount(), 1);
}

TEST_F(UKFormManagerTest, RegistrationListenersHearEarlierAndLaterRegistrations)
{
    struct TRegListener : IFormManagerListener
    {
        QStringList Ids;
        void FormRegistered(TRegInfo *r) override { Ids.append(r->Id); }
    };
    auto listener = std::make_shared<TRegListener>();
    // TestUnique was registered in SetUp, before this listener existed. Adding the listener
    // replays it, which is why it comes first in Ids.
    m_manager->AddRegistrationListener(listener);
    TRegInfo reg;
    reg.Id = "TestUniqueList";
    reg.FormClass = FormClassOf<TfrmTestUnique>();
    reg.Register(*m_manager);
    // The same local is changed and registered again. Had the manager kept a pointer to it, both
    // entries would now carry the second id.
    reg.Id = "TestUniqueMultiPickList";
    reg.Register(*m_manager);
    EXPECT_EQ(listener->Ids, QStringList({"TestUnique", "TestUniqueList", "TestUniqueMultiPickList"}));
    // The manager keeps its own copies.
    EXPECT_NE(m_manager->GetRegInfo("TestUniqueList"), &reg);
    EXPECT_TRUE(bool(m_manager->GetRegInfo("TestUniqueList")->FormClass));
}

TEST_F(UKFormManagerTest, DependentsCloseFirstAndARefusingOneKeepsItsOwnerOpen)
{
    TfrmTestUnique *owner = Open("owner");
    TfrmTestUnique *d1 = Open("d1", owner);
    TfrmTestUnique *d2 = Open("d2", owner);
    TfrmTestUnique *d3 = Open("d3", owner);
    // Dependents are listed in the order they were opened, and they close in that order too.
    EXPECT_EQ(owner->Dependents(), QList<TfrmUnique *>({d1, d2, d3}));
    EXPECT_EQ(d1->OwnerForm(), owner);
    // The raw pointers d1 and d3 dangle once their forms are destroyed; a QPointer turns null and
    // can still be asked.
    QPointer<TfrmTestUnique> p1 = d1, p3 = d3;

    // The middle one refuses: d1 has closed by then, d3 is not reached, and the owner stays open
    // with d2 and d3.
    d2->RefuseClose = true;
    m_listener->Events.clear();
    EXPECT_FALSE(owner->CloseForm());
    PumpEvents();
    EXPECT_TRUE(p1.isNull());               // closed before the refusal, and stays closed
    EXPECT_TRUE(owner->isVisible());
    EXPECT_EQ(owner->Dependents(), QList<TfrmUnique *>({d2, d3}));
    EXPECT_EQ(m_listener->Events, QStringList({"close d1"}));

    d2->RefuseClose = false;
    QPointer<TfrmTestUnique> pOwner = owner;
    EXPECT_TRUE(owner->CloseForm());
    PumpEvents();
    EXPECT_TRUE(pOwner.isNull());
    EXPECT_TRUE(p3.isNull());
    // Events was not cleared between the two attempts, so the list starts with the "close d1" of
    // the first one.
    EXPECT_EQ(m_listener->Events, QStringList({"close d1", "close d2", "close d3", "close owner"}));
    EXPECT_TRUE(m_manager->AllInstances().isEmpty());
}

TEST_F(UKFormManagerTest, CloseAllLeavesOwnedFormsToTheirOwners)
{
    TfrmTestUnique *owner = Open("owner");
    Open("owned", owner);
    Open("alone");
    m_listener->Events.clear();
    m_manager->CloseAll();
    PumpEvents();
    EXPECT_TRUE(m_manager->AllInstances().isEmpty());
    // Every form closed once; the owned one through its owner, before it.
    EXPECT_EQ(m_listener->Events.size(), 3);
    // indexOf gives -1 for a missing line, which would also satisfy this comparison; the count on
    // the next line rules that out.
    EXPECT_LT(m_listener->Events.indexOf("close owned"), m_listener->Events.indexOf("close owner"));
    EXPECT_EQ(m_listener->Events.count("close owned"), 1);
}

TEST_F(UKFormManagerTest, ForceClosedFormsAskNothingAndTellNoListener)
{
    TfrmTestUnique *owner = Open("owner");
    TfrmTestUnique *dep = Open("dep", owner);
    // Both would refuse an ordinary close. Forcing the owner alone also takes its dependent down,
    // and neither close reaches the listener.
    owner->RefuseClose = true;
    dep->RefuseClose = true;
    QPointer<TfrmTestUnique> pOwner = owner, pDep = dep;
    m_listener->Events.clear();
    owner->ForceClose();
    PumpEvents();
    EXPECT_TRUE(pOwner.isNull());
    EXPECT_TRUE(pDep.isNull());
    EXPECT_TRUE(m_listener->Events.isEmpty());
}

TEST_F(UKFormManagerTest, ARaisingListenerDoesNotStopAnOpen)
{
    m_listener->RaiseOnOpen = true;
    bool isNew = false;
    TfrmTestUnique *form = Open("1", nullptr, false, &isNew);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(isNew);
    EXPECT_TRUE(form->isVisible());
    // The exception went to the application handler and not to the caller of OpenForm, so the form
    // was still shown and returned.
    EXPECT_EQ(m_handled, QStringList({"listener failed"}));
    EXPECT_EQ(m_manager->FindInstances("TestUnique", "1"), QList<TfrmUnique *>({form}));
}

TEST_F(UKFormManagerTest, OwnWindowStatesAndToggle)
{
    TfrmTestUnique *form = Open("1");
    EXPECT_EQ(form->WindowState(), 0);
    form->ToggleMaximized();
    EXPECT_EQ(form->WindowState(), 2);
    EXPECT_TRUE(form->SubWindow()->isMaximized());
    form->ToggleMaximized();
    EXPECT_EQ(form->WindowState(), 0);
    // A state the user picks on the child window is followed.
    form->SubWindow()->showMinimized();
    EXPECT_EQ(form->WindowState(), 1);
    // From minimized the toggle leads to maximized, not to normal: 1 becomes 2, while 2 becomes 0
    // as checked above.
    form->ToggleMaximized();
    EXPECT_EQ(form->WindowState(), 2);
}

TEST_F(UKFormManagerTest, AFailingSetUpFreesTheNewForm)
{
    struct TfrmFailing : TfrmUnique
    {
        explicit TfrmFailing(const TFormContext &c)
            : TfrmUnique(c)
        {
        }
        // Runs after construction, since a virtual call from the base constructor would not reach
        // this override. The form exists and is listed by then, so the manager has to undo the
        // listing and remove the child window.
        void InitForm() override { RaiseGUIError("не удалось"); }
    };
    TRegInfo reg;
    reg.Id = "Failing";
    reg.FormClass = FormClassOf<TfrmFailing>();
    reg.Register(*m_manager);
    EXPECT_THROW(m_manager->OpenForm("Failing"), EGUIException);
    EXPECT_TRUE(m_manager->FindInstances("Failing", "").isEmpty());
    EXPECT_TRUE(m_area->subWindowList().isEmpty());
}

TEST_F(UKFormManagerTest, AChildWindowLargerThanTheAreaShrinksIntoIt)
{
    // Bounds the settings of a larger screen put on the window once it is made.
    struct TSavedBounds : IUniqueFormListener
    {
        // A null Bounds leaves the window as it was opened. Otherwise the geometry changes during
        // the open event, and the window still has to end up inside the area.
        void FormEvent(TfrmUnique *form, int event) override
        {
            if (event == feOpened && !Bounds.isNull())
                form->SubWindow()->setGeometry(Bounds);
        }
        QRect Bounds;
    };
    // Parameters: the designed size, the least width of the content, the form's own least width.
    struct TfrmSized : TfrmUnique
    {
        explicit TfrmSized(const TFormContext &c)
            : TfrmUnique(c)
        {
            auto *layout = new QVBoxLayout(this);
            auto *label = new QLabel("Форма " + Key(), this);
            layout->addWidget(label);
            // GetParam gives an empty variant past the end, so a case lists values just up to the
            // last one it needs: {1100, 300, 0, 900} passes 0 for the label to reach the form's
            // least width.
            const auto param = [this](int i, int otherwise) { return GetParam(i).IsEmpty() ? otherwise : GetParam(i).AsInteger(); };
            resize(param(0, 240), param(1, 120));
            label->setMinimumWidth(param(2, 0));
            setMinimumWidth(param(3, 0));
        }
    };
    TRegInfo reg;
    reg.Id = "Sized";
    reg.FormClass = FormClassOf<TfrmSized>();
    reg.Register(*m_manager);
    auto saved = std::make_shared<TSavedBounds>();
    m_manager->AddFormListener(saved);
    // An expected extent of 0 stands for the whole area's, -1 for any.
    struct TCase
    {
        const char *Name;
        TVariantDynArray Params;
        QRect Saved;
        QSize Expected;
    };
    // "saved off the area" starts at (-60, 520) with height 200. In an area at most 600 high its
    // bottom would lie at 720, so the window has to move, but its 300x200 stays. In the two cases
    // with a least width of 1100 or 900, that minimum has to give way to the area's width.
    const QList<TCase> cases{
        {"designed larger", {1200, 900}, {}, {0, 0}},
        {"content wider", {400, 200, 1100}, {}, {0, -1}},
        {"form's least width wider", {1100, 300, 0, 900}, {}, {0, -1}},
        {"saved larger", {}, {300, 250, 1000, 700}, {0, 0}},
        {"saved off the area", {}, {-60, 520, 300, 200}, {300, 200}},
        {"saved inside", {}, {100, 80, 300, 200}, {300, 200}},
    };
    // A child window's geometry is relative to the area's viewport, so the rectangle to compare
    // with starts at (0, 0).
    const QRect area(QPoint(0, 0), m_area->viewport()->size());
    // In a larger area the oversized cases might fit as they are and would prove nothing.
    ASSERT_LE(area.width(), 800);
    ASSERT_LE(area.height(), 600);
    for (const TCase &c : cases)
    {
        saved->Bounds = c.Saved;
        TfrmUnique *form = nullptr;
        m_manager->OpenForm("Sized", c.Name, nullptr, form, c.Params);
        ASSERT_NE(form, nullptr) << c.Name;
        PumpEvents();
        const QRect bounds = form->SubWindow()->geometry();
        EXPECT_TRUE(area.contains(bounds)) << c.Name << ": " << bounds.x() << "," << bounds.y() << " "
                                           << bounds.width() << "x" << bounds.height();
        const auto expected = [](int value, int whole) { return value == 0 ? whole : value; };
        EXPECT_EQ(bounds.width(), expected(c.Expected.width(), area.width())) << c.Name;
        if (c.Expected.height() >= 0)
        {
            EXPECT_EQ(bounds.height(), expected(c.Expected.height(), area.height())) << c.Name;
        }
        // The form's geometry is relative to its child window, so that window's rectangle is moved
        // to the origin for this check.
        EXPECT_TRUE(QRect(QPoint(0, 0), bounds.size()).contains(form->geometry()))
            << c.Name << ": the form inside its frame";
        // QRect::contains is false for a null rectangle, so cases without saved bounds skip this;
        // "saved inside" is the one that can get here.
        if (area.contains(c.Saved))
        {
            EXPECT_EQ(bounds, c.Saved) << c.Name << ": bounds inside the area stay";
        }
        // Forced closed so that the next case starts with an empty area.
        form->ForceClose();
        PumpEvents();
    }
    m_manager->RemoveFormListener(saved);
}

// Three windows open, the third in front. A form that closes as it opens the next one (a
// reminder executed into a new document), or that the next one outlives (a wizard ending in
// its card), leaves the next one to come back, when it closes, to the third window: the
// window it came from, or the one under it, never the first window opened.
TEST_F(UKFormManagerTest, AClosedFormHandsTheFrontBackToTheWindowItCameFrom)
{
    Open("first");
    Open("second");
    TfrmTestUnique *third = Open("third");
    ASSERT_EQ(m_area->activeSubWindow(), third->SubWindow());
    // Closes the form, lets the activation settle and gives the key of the form now in front. If
    // no window is active, or the active one holds no TfrmUnique, the answer is "(none)", which
    // matches no key used here.
    const auto frontAfterClosing = [this](TfrmUnique *form) {
        form->CloseForm();
        PumpEvents(20);
        TfrmUnique *front = m_area->activeSubWindow() ? dynamic_cast<TfrmUnique *>(m_area->activeSubWindow()->widget())
                                                      : nullptr;
        return front ? front->Key() : QStringLiteral("(none)");
    };

    // Closed first, then the next one opened.
    TfrmTestUnique *reminder = Open("reminder");
    reminder->CloseForm();
    // Events have not been pumped since the close, so the reminder's window may still await
    // deletion. It must not become the place document goes back to.
    TfrmTestUnique *document = Open("document");
    PumpEvents(20);
    EXPECT_EQ(frontAfterClosing(document), "third");

    // The next one opened first, then closed by force.
    TfrmTestUnique *wizard = Open("wizard");
    TfrmTestUnique *card = Open("card");
    // card was opened from wizard, so its way back would lead there. With wizard gone it has to
    // lead on to the third window.
    wizard->ForceClose();
    PumpEvents(20);
    EXPECT_EQ(m_area->activeSubWindow(), card->SubWindow());
    EXPECT_EQ(frontAfterClosing(card), "third");
}

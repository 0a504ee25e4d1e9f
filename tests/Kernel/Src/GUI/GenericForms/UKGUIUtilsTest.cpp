/*
 * Exercises the GUI helpers: message boxes, finding and focusing editors by field name, colour and
 * bar drawing, temporary cursors and notices about freed objects. A message box blocks its caller,
 * so the box tests queue the answer in a TDialogAnswerer before they ask the question. Editors are
 * bound through the dynamic properties DataField and DataSource, which lets the finders run
 * without a dataset. Table-driven tests open a SCOPED_TRACE for a row, so that a failure names it.
 */
#include "UKDelayedCursor.h"
#include "UKGUIUtils.h"
#include "WindowTestSupport.h"

#include "../../Persistence/TestCoatedClasses.h"

#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace WindowTest;

namespace {

// A data source as the datasets' data source is one: it tells which object it shows.
class TTestSource : public QObject, public ICoatedObjectSource
{
public:
    TCoatedObject *Shown = nullptr;
    TCoatedObject *ShownCoatedObject() const override { return Shown; }
};

// Makes an editor that the finders take as bound to a field. With a null source the DataSource
// property is not set at all, as for an editor whose object does not matter. The parent owns the
// editor.
QLineEdit *BoundEdit(QWidget *parent, const QString &name, const QString &field, QObject *source)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setProperty("DataField", field);
    if (source)
        e->setProperty("DataSource", QVariant::fromValue<QObject *>(source));
    return e;
}

} // namespace

// ---- Message boxes ----

TEST(UKGUIUtilsTest, MessageBoxesHaveTheirButtonsDefaultsAndAnswers)
{
    struct Case
    {
        const char *name;
        // Gives all questions one signature: the bool of AskYesNo becomes 0 or 1, and the plain
        // message returns a fixed 0.
        std::function<int()> ask;
        QStringList buttons;     // texts in order
        QString defaultButton;   // text
        QMessageBox::Icon icon;
        std::function<void(QMessageBox *)> answer;
        int expected;
    };
    // Returns the click as a function instead of clicking now, because the box does not exist
    // until ask runs.
    auto click = [](const QString &text) {
        return [text](QMessageBox *box) { Click(FindButton(box, text)); };
    };
    auto escape = [](QMessageBox *box) {
        // Sent straight to the box, so the result does not depend on which widget has the
        // keyboard.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &key);
    };
    const QStringList yesNoCancel = {"Да", "Нет", "Отмена"};
    // AskYesNoCancel uses 2 for yes, 1 for no and 0 for cancel, both for the default button and
    // for the answer. The last row keeps the two apart: the default is 2, "Да", but "Отмена" is
    // clicked and 0 comes back.
    const Case cases[] = {
        {"OK", [] { ShowMessageOK("Готово", mikInformation); return 0; }, {"OK"}, "OK", QMessageBox::Information,
         click("OK"), 0},
        {"Yes/No, Yes default", [] { return int(AskYesNo("Удалить?", mikQuestion, true)); }, {"Да", "Нет"}, "Да",
         QMessageBox::Question, click("Да"), 1},
        {"Yes/No, No default", [] { return int(AskYesNo("Удалить?", mikWarning, false)); }, {"Да", "Нет"}, "Нет",
         QMessageBox::Warning, click("Нет"), 0},
        {"Yes/No/Cancel: Yes", [] { return AskYesNoCancel("Сохранить?", mikQuestion, 2); }, yesNoCancel, "Да",
         QMessageBox::Question, click("Да"), 2},
        {"Yes/No/Cancel: No", [] { return AskYesNoCancel("Сохранить?", mikError, 1); }, yesNoCancel, "Нет",
         QMessageBox::Critical, click("Нет"), 1},
        {"Yes/No/Cancel, Default 0: Escape", [] { return AskYesNoCancel("Сохранить?", mikQuestion, 0); },
         yesNoCancel, "Отмена", QMessageBox::Question, escape, 0},
        {"Yes/No/Cancel: Cancel", [] { return AskYesNoCancel("Сохранить?", mikQuestion, 2); }, yesNoCancel, "Да",
         QMessageBox::Question, click("Отмена"), 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        TDialogAnswerer answerer;
        answerer.Then([&](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            // A failing ASSERT leaves only this lambda; the test itself goes on.
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), MessageBoxCaption());
            EXPECT_EQ(box->icon(), c.icon);
            QStringList texts;
            for (QAbstractButton *b : box->buttons())
                texts.append(b->text());
            // Texts are looked up one by one, so the order in which the platform lays out the
            // buttons does not matter; comparing the sizes afterwards rules out an extra button.
            for (const QString &t : c.buttons)
                EXPECT_TRUE(texts.contains(t)) << t.toStdString();
            EXPECT_EQ(texts.size(), c.buttons.size());
            ASSERT_NE(box->defaultButton(), nullptr);
            EXPECT_EQ(box->defaultButton()->text(), c.defaultButton);
            c.answer(box);
        });
        // Returns once the queued answer has closed the box, so the checks in the lambda run
        // during this call.
        EXPECT_EQ(c.ask(), c.expected);
        EXPECT_TRUE(answerer.AllAnswered());
    }
    EXPECT_FALSE(MessageBoxCaption().isEmpty());
}

TEST(UKGUIUtilsTest, MessageBoxGrabbedToPng)
{
    QTemporaryDir dir;
    TDialogAnswerer answerer;
    answerer.Then([&](QWidget *dialog) {
        EXPECT_TRUE(GrabToPng(dialog, ShotPath("MessageBoxYesNoCancel.png", dir.path())));
        // A blank picture has one colour; more than four shows that something was drawn.
        EXPECT_GT(DistinctColours(dialog->grab().toImage()), 4);
        Click(FindButton(dialog, "Отмена"));
    });
    EXPECT_EQ(AskYesNoCancel("Сохранить изменения?", mikQuestion, 2), 0);
}

// ---- Finders ----

TEST(UKGUIUtilsTest, FindControlByFieldNameMatchesNameTabStopAndObject)
{
    CoatedTest::TItem shown;
    CoatedTest::TItem other;
    TTestSource source;
    source.Shown = &shown;
    TTestSource otherSource;
    otherSource.Shown = &other;

    QWidget root;
    auto *layout = new QVBoxLayout(&root);
    // First in child order but reachable by click alone, so it wins a plain search and is passed
    // over when tab stops are required.
    QLineEdit *noStop = BoundEdit(&root, "edNoStop", "Name", &otherSource);
    noStop->setFocusPolicy(Qt::ClickFocus);
    // The spellings "NAME" and "name" are both found by a search for "Name", so the comparison has
    // to ignore case.
    QLineEdit *otherObject = BoundEdit(&root, "edOther", "NAME", &otherSource);
    QLineEdit *ofShown = BoundEdit(&root, "edShown", "name", &source);
    QLineEdit *unbound = new QLineEdit(&root);
    for (QWidget *w : {static_cast<QWidget *>(noStop), static_cast<QWidget *>(otherObject),
                       static_cast<QWidget *>(ofShown), static_cast<QWidget *>(unbound)})
        layout->addWidget(w);

    struct Case
    {
        const char *name;
        QStringList fields;
        bool onlyTabStops;
        TCoatedObject *object;
        QWidget *expected;
    };
    // The object is matched by address. The address of root stands for an object no source shows,
    // so the finder must not dereference it. In the last row "Birth" finds nothing, and the search
    // goes on to "Name".
    const Case cases[] = {
        {"first in child order", {"Name"}, false, nullptr, noStop},
        {"tab stops only", {"Name"}, true, nullptr, otherObject},
        {"of the object", {"Name"}, false, &shown, ofShown},
        {"no such field", {"Birth"}, false, nullptr, nullptr},
        {"object nobody shows", {"Name"}, false, reinterpret_cast<TCoatedObject *>(&root), nullptr},
        {"first name found wins", {"Birth", "Name"}, true, nullptr, otherObject},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindControlByFieldNames(&root, c.fields, c.onlyTabStops, c.object), c.expected);
    }
    QString field;
    EXPECT_TRUE(GetDataFieldProp(ofShown, field));
    EXPECT_EQ(field, "name");
    EXPECT_FALSE(GetDataFieldProp(unbound, field));
    QObject *src = nullptr;
    EXPECT_TRUE(GetDataSourceProp(ofShown, src));
    EXPECT_EQ(src, &source);
    EXPECT_FALSE(GetDataSourceProp(unbound, src));
}

TEST(UKGUIUtilsTest, FocusControlByFieldNamesShowsTheOuterPageBeforeTheInner)
{
    QWidget root;
    root.setObjectName("root");
    auto *layout = new QVBoxLayout(&root);
    auto *outer = new QTabWidget(&root);
    layout->addWidget(outer);
    // The editor will sit on the second page of both tab widgets, so both have to switch before it
    // can be seen.
    outer->addTab(new QWidget, "Общие");
    auto *outerPage = new QWidget;
    outer->addTab(outerPage, "Ещё");
    auto *inner = new QTabWidget(outerPage);
    (new QVBoxLayout(outerPage))->addWidget(inner);
    inner->addTab(new QWidget, "Первая");
    auto *innerPage = new QWidget;
    inner->addTab(innerPage, "Вторая");
    QLineEdit *edit = BoundEdit(innerPage, "edNotes", "Notes", nullptr);
    (new QVBoxLayout(innerPage))->addWidget(edit);
    root.show();
    ASSERT_TRUE(WaitUntil([&] { return root.isVisible(); }));

    QStringList switched;
    // Connected after the pages are in, because adding the first page to a QTabWidget also emits
    // currentChanged and would end up in the list.
    QObject::connect(outer, &QTabWidget::currentChanged, [&] { switched << "outer"; });
    QObject::connect(inner, &QTabWidget::currentChanged, [&] { switched << "inner"; });
    // QApplication::focusWidget() needs an active window; activation goes through the event loop,
    // hence the PumpEvents before the focus is read.
    root.activateWindow();
    EXPECT_EQ(FocusControlByFieldNames(&root, {"Notes"}), edit);
    EXPECT_EQ(outer->currentWidget(), outerPage);
    EXPECT_EQ(inner->currentWidget(), innerPage);
    EXPECT_EQ(switched, QStringList({"outer", "inner"}));
    PumpEvents();
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(FocusControlByFieldNames(&root, {"Missing"}), nullptr);
}

TEST(UKGUIUtilsTest, ReadOnlyLookTakesTheTabStopAndTheReadOnlyProperty)
{
    QLineEdit edit;
    SetControlReadOnlyLook(&edit, true, Qt::yellow);
    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_FALSE(edit.focusPolicy() & Qt::TabFocus);
    SetControlReadOnlyLook(&edit, false, Qt::yellow);
    EXPECT_FALSE(edit.isReadOnly());
    EXPECT_TRUE(edit.focusPolicy() & Qt::TabFocus);
    // Both calls passed yellow, so the background is yellow after leaving the read-only look as
    // well: the colour is the caller's choice and is not reset.
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(Qt::yellow));
}

TEST(UKGUIUtilsTest, FindParentOfClassSkipsTheControlItself)
{
    QTabWidget tabs;
    auto *page = new QWidget;
    tabs.addTab(page, "x");
    auto *inner = new QTabWidget(page);
    // inner is itself a QTabWidget, so a search that started with the control would give inner
    // instead of tabs.
    EXPECT_EQ((FindParentOfClass<QTabWidget>(inner)), &tabs);
    EXPECT_EQ((FindParentOfClass<QLineEdit>(inner)), nullptr);
    // QTabWidget keeps its pages in an inner stacked widget, so the page's direct parent is not
    // the tab widget.
    EXPECT_EQ(TabWidgetOfPage(page), &tabs);
    // inner lies on a page but is not a page itself, so the answer is null.
    EXPECT_EQ(TabWidgetOfPage(inner), nullptr);
}

// ---- Scaling, colours, painting ----

TEST(UKGUIUtilsTest, AtNinetySixDotsPerInchScalingChangesNothing)
{
    if (!IsDefaultDPI())
        GTEST_SKIP() << "screen is not at 96 dpi";
    EXPECT_EQ(ScaleToScreenDPI(123), 123);
    QWidget w;
    w.setGeometry(10, 20, 300, 200);
    w.setMinimumSize(50, 40);
    ApplyScale(&w, true);
    EXPECT_EQ(w.geometry(), QRect(10, 20, 300, 200));
    EXPECT_EQ(w.minimumSize(), QSize(50, 40));
}

TEST(UKGUIUtilsTest, LightnessFollowsThePlatformsHlsScale)
{
    // Luminance as the platform's colour dialog shows it for the standard colours.
    struct Case
    {
        QColor colour;
        int lightness;
        bool light;
    };
    // Lightness runs from 0 to 240 and is the mean of the largest and smallest component. Red
    // gives (255 + 0) / 2 * 240 / 255 = 120; grey 192 gives 180.7, rounded to 181. A value of 120
    // already counts as light, 60 does not.
    const Case cases[] = {
        {QColor(0, 0, 0), 0, false},        {QColor(255, 255, 255), 240, true},
        {QColor(255, 0, 0), 120, true},     {QColor(0, 0, 128), 60, false},
        {QColor(128, 128, 128), 120, true}, {QColor(192, 192, 192), 181, true},
        {QColor(128, 0, 0), 60, false},     {QColor(255, 255, 0), 120, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.colour.name().toStdString());
        EXPECT_EQ(ColorLightness(c.colour), c.lightness);
        EXPECT_EQ(IsLightColor(c.colour), c.light);
    }
}

TEST(UKGUIUtilsTest, PercentBarOfOneAndAHalfFillsTheWidthAndSaysOneHundredFifty)
{
    // The value is a fraction and the text is not capped at one hundred, unlike the bar, which can
    // fill no more than the width.
    EXPECT_EQ(PercentBarText(1.5), "150%");
    EXPECT_EQ(PercentBarText(0.254), "25%");
    QImage image(200, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::white);
    {
        // The block ends the painter before the pixels are read.
        QPainter p(&image);
        DrawPercentBar(&p, palette, image.rect(), false, Qt::black, false, QColor(0, 0, 160), 1.5);
    }
    // The bar reaches the right edge; inside the frame it is the bar colour.
    EXPECT_EQ(image.pixelColor(198, 2), QColor(0, 0, 160));
    EXPECT_EQ(image.pixelColor(1, 17), QColor(0, 0, 160));

    image.fill(Qt::white);
    {
        QPainter p(&image);
        DrawPercentBar(&p, palette, image.rect(), false, Qt::black, false, QColor(0, 0, 160), 0.25);
    }
    // A quarter of 200 is about 50 pixels, so x = 20 lies in the bar and x = 150 lies past it on
    // the white background.
    EXPECT_EQ(image.pixelColor(20, 2), QColor(0, 0, 160));
    EXPECT_EQ(image.pixelColor(150, 2), QColor(Qt::white));
}

TEST(UKGUIUtilsTest, RecallPenFontBrushPutsBackWhatItSaved)
{
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter p(&image);
    p.setPen(Qt::red);
    p.setBrush(Qt::blue);
    {
        // The returned object restores when the block ends and has to be held in a variable; a
        // discarded temporary would restore at once. rfPen asks for the pen alone, so the yellow
        // brush outlasts the block.
        auto recall = RecallPenFontBrush(&p, rfPen);
        p.setPen(Qt::green);
        p.setBrush(Qt::yellow);
    }
    EXPECT_EQ(p.pen().color(), QColor(Qt::red));
    EXPECT_EQ(p.brush().color(), QColor(Qt::yellow));
}

// ---- Cursors and freed objects ----

TEST(UKGUIUtilsTest, ChangedCursorComesBackWhenReleased)
{
    // Override cursors are shared by the whole application, so one left behind by another test
    // would spoil the checks below.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        ICursorHolderPtr hourglass = HourGlassCursor();
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            // The inner block releases its holder first, which brings back the wait cursor;
            // releasing the outer one then leaves no override at all.
            ICursorHolderPtr cross = ChangeCursor(Qt::CrossCursor);
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
        }
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(UKGUIUtilsTest, NexusReportsFreedComponentsWithTheUserData)
{
    int userData = 7;
    QList<QObject *> freed;
    // Keeps just the address of o, since the object is being freed; the list is compared after
    // both are gone.
    TComponentNexus nexus([&](void *data, QObject *o) {
        EXPECT_EQ(data, &userData);
        freed.append(o);
    }, &userData);
    auto *a = new QObject;
    auto *b = new QObject;
    nexus.Watch(a);
    nexus.Watch(b);
    // Freed in the reverse order of Watch, so {b, a} shows that notices follow the deletions and
    // not the order of watching.
    delete b;
    delete a;
    EXPECT_EQ(freed, QList<QObject *>({b, a}));
    // A nexus without a callback is refused when it is made, not when the first object is freed.
    EXPECT_THROW(TComponentNexus(nullptr, nullptr), EKernel);
}

/*
 * Drives a task bar attached to a QMdiArea and checks both directions: windows that open, close,
 * activate or change title must show in the buttons, and clicks on buttons must act on the
 * windows. The fixture builds a host with the area above the bar, and Open adds a window and makes
 * it active. With grouping on, windows with forms of one type share a leader button, which lists
 * them in a popup. Events are pumped after window changes, before their effect is checked. The
 * later tests cover button widths, captions, the gradient and icons.
 */
#include "qvTaskBar.h"

#include "UKException.h"
#include "WindowTestSupport.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace WindowTest;

namespace {

// Two form types for the grouping tests. Neither has Q_OBJECT, so Qt's meta-object names both
// QWidget and only the C++ type tells them apart.
class TFormA : public QWidget
{
};
class TFormB : public QWidget
{
};

class TaskBar : public ::testing::Test
{
protected:
    // The bar is fully set up before a test opens its first window, so every window gets its
    // button as it comes. The width tests count on 108, the gradient test on a height of 26.
    void SetUp() override
    {
        host.resize(700, 400);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        area = new QMdiArea(&host);
        bar = new TqvTaskBar(&host);
        bar->setFixedHeight(26);
        bar->SetButtonWidth(108);
        bar->SetAutoCreateButtons(true);
        bar->SetSyncCaptions(true);
        bar->SetMdiArea(area);
        layout->addWidget(area, 1);
        layout->addWidget(bar);
        host.show();
        PumpEvents();
    }
    void TearDown() override
    {
        // subWindowList returns a list of its own, so deleting windows does not disturb the loop.
        // The windows go while the bar still exists.
        for (QMdiSubWindow *w : area->subWindowList())
            delete w;
        PumpEvents();
    }

    // The form type decides which windows count as similar. The new window is always activated, so
    // the last one opened is the active one.
    template <class F = TFormA>
    QMdiSubWindow *Open(const QString &title)
    {
        auto *form = new F();
        form->setWindowTitle(title);
        QMdiSubWindow *w = area->addSubWindow(form);
        // Makes close() delete the window as well as hide it, which the tests that close windows
        // depend on.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(200, 120);
        w->show();
        area->setActiveSubWindow(w);
        PumpEvents();
        return w;
    }
    // Returns the shown buttons in the bar's order. Grouped windows keep their own buttons in
    // Buttons(), but those are hidden and left out here.
    QList<TTaskBarButton *> Visible() const
    {
        QList<TTaskBarButton *> out;
        for (TTaskBarButton *b : bar->Buttons())
            if (!b->isHidden())
                out << b;
        return out;
    }

    // The host is the Qt parent of the area and the bar, so both are destroyed with it.
    QWidget host;
    QMdiArea *area = nullptr;
    TqvTaskBar *bar = nullptr;
};

} // namespace

TEST_F(TaskBar, AButtonForAnythingButAChildWindowIsRefused)
{
    QWidget plain;
    try {
        // Built directly on a plain widget: the constructor must throw, and the bar must not be
        // left with a button in its list.
        TTaskBarButton button(&plain, bar);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Owner must be form."));
    }
    EXPECT_TRUE(bar->Buttons().isEmpty());
}

TEST_F(TaskBar, ButtonsComeWithTheWindowsAndThePressedOneFollowsTheActiveWindow)
{
    QMdiSubWindow *a = Open(QStringLiteral("Первое"));
    QMdiSubWindow *b = Open(QStringLiteral("Второе"));
    ASSERT_EQ(bar->Buttons().size(), 2);
    TTaskBarButton *ba = bar->FindButton(a), *bb = bar->FindButton(b);
    EXPECT_EQ(ba->DisplayedCaption(), QStringLiteral("Первое"));
    EXPECT_FALSE(ba->isChecked());
    EXPECT_TRUE(bb->isChecked());
    area->setActiveSubWindow(a);
    PumpEvents();
    EXPECT_TRUE(ba->isChecked());
    EXPECT_FALSE(bb->isChecked());
    // Captions follow the windows.
    a->widget()->setWindowTitle(QStringLiteral("Новое"));
    PumpEvents();
    EXPECT_EQ(ba->DisplayedCaption(), QStringLiteral("Новое"));
    // The button goes with its window.
    b->close();
    PumpEvents();
    EXPECT_EQ(bar->Buttons().size(), 1);
    EXPECT_EQ(bar->FindButton(b), nullptr);
}

TEST_F(TaskBar, ClickingThePressedButtonMinimizesAndRestoresTheWindowToItsState)
{
    // In the second round the window is maximized first, so restoring it must bring back the
    // maximized state and not the normal one.
    for (const bool maximized : {false, true}) {
        QMdiSubWindow *w = Open(QStringLiteral("Окно"));
        if (maximized)
            w->showMaximized();
        PumpEvents();
        TTaskBarButton *button = bar->FindButton(w);
        ASSERT_TRUE(button->isChecked());
        Click(button);
        PumpEvents();
        EXPECT_TRUE(w->isMinimized()) << maximized;
        Click(button);
        PumpEvents();
        EXPECT_FALSE(w->isMinimized()) << maximized;
        EXPECT_EQ(w->isMaximized(), maximized);
        // Removes the window so that the second round starts with an empty area.
        delete w;
        PumpEvents();
    }
}

TEST_F(TaskBar, ClickingTheButtonOfAnotherWindowBringsItForward)
{
    QMdiSubWindow *a = Open(QStringLiteral("А"));
    QMdiSubWindow *b = Open(QStringLiteral("Б"));
    // Clicking the button of the active window would minimize it, so the test first makes sure
    // that the other window is active.
    ASSERT_EQ(area->activeSubWindow(), b);
    Click(bar->FindButton(a));
    PumpEvents();
    EXPECT_EQ(area->activeSubWindow(), a);
    EXPECT_FALSE(a->isMinimized());
}

TEST_F(TaskBar, SimilarWindowsShareOneButtonWithATriangleAndAListOfThem)
{
    bar->SetGroupSimilar(true);
    QMdiSubWindow *a1 = Open<TFormA>(QStringLiteral("Карточка 1"));
    Open<TFormB>(QStringLiteral("Другое"));
    QMdiSubWindow *a2 = Open<TFormA>(QStringLiteral("Карточка 2"));
    // Three windows give two shown buttons: the second TFormA window joins the first one's button
    // although another type was opened between them.
    ASSERT_EQ(Visible().size(), 2);
    TTaskBarButton *leader = bar->FindButton(a1);
    // The leader is not part of the count, so a group of two windows has one member.
    EXPECT_EQ(leader->MemberCount(), 1);
    EXPECT_TRUE(bar->FindButton(a2)->isHidden());
    // The leader shows the active member and stands pressed for it.
    EXPECT_TRUE(leader->isChecked());
    EXPECT_EQ(leader->DisplayedCaption(), QStringLiteral("Карточка 2"));

    // Looks for the triangle at fixed distances from the right edge: black at 11 pixels in on rows
    // 9 and 11, not black below it on row 15 or further left at 16 pixels in. Moving the triangle
    // in the drawing code means changing these points.
    const QImage image = leader->grab().toImage();
    const int w = leader->width();
    EXPECT_EQ(QColor(image.pixel(w - 11, 11)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(w - 11, 9)), QColor(Qt::black));
    EXPECT_NE(QColor(image.pixel(w - 11, 15)), QColor(Qt::black));
    EXPECT_NE(QColor(image.pixel(w - 16, 9)), QColor(Qt::black));
    // An ungrouped button has none.
    EXPECT_NE(QColor(Visible()[1]->grab().toImage().pixel(w - 11, 11)), QColor(Qt::black));

    // On a leader a click opens the list, where on a single window's pressed button it would
    // minimize the window.
    Click(leader);
    PumpEvents();
    TTaskBarGroupPopup *popup = bar->GroupPopup();
    ASSERT_TRUE(popup->isVisible());
    ASSERT_EQ(popup->Items().size(), 2);
    EXPECT_EQ(popup->Items()[0].Text, QStringLiteral("Карточка 1"));
    EXPECT_FALSE(popup->Items()[0].Checked);
    EXPECT_TRUE(popup->Items()[1].Checked);
    EXPECT_EQ(popup->height(), 2 * TTaskBarGroupPopup::ItemHeight);
    const QImage list = popup->grab().toImage();
    GrabToPng(popup, ShotPath(QStringLiteral("taskbar-group-popup.png")));
    // With rows 22 pixels high, 22 + 11 = 33 is the middle of the second row. The mark covers
    // column 5 but not column 1, and the first row has none.
    EXPECT_EQ(QColor(list.pixel(5, 22 + 11)), QColor(Qt::black)); // the mark of the active one
    EXPECT_NE(QColor(list.pixel(5, 11)), QColor(Qt::black));
    EXPECT_NE(QColor(list.pixel(1, 22 + 11)), QColor(Qt::black));
    // Choosing the other one activates it.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(30, 11), popup->mapToGlobal(QPointF(30, 11)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // Sent straight to the popup, with no press before it: the release alone makes the choice. Its
    // y of 11 falls in the first row, which is the first card.
    QApplication::sendEvent(popup, &release);
    PumpEvents();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(area->activeSubWindow(), a1);
    EXPECT_EQ(leader->DisplayedCaption(), QStringLiteral("Карточка 1"));
}

TEST_F(TaskBar, ClosingAGroupLeaderKeepsTheGroupUnderItsFirstMemberAtTheLeadersPlace)
{
    bar->SetGroupSimilar(true);
    QMdiSubWindow *a1 = Open<TFormA>(QStringLiteral("А1"));
    QMdiSubWindow *b = Open<TFormB>(QStringLiteral("Б"));
    QMdiSubWindow *a2 = Open<TFormA>(QStringLiteral("А2"));
    Open<TFormA>(QStringLiteral("А3"));
    // Three TFormA windows: the leader and two members.
    ASSERT_EQ(bar->FindButton(a1)->MemberCount(), 2);
    a1->close();
    PumpEvents();
    const QList<TTaskBarButton *> visible = Visible();
    ASSERT_EQ(visible.size(), 2);
    // The next window of the group takes over as leader and keeps the first place, ahead of the
    // TFormB window that was opened before it. Its member count drops from 2 to 1.
    EXPECT_EQ(visible[0], bar->FindButton(a2));
    EXPECT_EQ(visible[1], bar->FindButton(b));
    EXPECT_EQ(visible[0]->MemberCount(), 1);
    EXPECT_LT(visible[0]->x(), visible[1]->x());
    // Grouping off lines every window up again.
    bar->SetGroupSimilar(false);
    // The three windows left each have a shown button again, and no button keeps members.
    EXPECT_EQ(Visible().size(), 3);
    for (TTaskBarButton *button : bar->Buttons())
        EXPECT_EQ(button->MemberCount(), 0);
}

TEST_F(TaskBar, ButtonsShareTheBarUpToTheirWidthAndLongCaptionsEndInDots)
{
    const QString longCaption = QStringLiteral("Очень длинный заголовок окна со многими словами");
    for (int i = 0; i < 3; ++i)
        Open(longCaption);
    // Three buttons need 3 * 108 = 324 pixels, which fits the bar, so each has its full width.
    for (TTaskBarButton *b : bar->Buttons())
        EXPECT_EQ(b->width(), 108);
    for (int i = 0; i < 5; ++i)
        Open(QStringLiteral("Окно"));
    // Eight buttons would need 864 pixels, more than the bar has, so they share it equally with
    // the remainder dropped: a bar of 700 gives 87 each.
    const int expected = bar->width() / 8;
    ASSERT_LT(expected, 108);
    for (TTaskBarButton *b : bar->Buttons())
        EXPECT_EQ(b->width(), expected);

    TTaskBarButton *b = bar->Buttons().first();
    const QString shown = b->DisplayedCaption();
    const QFontMetrics fm(b->font());
    // Room left for the text: a button 87 wide has 59 pixels less the margin.
    const int available = b->width() - TTaskBarButton::Margin - 28;
    ASSERT_TRUE(shown.endsWith(QStringLiteral("...")));
    // Takes off the three dots, so that the rest can be compared with the start of the full
    // caption.
    const QString prefix = shown.chopped(3);
    EXPECT_TRUE(longCaption.startsWith(prefix));
    EXPECT_LE(fm.horizontalAdvance(shown), available);
    // The longest prefix that fits.
    EXPECT_GT(fm.horizontalAdvance(longCaption.left(prefix.size() + 1) + QStringLiteral("...")), available);
    // A caption that fits stays whole.
    EXPECT_EQ(bar->Buttons().last()->DisplayedCaption(), QStringLiteral("Окно"));
}

TEST_F(TaskBar, ScrollingToTheLeftMovesTheCaptionAndWrapsItAround)
{
    QMdiSubWindow *w = Open(QStringLiteral("Очень длинный заголовок окна со многими словами"));
    bar->SetScrollType(stLeft);
    EXPECT_TRUE(bar->IsScrolling());
    TTaskBarButton *b = bar->FindButton(w);
    const QString first = b->DisplayedCaption();
    // Only the first five characters are compared, because how much of the caption fits depends on
    // the font.
    EXPECT_TRUE(QStringLiteral("Очень длинный").startsWith(first.left(5)));
    // Scrolls by hand, so the test need not wait. Each call drops one character from the front:
    // "Очень", then "чень", then "ень".
    bar->ScrollCaptions();
    EXPECT_TRUE(b->DisplayedCaption().startsWith(QStringLiteral("чень")));
    bar->ScrollCaptions();
    EXPECT_TRUE(b->DisplayedCaption().startsWith(QStringLiteral("ень")));
    // Switching scrolling off brings back the caption cut from its start with dots, whatever
    // position it had reached.
    bar->SetScrollType(stNone);
    EXPECT_FALSE(bar->IsScrolling());
    EXPECT_TRUE(b->DisplayedCaption().endsWith(QStringLiteral("...")));
}

TEST_F(TaskBar, TheGradientRunsFromTheFirstColourToTheSecond)
{
    bar->SetColor1(QColor(255, 0, 0));
    bar->SetColor2(QColor(0, 0, 255));
    bar->SetGradOrientation(goVertical);
    // No window is open, so no button covers the background pixels read here.
    QImage image = bar->grab().toImage();
    // With 26 rows the colour runs over 25 steps, from row 0 to row 25, so the two end rows hold
    // the exact colours.
    ASSERT_EQ(image.height(), 26);
    EXPECT_EQ(QColor(image.pixel(5, 0)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(5, 25)), QColor(0, 0, 255));
    // Row 13 of 26: 255 - 255*13/25 = 122.4 and 255*13/25 = 132.6, rounded.
    EXPECT_EQ(QColor(image.pixel(5, 13)), QColor(122, 0, 133));
    bar->SetGradOrientation(goHorizontal);
    image = bar->grab().toImage();
    const int w = image.width();
    EXPECT_EQ(QColor(image.pixel(0, 10)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(w - 1, 10)), QColor(0, 0, 255));
    // Without a gradient both ends must match. Which colour they have is not checked.
    bar->SetGradOrientation(goNone);
    image = bar->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(0, 10)), QColor(image.pixel(w - 1, 10)));
}

// A window comes forward, and gets its button, before it has taken its picture: the button
// shows the picture once the window takes it, and a later one too, never the program's.
TEST_F(TaskBar, TheButtonShowsTheWindowsOwnPictureTakenAfterItCameForward)
{
    const auto picture = [](const QColor &colour) {
        QPixmap pixmap(16, 16);
        pixmap.fill(colour);
        return QIcon(pixmap);
    };
    // QIcon has no comparison of its own, so icons are compared as images of 16 by 16 pixels.
    const auto shown = [](const QIcon &icon) { return icon.pixmap(16, 16).toImage(); };
    // A window without an icon of its own reports the application's, so red on the button would
    // mean that it kept that one.
    QApplication::setWindowIcon(picture(Qt::red));
    QMdiSubWindow *w = Open("Организации и частные лица");
    TTaskBarButton *button = bar->FindButton(w);
    ASSERT_NE(button, nullptr);
    for (const QColor &colour : {QColor(Qt::darkGreen), QColor(Qt::blue)})
    {
        w->setWindowIcon(picture(colour));
        PumpEvents();
        EXPECT_EQ(shown(button->icon()), shown(picture(colour))) << colour.name().toStdString();
    }
    // The application icon is shared by the whole process, so it is cleared for the tests that run
    // afterwards.
    QApplication::setWindowIcon(QIcon());
}

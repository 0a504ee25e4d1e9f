// The window sweeps' own checks, on windows made to fail them.
#include "WindowSweepChecks.h"

#include <QDialog>
#include <QMdiArea>
#include <gtest/gtest.h>

// A title is whole while its title bar draws all of it and cut once the window is too narrow
// for it: the check goes by the text drawn, at every width between.
TEST(WindowSweepChecks, ATitleFitsWhileItsTitleBarDrawsItWholeAndNotOnceTheWindowIsTooNarrow)
{
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    QMdiSubWindow *sub = area.addSubWindow(new QWidget);
    sub->setWindowTitle(QStringLiteral("Доходы и расходы по статьям (Анна Петровна Крылова)"));
    sub->show();
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Сохранение отчета под новым именем"));
    dialog.show();
    const std::pair<QWidget *, std::function<bool()>> windows[] = {
        {sub, [&] { return WindowSweep::TitleFits(sub); }},
        {&dialog, [&] { return WindowSweep::TopLevelTitleFits(&dialog); }},
    };
    for (const auto &[window, fits] : windows) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        int whole = 0, cut = 0;
        for (int width = 700; width >= 150; width -= 5) {
            window->resize(width, 300);
            WindowTest::PumpEvents();
            const QString shown = WindowSweep::ShownTitle(window);
            SCOPED_TRACE(testing::Message() << width << " pixels: \"" << shown.toStdString() << "\"");
            if (shown == window->windowTitle()) {
                ++whole;
                EXPECT_TRUE(fits());
            } else {
                ++cut;
                // Elided at its end, as the style cuts a title.
                EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
                EXPECT_TRUE(window->windowTitle().startsWith(shown.chopped(1)));
                EXPECT_FALSE(fits());
            }
        }
        EXPECT_GT(whole, 0);
        EXPECT_GT(cut, 0);
    }
}

// A panel set wider than its window is drawn past the window's edge: the check names it and its
// controls with the window's caption, by where they are drawn, while a button far down a scrolled
// area's content is only out of its viewport, within reach by scrolling, and is not named.
TEST(WindowSweepChecks, APanelDrawnPastItsWindowsEdgeIsToldButAScrolledAreasContentIsNot)
{
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("frmTotals"));
    QMdiSubWindow *sub = area.addSubWindow(form);
    sub->setWindowTitle(QStringLiteral("Календарь"));
    sub->show();
    sub->showMaximized();
    WindowTest::PumpEvents();
    auto *panel = new QFrame(form);
    panel->setObjectName(QStringLiteral("pnlTotals"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *label = new QLabel(QStringLiteral("Расходы"), panel);
    label->setObjectName(QStringLiteral("lblExpenses"));
    label->setGeometry(150, 10, 100, 20);
    auto *scroll = new QScrollArea(form);
    scroll->setGeometry(0, 0, 200, 200);
    auto *content = new QWidget;
    content->resize(180, 1000);
    auto *far = new QPushButton(QStringLiteral("Далее"), content);
    far->setObjectName(QStringLiteral("btnFar"));
    far->setGeometry(10, 900, 100, 30);
    scroll->setWidget(content);
    scroll->show();
    panel->show();
    const int width = form->width();
    ASSERT_GT(width, 400);
    // 100 pixels of the panel's 300 lie past the right edge; its label's last 50 of 100 as well.
    panel->setGeometry(width - 200, 0, 300, 200);
    WindowTest::PumpEvents();
    const QStringList findings = WindowSweep::OutOfSightFindings(form);
    EXPECT_EQ(findings.filter(QStringLiteral("pnlTotals reaches past the window \"Календарь\" (its right edge by 100 pixels; 200 of 300 pixels wide"))
                  .size(),
              1)
        << findings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(findings.filter(QStringLiteral("lblExpenses reaches past the window \"Календарь\" (its right edge by 50 pixels; 50 of 100 pixels wide"))
                  .size(),
              1)
        << findings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(findings.size(), 2) << findings.join(QLatin1Char('\n')).toStdString();
    // Drawn within the window again, nothing is told.
    panel->setGeometry(width - 300, 0, 300, 200);
    WindowTest::PumpEvents();
    EXPECT_EQ(WindowSweep::OutOfSightFindings(form), QStringList());
}

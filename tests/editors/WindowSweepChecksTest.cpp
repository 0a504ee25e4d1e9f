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

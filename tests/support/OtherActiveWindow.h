#pragma once
// Another program's window for a test of windows: while it is active, a click on one of the test's
// windows is handled before that window is active, as under a window system, where the activation a
// click asks for arrives after the click.

#include "WindowTestSupport.h"

#include <QApplication>
#include <QWidget>

class TOtherActiveWindow
{
public:
    TOtherActiveWindow()
    {
        m_window.setWindowTitle(QStringLiteral("Другое окно"));
        m_window.resize(200, 100);
        m_window.show();
    }
    // Takes the activation from the test's windows; false when it did not come.
    bool Activate()
    {
        QApplication::setActiveWindow(&m_window);
        return WindowTest::WaitUntil([this] { return m_window.isActiveWindow(); });
    }

private:
    QWidget m_window;
};

#pragma once
// What the editor tests share: the exceptions that reach the application's handler.

#include "CollectedExceptions.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <QTest>
#include <QWidget>

// Records the messages of the exceptions handed to the application's handler while it lives.
using TCaughtExceptions = TCollectedExceptions;

// Types a text key by key; QTest only knows ASCII keys.
inline void TypeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        const int key = c.unicode() < 128 ? c.toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// A field filled as the user does it: the old text selected and deleted, the new one typed key
// by key, then Tab.
inline void FillEditor(QWidget *editor, const QString &text)
{
    editor->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    TypeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Tab);
    WindowTest::PumpEvents();
}

// The window with a window of its own that floats over it (a balloon hint) drawn where it
// stands on the screen, even above the window's top, saved as a PNG file.
inline bool GrabWithFloating(QWidget *window, QWidget *floating, const QString &path)
{
    const QPixmap windowShot = window->grab();
    const QPixmap floatingShot = floating->grab();
    const QPoint at = window->mapFromGlobal(floating->pos());
    const QPoint origin(std::min(0, at.x()), std::min(0, at.y()));
    QPixmap shot(std::max(windowShot.width(), at.x() + floatingShot.width()) - origin.x(),
                 std::max(windowShot.height(), at.y() + floatingShot.height()) - origin.y());
    shot.fill(Qt::white);
    QPainter p(&shot);
    p.drawPixmap(-origin, windowShot);
    p.drawPixmap(at - origin, floatingShot);
    p.end();
    return shot.save(path, "PNG");
}

// The window with an editor's open drop-down drawn under the editor, as the user sees
// them together (the drop-down is a window of its own), saved as a PNG file.
inline bool GrabWithDropDown(QWidget *window, QWidget *editor, QWidget *dropDown, const QString &path)
{
    const QPixmap windowShot = window->grab();
    const QPixmap listShot = dropDown->grab();
    const QPoint at = editor->mapTo(window, QPoint(0, editor->height()));
    QPixmap shot(std::max(windowShot.width(), at.x() + listShot.width()),
                 std::max(windowShot.height(), at.y() + listShot.height()));
    shot.fill(Qt::white);
    QPainter p(&shot);
    p.drawPixmap(0, 0, windowShot);
    p.drawPixmap(at, listShot);
    p.end();
    return shot.save(path, "PNG");
}

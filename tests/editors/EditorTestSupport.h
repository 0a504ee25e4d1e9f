#pragma once
// What the editor tests share: the exceptions that reach the application's handler.

#include "UKAppException.h"
#include "UKException.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStringList>
#include <QWidget>

// Records the messages of the exceptions handed to the application's handler while it lives.
class TCaughtExceptions
{
public:
    TCaughtExceptions()
    {
        m_old = SetApplicationExceptionHandler([this](TObject *, std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const Exception &x) {
                Messages << x.Message();
            } catch (...) {
                Messages << QStringLiteral("?");
            }
        });
    }
    ~TCaughtExceptions() { SetApplicationExceptionHandler(m_old); }
    TCaughtExceptions(const TCaughtExceptions &) = delete;
    TCaughtExceptions &operator=(const TCaughtExceptions &) = delete;
    QStringList Messages;

private:
    TApplicationExceptionHandler m_old;
};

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

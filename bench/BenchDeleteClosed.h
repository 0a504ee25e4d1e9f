#pragma once
// Closed windows deleted as the program's event loop deletes them: outside an
// event loop processEvents leaves deleteLater undone, and the closed windows of
// every earlier iteration would stay hidden under the MDI area, in the focus
// chain that each new window walks.

#include <QCoreApplication>
#include <QEvent>

inline void BenchDeleteClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

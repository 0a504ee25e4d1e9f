#pragma once
// What the main window asks of the reminder notifier, declared below the
// windows: the notifier registers its factory here and the main window makes
// one through it, so neither includes the other.

#include <functional>
#include <memory>

// Made when the main window is built, asked to check the due reminders (and arm the next check) once it is shown.
class TMainWindowRemindNotifier
{
public:
    virtual ~TMainWindowRemindNotifier() = default;
    virtual void CheckReminders() = 0;
};
using TRemindNotifierFactory = std::function<std::unique_ptr<TMainWindowRemindNotifier>()>;
void RegisterRemindNotifierFactory(TRemindNotifierFactory factory);
// Nil when no factory is registered.
std::unique_ptr<TMainWindowRemindNotifier> CreateRemindNotifier();

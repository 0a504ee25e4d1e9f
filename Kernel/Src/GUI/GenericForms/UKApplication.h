#pragma once
// No exception may cross the event loop: framework slots run through one
// guard, and the application's notify is the last net; both hand what they
// catch to the application's exception handler.

#include "UKObject.h"

#include <QApplication>
#include <functional>
#include <utility>

class TKApplication : public QApplication
{
public:
    TKApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Runs Fn; an exception goes to the application's exception handler (the
// silent abort shows nothing). True when Fn returned normally.
bool RunGuarded(TObject *sender, const std::function<void()> &fn);

// Wraps a slot body in the guard, for connect().
template <class F>
auto Guarded(F fn, TObject *sender = nullptr)
{
    return [fn = std::move(fn), sender]() { RunGuarded(sender, fn); };
}

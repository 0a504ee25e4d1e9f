#include "UKApplication.h"

#include "UKAppException.h"
#include "UKCachedIconStyle.h"
#include "UKConfirmedChange.h"

TKApplication::TKApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // Before any widget: a style swapped later repolishes every live widget.
    UseCachedStandardIcons();
}

bool TKApplication::notify(QObject *receiver, QEvent *event)
{
    const QEvent::Type type = event->type();
    const TActionScope action(type == QEvent::KeyPress || type == QEvent::MouseButtonPress
                              || type == QEvent::MouseButtonDblClick || type == QEvent::Wheel);
    try
    {
        return QApplication::notify(receiver, event);
    }
    catch (...)
    {
        HandleApplicationException(nullptr, std::current_exception());
        return false;
    }
}

bool RunGuarded(TObject *sender, const std::function<void()> &fn)
{
    // Outside any event it is called by code that acts as the person does.
    const TActionScope action(true);
    try
    {
        fn();
        return true;
    }
    catch (...)
    {
        HandleApplicationException(sender, std::current_exception());
        return false;
    }
}

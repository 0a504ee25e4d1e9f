#include "UKApplication.h"

#include "UKAppException.h"
#include "UKCachedIconStyle.h"

TKApplication::TKApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // Before any widget: a style swapped later repolishes every live widget.
    UseCachedStandardIcons();
}

bool TKApplication::notify(QObject *receiver, QEvent *event)
{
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

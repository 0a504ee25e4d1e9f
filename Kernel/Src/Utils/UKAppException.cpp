#include "UKAppException.h"

#include "UKException.h"

#include <QtDebug>

namespace {
TApplicationExceptionHandler &Handler()
{
    static TApplicationExceptionHandler handler;
    return handler;
}
} // namespace

TApplicationExceptionHandler SetApplicationExceptionHandler(TApplicationExceptionHandler handler)
{
    TApplicationExceptionHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

void HandleApplicationException(TObject *sender, std::exception_ptr e)
{
    if (!e)
        return;
    try {
        if (Handler()) {
            Handler()(sender, e);
            return;
        }
        try {
            std::rethrow_exception(e);
        } catch (const EAbort &) {
        } catch (...) {
            qWarning().noquote() << GetExceptionMessage(std::current_exception());
        }
    } catch (...) {
        qWarning("An exception handler raised");
    }
}

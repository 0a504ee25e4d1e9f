#pragma once
// The application's exception handler: exceptions of listeners and consumers
// that must not stop the operation that called them are handed here. The
// window layer installs its handler chain; until then they go to the log.

#include "UKObject.h"

#include <exception>
#include <functional>

using TApplicationExceptionHandler = std::function<void(TObject *sender, std::exception_ptr e)>;

// Installs the handler and returns the previous one (empty: the default).
TApplicationExceptionHandler SetApplicationExceptionHandler(TApplicationExceptionHandler handler);
// Passes the exception (the one being handled by default) to the handler.
// Never throws; the silent abort is dropped by the default handler.
void HandleApplicationException(TObject *sender, std::exception_ptr e = std::current_exception());

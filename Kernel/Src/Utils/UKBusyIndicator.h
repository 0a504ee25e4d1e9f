#pragma once
// The busy indicator of long work done below the window framework (writing a
// workbook, say): the work asks for it here, and the window framework fills
// it in with its hourglass, so the model layer shows no cursor of its own.

#include "UKObject.h"

#include <functional>

// Holding the returned reference keeps the indicator; releasing the last one ends it.
using TBusyIndicator = std::function<IInterfacePtr()>;

// The process-wide indicator; returns the previous one. Without one, nothing shows.
TBusyIndicator SetBusyIndicator(TBusyIndicator indicator);
IInterfacePtr ShowBusyIndicator();

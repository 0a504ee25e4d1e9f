#pragma once
// The id of the user whose settings the kernel reads and writes. The
// program's login sets it; 0 stands for settings without user.

#include "UKStoredObject.h"
#include "UKType.h"

TId SettingsUserId();
void SetSettingsUserId(TId userId);

namespace pt {
// The UserId attribute of settings rows: an id the program binds to its user class.
K_DECLARE_TYPE(TSettingsUserId, ::TId);
} // namespace pt

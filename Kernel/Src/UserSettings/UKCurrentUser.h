#pragma once
// The id of the user whose settings the kernel reads and writes. The
// program's login sets it; 0 stands for settings without user.

#include "UKType.h"

TId SettingsUserId();
void SetSettingsUserId(TId userId);

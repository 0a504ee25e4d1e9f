#pragma once
// The list of the program's users (the generic list).

#include "UKList.h"

void RegisterUserVLList(TFormManager &manager);

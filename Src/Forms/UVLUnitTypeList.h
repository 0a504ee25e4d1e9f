#pragma once
// The list of units of measure (the generic list).

#include "UKList.h"

void RegisterUnitTypeList(TFormManager &manager);

#pragma once
// The organizations and contacts in their group tree (the generic classified list).

#include "UKListClassified.h"

void RegisterOrganizationList(TFormManager &manager);

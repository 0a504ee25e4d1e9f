#include "UKType.h"

// Ids are stored in BIGINT columns and id lists in old BLOBs; both need 64 bits.
static_assert(sizeof(TId) == 8);

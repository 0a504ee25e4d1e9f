#include "UKCurrentUser.h"

namespace {
TId &UserIdSlot()
{
    static TId id = 0;
    return id;
}
} // namespace

TId SettingsUserId()
{
    return UserIdSlot();
}

void SetSettingsUserId(TId userId)
{
    UserIdSlot() = userId;
}

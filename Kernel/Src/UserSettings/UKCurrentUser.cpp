/*
 * Keeps one process-wide user id, 0 until it is set, and registers the settings user id type as an
 * alias at start-up.
 */
#include "UKCurrentUser.h"
#include "UKAttrInfoTypeRegistry.h"

namespace {
TId &UserIdSlot()
{
    static TId id = 0;
    return id;
}

const bool UKCurrentUserRegistered = [] {
    GetAttrInfoTypeRegistry().RegisterAlias(TypeInfoOf<pt::TSettingsUserId>(), TypeInfoOf<pt::TId>());
    return true;
}();
} // namespace

TId SettingsUserId()
{
    return UserIdSlot();
}

void SetSettingsUserId(TId userId)
{
    UserIdSlot() = userId;
}

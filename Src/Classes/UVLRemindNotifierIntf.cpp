/*
 * Keeps a single factory slot, which a later registration overwrites, and calls it for each
 * notifier.
 */
#include "UVLRemindNotifierIntf.h"

namespace {
TRemindNotifierFactory &UVLRemindNotifierIntfFactory()
{
    // Built on first use, so registering during static initialization works too.
    static TRemindNotifierFactory factory;
    return factory;
}
} // namespace

void RegisterRemindNotifierFactory(TRemindNotifierFactory factory)
{
    UVLRemindNotifierIntfFactory() = std::move(factory);
}

std::unique_ptr<TMainWindowRemindNotifier> CreateRemindNotifier()
{
    const TRemindNotifierFactory &create = UVLRemindNotifierIntfFactory();
    return create ? create() : nullptr;
}

/*
 * Ties a node description to a registry of its own for the lifetime of the module:
 * AfterConstruction binds riNode, the destructor unbinds it.
 */
#include "UKDefaultSettingsNodeRegistry.h"

#include "UKAppException.h"

TRegistry &GetDefaultSettingsNodeRegistry()
{
    static TRegistry registry;
    return registry;
}

TdmDefaultSettingsNodeRegistry::TdmDefaultSettingsNodeRegistry()
    : riNode(std::make_shared<TRegistryItem>())
{
}

TdmDefaultSettingsNodeRegistry::~TdmDefaultSettingsNodeRegistry()
{
    // An exception leaving a destructor would end the program, so it is handled here.
    try {
        riNode->SetRegistry(nullptr);
    } catch (...) {
        HandleApplicationException(this);
    }
}

void TdmDefaultSettingsNodeRegistry::AfterConstruction()
{
    riNode->SetRegistry(&GetDefaultSettingsNodeRegistry());
}

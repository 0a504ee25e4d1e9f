#pragma once
// Registry data module of stored reports.

#include "UKNamedObjectRegistry.h"

class TdmStoredReportRegistry : public TdmNamedObjectRegistry
{
    K_CLASS(TdmStoredReportRegistry, TdmNamedObjectRegistry)
public:
    TdmStoredReportRegistry();
    // The saveable dialogs by their captions.
    void AfterConstruction() override;
    // Filled after construction from the saveable report dialogs.
    const std::shared_ptr<TRegistryEnumType> retReportType = std::make_shared<TRegistryEnumType>();
};

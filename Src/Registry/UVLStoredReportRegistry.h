#pragma once
// Registry data module of stored reports.

#include "UKNamedObjectRegistry.h"

class TdmStoredReportRegistry : public TdmNamedObjectRegistry
{
    K_CLASS(TdmStoredReportRegistry, TdmNamedObjectRegistry)
public:
    TdmStoredReportRegistry();
    // Empty here: the report windows add their dialogs at run time.
    const std::shared_ptr<TRegistryEnumType> retReportType = std::make_shared<TRegistryEnumType>();
};

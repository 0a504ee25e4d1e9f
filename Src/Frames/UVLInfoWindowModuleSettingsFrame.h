#pragma once
// The base of the frames that edit a module's attributes in the info
// window's settings card: data-aware editors bound to dsModule over codModule.

#include "UVLInfoWindowBaseFrame.h"

class TCoatedObjDataSet;
class TDataSource;

class TfrInfoWindowModuleSettings : public TfrInfoWindowBase
{
    Q_OBJECT
public:
    explicit TfrInfoWindowModuleSettings(QWidget *owner = nullptr);

    TCoatedObjDataSet *codModule;
    TDataSource *dsModule;

protected:
    // Reopens codModule on the module; kinds add their own steps.
    void ModuleChanged() override;
};

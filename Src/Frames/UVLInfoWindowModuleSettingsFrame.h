#pragma once
// The base of the frames that edit a module's attributes in the info
// window's settings card: data-aware editors bound to dsModule over codModule.

#include "UVLInfoWindowBaseFrame.h"

class TCoatedObjDataSet;
class TDataSource;
class TDBEditorLookup;

class TfrInfoWindowModuleSettings : public TfrInfoWindowBase
{
    Q_OBJECT
public:
    explicit TfrInfoWindowModuleSettings(QWidget *owner = nullptr);

    TCoatedObjDataSet *codModule;
    TDataSource *dsModule;

protected:
    // An editor of the module's MoneyType over the application data module's
    // money types, showing the text for none.
    TDBEditorLookup *NewMoneyTypeLookup(QWidget *parent, const QString &nullText);
    // Reopens codModule on the module; kinds add their own steps.
    void ModuleChanged() override;
};

#include "UVLInfoWindowModuleSettingsFrame.h"

#include "UKCoatedDataSet.h"
#include "UVLInfoWindowSettings.h"

TfrInfoWindowModuleSettings::TfrInfoWindowModuleSettings(QWidget *owner)
    : TfrInfoWindowBase(owner)
{
    codModule = new TCoatedObjDataSet(this);
    codModule->setObjectName(QStringLiteral("codModule"));
    dsModule = new TDataSource(this);
    dsModule->setObjectName(QStringLiteral("dsModule"));
    dsModule->SetDataSet(codModule);
}

void TfrInfoWindowModuleSettings::ModuleChanged()
{
    codModule->Close();
    codModule->SetObject(Module());
    if (Module())
        codModule->Open();
}

#include "moc_UVLInfoWindowModuleSettingsFrame.cpp"

#pragma once
// The settings of an exchange rates module: the rate dynamics filter and the display.

#include "UVLInfoWindowModuleSettingsFrame.h"

class QWidget;
class TDBEditorRadioGroup;
class TfrMoneyTypeRateDynamicsReport;

class TfrInfoMoneyTypeRateSettings : public TfrInfoWindowModuleSettings
{
    Q_OBJECT
public:
    explicit TfrInfoMoneyTypeRateSettings(QWidget *owner = nullptr);
    ~TfrInfoMoneyTypeRateSettings() override;

    TfrMoneyTypeRateDynamicsReport *frFilter;
    QWidget *pnlDisplayKind;
    TDBEditorRadioGroup *rgDisplayKind;

protected:
    void ModuleChanged() override;
};

#pragma once
// The settings of an operation templates module: the income, expense and
// transfer plans shown.

#include "UVLInfoWindowModuleSettingsFrame.h"

class QWidget;
class TObjectSelectList;

class TfrInfoPlanSettings : public TfrInfoWindowModuleSettings
{
    Q_OBJECT
public:
    explicit TfrInfoPlanSettings(QWidget *owner = nullptr);
    ~TfrInfoPlanSettings() override;

    QWidget *pnlFilter;
    TObjectSelectList *oslFIlter;

protected:
    void ModuleChanged() override;
};

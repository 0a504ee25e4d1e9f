#pragma once
// The settings of a debts module: the credits listed, the money type of the
// amounts and whether a line shows what is owed or what was paid.

#include "UVLInfoWindowModuleSettingsFrame.h"

class QLabel;
class QWidget;
class TDBEditorCheckBox;
class TDBEditorLookup;
class TDBEditorRadioGroup;
class TObjectSelectList;

class TfrInfoCreditSettings : public TfrInfoWindowModuleSettings
{
    Q_OBJECT
public:
    explicit TfrInfoCreditSettings(QWidget *owner = nullptr);
    ~TfrInfoCreditSettings() override;

    QWidget *pnlHeader;
    QLabel *lblMoneyType;
    TDBEditorLookup *edMoneyType;
    TDBEditorRadioGroup *rgValueType;
    TDBEditorCheckBox *edActualBorrowings;
    TDBEditorCheckBox *edActualLendings;
    QWidget *pnlFilter;
    TObjectSelectList *oslFIlter;

protected:
    void ModuleChanged() override;
};

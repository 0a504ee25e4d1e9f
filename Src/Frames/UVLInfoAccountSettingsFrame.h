#pragma once
// The settings of a balances module: money type, display, grouping, sorting,
// what a click opens, and the accounts or account groups shown.

#include "UVLInfoWindowModuleSettingsFrame.h"

#include <memory>

class QLabel;
class QWidget;
class TClassifier;
class TDBEditorLookup;
class TDBEditorRadioGroup;
class TObjectSelectList;
class TfrItemSelectTree;

class TfrInfoAccountSettings : public TfrInfoWindowModuleSettings
{
    Q_OBJECT
public:
    explicit TfrInfoAccountSettings(QWidget *owner = nullptr);
    ~TfrInfoAccountSettings() override;

    QLabel *lblMoneyType;
    TDBEditorLookup *edMoneyType;
    TDBEditorRadioGroup *rgDisplayKind;
    TDBEditorRadioGroup *rgGroupping;
    TDBEditorRadioGroup *rgSorting;
    TDBEditorRadioGroup *rgHotLinkKind;
    QWidget *pnlFilter;
    TObjectSelectList *oslAccounts;
    TfrItemSelectTree *frAccountGroups;

protected:
    void ModuleChanged() override;

private:
    class TModuleLink;
    void ModuleDataChanged();
    void GroupsChecked();

    std::unique_ptr<TModuleLink> m_link;
    std::unique_ptr<TClassifier> m_classifier;
};

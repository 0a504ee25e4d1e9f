#pragma once
// The settings of the modules over income and expense report data: the
// display above and the report family's filter frame bound to the module's
// filter; the totals module's settings are that alone.

#include "UVLInfoWindowModuleSettingsFrame.h"

#include <QList>
#include <utility>

class QGridLayout;
class QWidget;
class TDBEditorRadioGroup;
class TfrIncomeExpenseReport;

class TfrInfoIncomeExpenseReportSettings : public TfrInfoWindowModuleSettings
{
    Q_OBJECT
public:
    // The display kinds offered as (caption, kind); the filter frame is made by the derived class.
    TfrInfoIncomeExpenseReportSettings(QWidget *owner, const QList<std::pair<QString, int>> &kinds);
    ~TfrInfoIncomeExpenseReportSettings() override;

    QWidget *pnlDisplayKind;
    TDBEditorRadioGroup *edDisplayKind;

protected:
    // Puts the filter frame below the display panel.
    void SetFilterFrame(TfrIncomeExpenseReport *frame);
    QGridLayout *DisplayLayout() const { return m_displayLayout; }
    void ModuleChanged() override;

private:
    TfrIncomeExpenseReport *m_filterFrame = nullptr;
    QGridLayout *m_displayLayout;
};

class TfrIncomeExpenseBalanceReport;

class TfrInfoIncomeExpenseBalanceSettings : public TfrInfoIncomeExpenseReportSettings
{
    Q_OBJECT
public:
    explicit TfrInfoIncomeExpenseBalanceSettings(QWidget *owner = nullptr);
    TfrIncomeExpenseBalanceReport *frIncomeExpenseBalanceReport;
};

#pragma once
// The "System" page of the default settings: tool bar and task bar, the
// input language, and how often and through which proxy the program looks
// for updates.

#include "UKDefaultSettingsFrame.h"

#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TDBEditorCheckBox;
class TDBEditorLookup;
class TSystemDefaultSettings;
class TSystemLanguages;

class TfrSystemDefaultSettings : public TfrDefaultSettingsNode
{
    Q_OBJECT
public:
    explicit TfrSystemDefaultSettings(QWidget *parent = nullptr);
    ~TfrSystemDefaultSettings() override;

    const TClass *NodeClass() const override;
    QString NodeName() const override;

    QLabel *lblLanguage;
    TDBEditorLookup *edLanguage;
    TCoatedColDataSet *ccdLanguages;
    TDataSource *dsLanguages;
    TDBEditorCheckBox *chShowToolBar, *chShowWindowPanel;
    QGroupBox *gbAppUpdate;
    QRadioButton *rbUpdateNever, *rbUpdateEachLaunch, *rbUpdateDaily, *rbUpdateWeekly, *rbUpdateMonthly;
    QPushButton *btnProxySettings, *btnCheckNow;

    TSystemDefaultSettings *SystemNode() const;
    // The radio button of a periodicity value (0 to 4).
    QRadioButton *PeriodicityButton(int value) const;

protected:
    void NodeAssigned() override;

private:
    class TPeriodicityLink;
    void PeriodicityClicked(int value);
    void ShowPeriodicity();

    std::unique_ptr<TSystemLanguages> m_languages;
    std::unique_ptr<TPeriodicityLink> m_link;
    int m_settingButtons = 0;
};

#pragma once
// The settings of a calendar module: how far ahead reminders are listed,
// which kinds of calendar objects, other users' reminders and the time.

#include "UVLInfoWindowModuleSettingsFrame.h"

#include <QList>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class TDBEditor;
class TDBEditorCheckBox;
class TDBEditorFixedStates;
class TVariant;

class TfrInfoCalendarSettings : public TfrInfoWindowModuleSettings
{
    Q_OBJECT
public:
    explicit TfrInfoCalendarSettings(QWidget *owner = nullptr);
    ~TfrInfoCalendarSettings() override;

    QLabel *lblPeriod;
    TDBEditorFixedStates *edPeriod;
    QGroupBox *gbSubjectTypes;
    TDBEditorCheckBox *edShowOtherUserReminds;
    TDBEditorCheckBox *edShowTime;

    // One per registered calendar object class, in registry order.
    const QList<QCheckBox *> &SubjectTypeBoxes() const { return m_boxes; }

    void edPeriodGetText(TDBEditor *sender, const TVariant &value, bool displayText, QString &text);
    // The custom period asks for its length; anything but OK drops the choice.
    void edPeriodBeforePost(TDBEditor *sender, TVariant &value, bool &doPost);

    // "21 день", "23 дня", "12 дней".
    static QString DaysText(qint32 days);

protected:
    void ModuleChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class TModuleLink;
    void SubjectTypesChanged();
    void SubjectTypeClicked(QCheckBox *box);
    void PlaceSubjectTypeBoxes();

    QList<QCheckBox *> m_boxes;
    std::unique_ptr<TModuleLink> m_link;
    int m_updating = 0;
};

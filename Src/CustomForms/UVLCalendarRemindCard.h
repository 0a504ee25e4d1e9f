#pragma once
// The reminder card of an event's occurrence: a stored reminder (opened by
// its id) or an unstored occurrence (event id and date as parameters), with
// its due time, the snooze menu, the event's subject and the way to the event.

#include "UDBEditors.h"
#include "UVLCalendarEvent.h"
#include "UVLCalendarRemind.h"
#include "UVLRemindBaseCard.h"

class QMenu;
class QToolButton;
class TfrCalendarSubject;

class TfrmCalendarRemindCard : public TfrmRemindBaseCard
{
    Q_OBJECT
public:
    explicit TfrmCalendarRemindCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmCalendarRemindCard() override;

    QPushButton *btnEvent;
    QLabel *lblTime;
    TDBEditorTime *edTime;
    QToolButton *btnDelay;
    QMenu *pmDelay;
    QFrame *pnlSubject;

    TCalendarRemind *GetRemind() const { return static_cast<TCalendarRemind *>(Object()); }
    TCalendarEvent *GetEvent() const { return m_event.get(); }
    TfrCalendarSubject *SubjectFrame() const { return m_subjectFrame; }
    const TStoredRecordClass *ObjectClass() const override { return TCalendarRemind::StoredClass(); }

    // Due Interval (days) after the later of the due moment and now.
    void Delay(double interval);
    // "Событие...": the event's card.
    void btnEventClick();

protected:
    QString GetDeletedAttrName() const override;
    QString GetDeleteQuestion(bool deleting) const override;
    TCoatedObject *GetRemindObject() override { return GetRemind(); }
    void Execute() override;
    QString GetSubjectTypeText() const override;
    bool IsExecuted(TCoatedObject *object) const override;
    void SetExecuted(TCoatedObject *object, bool value) override;

    void AfterLoad() override;
    void InitNewObject() override;
    void AfterConstruction() override;
    void UpdateCaption() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int FrameColumnIndex = 2;
    QList<int> FrameColumns();
    void ShowFrame();

    std::unique_ptr<TCalendarEvent> m_event = std::make_unique<TCalendarEvent>();
    TfrCalendarSubject *m_subjectFrame = nullptr;
};

// Opens the reminder card of a reminder calendar object: by the reminder's id
// when it is stored, else with the event id and the occurrence date.
class TCalendarRemindCardManager : public TRemindBaseCardManager
{
public:
    using TRemindBaseCardManager::TRemindBaseCardManager;
    TRemindCardParams GetCardParams(TCalendarObject *object) override;
};

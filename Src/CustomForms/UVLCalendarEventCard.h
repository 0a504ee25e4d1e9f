#pragma once
// The card of a calendar event: dates, recurrence, reminder time, user, label,
// remarks, the next appearance and, in a subject frame, the subject.

#include "UDBDateEdit.h"
#include "UDBEditorFixedStates.h"
#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UDBMemo.h"
#include "UKCard.h"
#include "UVLCalendarEvent.h"
#include "UVLSelectDateDlg.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class TBalloonHint;
class TfrCalendarSubject;

class TfrmCalendarEventCard : public TfrmCard
{
    Q_OBJECT
public:
    explicit TfrmCalendarEventCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmCalendarEventCard() override;

    QPushButton *btnFinish;
    QLabel *lblStartDate;
    TDBDateEdit *edStartDate;
    QLabel *lblEndDate;
    TDBDateEdit *edEndDate;
    QLabel *lblRemindTime;
    TDBEditorTime *edRemindTime;
    QLabel *lblUserVL;
    TDBEditorLookup *edUserVL;
    QLabel *lblPeriodicity;
    TDBEditorFixedStates *edPeriodicity;
    QLabel *lblPeriodicityDays;
    TDBEditorNumeric *edPeriodicityDays;
    QLabel *lblCalendarLabel;
    TDBEditorLookup *edCalendarLabel;
    QLabel *lblSubjectType;
    QLineEdit *edSubjectType;
    QLabel *lblNextDate;
    TDBEditor *edNextDate;
    QFrame *pnlSubject;
    QLabel *lblRemarks;
    TDBMemo *edRemarks;
    TBalloonHint *bhFinish;

    TCalendarEvent *GetEvent() const { return static_cast<TCalendarEvent *>(Object()); }
    TfrCalendarSubject *SubjectFrame() const { return m_subjectFrame; }
    const TStoredRecordClass *ObjectClass() const override { return TCalendarEvent::StoredClass(); }

    // The date dialog "Завершить..." shows (tests give their own).
    TSelectDateDlgClass SelectDateDlgClass;
    void btnFinishClick();

protected:
    void AfterConstruction() override;
    void AfterLoad() override;
    void InitNewObject() override;
    void AfterCopyFrom(TStoredObject *source) override;
    void BeforeSave() override;
    void UpdateCaption() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int FrameColumnIndex = 5;
    QList<int> FrameColumns();
    bool SubjectFixed() const;
    void ShowFrame();
    void DataChanged();
    QString SubjectTypeText() const;

    TfrCalendarSubject *m_subjectFrame = nullptr;
    std::unique_ptr<TEventDataLink> m_dataLink;
};

// The open event cards in opening order; a closed card leaves by itself.
class TActiveCalendarEventCards
{
public:
    void Add(TfrmCalendarEventCard *card);
    int Count() const;
    TfrmCalendarEventCard *Items(int index) const;

private:
    void Prune() const;
    mutable QList<QPointer<TfrmCalendarEventCard>> m_cards;
};

TActiveCalendarEventCards &GetActiveCalendarEventCards();

// A new event card with the subject type, its subject fixed or not.
TfrmCalendarEventCard *OpenEventCard(TFormManager &manager, const QString &subjectType, bool subjectFixed);
TfrmCalendarEventCard *OpenEventCard(const QString &subjectType, bool subjectFixed);

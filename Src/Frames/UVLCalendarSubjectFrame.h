#pragma once
// Subject frames: the part of an event or reminder card that shows the
// event's subject (a note, a plan). Cards never name them: they ask the
// registry for the frame of the subject's class and show it in a panel.

#include "UKCoatedDataSet.h"
#include "UKStoredRecord.h"

#include <QFrame>
#include <QList>
#include <functional>

class TCalendarEvent;
class TCalendarEventSubject;
class TCalendarRemind;
class TfrmUnique;

class TfrCalendarSubject : public QFrame
{
    Q_OBJECT
public:
    explicit TfrCalendarSubject(QWidget *parent = nullptr);
    ~TfrCalendarSubject() override;

    TCoatedObjDataSet *codSubject;
    TDataSource *dsSubject;

    TCalendarEventSubject *Subject() const { return m_subject; }
    TCalendarRemind *Reminder() const { return m_reminder; }
    void Bind(TCalendarEventSubject *subject, TCalendarRemind *reminder);

    // Columns[0]: left of the labels, [1]: left of the editors, [ColumnIndex]: right edge.
    virtual void Arrange(bool isNewEvent, bool subjectFixed, int columnIndex, const QList<int> &columns);
    virtual const TStoredRecordClass *GetSubjectClass() const = 0;
    // The reminder's action.
    virtual void Execute() {}

private:
    TCalendarEventSubject *m_subject = nullptr;
    TCalendarRemind *m_reminder = nullptr;
};

// A frame class: the subject class it edits and how to make one.
struct TCalendarSubjectFrameClass
{
    const TStoredRecordClass *SubjectClass = nullptr;
    std::function<TfrCalendarSubject *(QWidget *parent)> Create;
};

class TCalendarSubjectFrameRegistry
{
public:
    // Once per subject class.
    void RegisterFrameClass(const TCalendarSubjectFrameClass &cls);
    // The frame class of exactly that subject class; EKernel when none.
    const TCalendarSubjectFrameClass &FindFrameClass(const TStoredRecordClass *subjectClass) const;

private:
    QList<TCalendarSubjectFrameClass> m_classes;
};

TCalendarSubjectFrameRegistry &GetEventSubjectFrameRegistry();
TCalendarSubjectFrameRegistry &GetRemindSubjectFrameRegistry();

template <class F>
void RegisterCalendarSubjectFrame(TCalendarSubjectFrameRegistry &registry)
{
    registry.RegisterFrameClass({F::SubjectClass(), [](QWidget *parent) { return new F(parent); }});
}

// Chooses, binds and arranges the frame of the subject's class in the panel
// (from the reminder registry when Reminder is given); no subject: no frame.
void ShowSubjectFrame(QWidget *panel, TCalendarEventSubject *subject, TCalendarRemind *reminder, int columnIndex,
                      const QList<int> &columns, bool subjectFixed, bool isNewEvent, TfrCalendarSubject *&frame);

// ShowSubjectFrame in a card's panel: the panel takes the frame's height and
// the card (with its child window) grows or shrinks by the difference.
void ShowSubjectFrameInCard(TfrmUnique *card, QWidget *panel, TCalendarEventSubject *subject, TCalendarRemind *reminder,
                            int columnIndex, const QList<int> &columns, bool subjectFixed, bool isNewEvent,
                            TfrCalendarSubject *&frame);
// After a resize of the card, once its layouts have placed the columns anew:
// the frame it then has takes the panel's width and Arrange runs on it.
void RearrangeSubjectFrameLater(QWidget *card, QWidget *panel, std::function<TfrCalendarSubject *()> frame,
                                std::function<void(TfrCalendarSubject *)> arrange);
// The display text of the event's SubjectType; empty without one.
QString SubjectTypeTextOf(TCalendarEvent *event);
// The card's caption followed by " (type)" when the type is not empty.
void AppendSubjectTypeToCaption(QWidget *card, const QString &type);

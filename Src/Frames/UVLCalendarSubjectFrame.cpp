/*
 * Picks a frame by the exact stored class of an event's subject, binds the subject to that frame's
 * data set and fits the card around it. Events and reminders have separate registries that map
 * subject classes to factories. ShowSubjectFrame looks the class up, reuses or replaces the
 * caller's frame, then calls Bind and Arrange in that order. ShowSubjectFrameInCard adds the
 * change of height to the card. Frame classes must be registered before a card asks for them, as a
 * failed lookup throws.
 */
#include "UVLCalendarSubjectFrame.h"

#include "UKException.h"
#include "UKFormManager.h"
#include "UKRegistryBinding.h"
#include "UKSysUtils.h"
#include "UVLCalendarEvent.h"

#include <QMdiSubWindow>
#include <QTimer>

TfrCalendarSubject::TfrCalendarSubject(QWidget *parent)
    : QFrame(parent)
{
    codSubject = new TCoatedObjDataSet(this);
    codSubject->setObjectName(QStringLiteral("codSubject"));
    dsSubject = new TDataSource(this);
    dsSubject->setObjectName(QStringLiteral("dsSubject"));
    dsSubject->SetDataSet(codSubject);
}

TfrCalendarSubject::~TfrCalendarSubject()
{
    // The data set is a child object, deleted only later by the QObject base, so it still exists
    // here.
    codSubject->Close();
}

// Keeps both pointers without owning them. The data set is closed before its object is swapped and
// opened again afterwards, so it never stays open across the change.
void TfrCalendarSubject::Bind(TCalendarEventSubject *subject, TCalendarRemind *reminder)
{
    m_subject = subject;
    m_reminder = reminder;
    codSubject->Close();
    codSubject->SetObject(subject);
    codSubject->Open();
}

void TfrCalendarSubject::Arrange(bool, bool, int, const QList<int> &) {}

void TCalendarSubjectFrameRegistry::RegisterFrameClass(const TCalendarSubjectFrameClass &cls)
{
    // The first registration of a subject class wins; a later one is dropped silently.
    for (const TCalendarSubjectFrameClass &c : std::as_const(m_classes))
        if (c.SubjectClass == cls.SubjectClass)
            return;
    m_classes.append(cls);
}

// Compares class pointers, so a base class's frame is not found for a derived subject. The
// reference points into m_classes and must not be kept across a registration, which may move the
// elements.
const TCalendarSubjectFrameClass &
TCalendarSubjectFrameRegistry::FindFrameClass(const TStoredRecordClass *subjectClass) const
{
    for (const TCalendarSubjectFrameClass &c : m_classes)
        if (c.SubjectClass == subjectClass)
            return c;
    throw EKernel(QStringLiteral("No subject frame for %1").arg(subjectClass ? subjectClass->ClassName() : QString()));
}

TCalendarSubjectFrameRegistry &GetEventSubjectFrameRegistry()
{
    // Built on the first call, so registration during static initialization works whatever the
    // order of the source files.
    static TCalendarSubjectFrameRegistry registry;
    return registry;
}

TCalendarSubjectFrameRegistry &GetRemindSubjectFrameRegistry()
{
    static TCalendarSubjectFrameRegistry registry;
    return registry;
}

void ShowSubjectFrame(QWidget *panel, TCalendarEventSubject *subject, TCalendarRemind *reminder, int columnIndex,
                      const QList<int> &columns, bool subjectFixed, bool isNewEvent, TfrCalendarSubject *&frame)
{
    const TCalendarSubjectFrameClass *cls = nullptr;
    if (subject)
        cls = &(reminder ? GetRemindSubjectFrameRegistry() : GetEventSubjectFrameRegistry())
                   .FindFrameClass(subject->GetStoredClass());
    // The lookup above runs before the old frame is deleted, so when it throws the caller still
    // has its frame. The pointer is cleared before Create for the same reason: a throwing factory
    // must not leave it dangling.
    if (!cls || !frame || frame->GetSubjectClass() != cls->SubjectClass) {
        delete frame;
        frame = nullptr;
        if (cls) {
            frame = cls->Create(panel);
            frame->setGeometry(0, 0, panel->contentsRect().width(), frame->height());
            // A child added to a parent that is already visible stays hidden until shown.
            frame->show();
        }
    }
    if (!frame)
        return;
    // Reached with a frame only when there is a subject, so this catches a factory whose frame
    // reports another class than the one it was registered for.
    if (!subject || subject->GetStoredClass() != frame->GetSubjectClass())
        throw EKernel(QStringLiteral("The subject frame is bound to a subject of another class"));
    if (frame->Subject() == subject)
        return;
    frame->Bind(subject, reminder);
    frame->Arrange(isNewEvent, subjectFixed, columnIndex, columns);
}

void ShowSubjectFrameInCard(TfrmUnique *card, QWidget *panel, TCalendarEventSubject *subject, TCalendarRemind *reminder,
                            int columnIndex, const QList<int> &columns, bool subjectFixed, bool isNewEvent,
                            TfrCalendarSubject *&frame)
{
    // Taken before the frame changes, as the card moves by the difference: a panel going from 120
    // to 90 makes a card of 400 high 370. Without a frame the new height is 0 and the panel closes
    // up.
    const int before = panel->height();
    ShowSubjectFrame(panel, subject, reminder, columnIndex, columns, subjectFixed, isNewEvent, frame);
    const int after = frame ? frame->height() : 0;
    if (frame)
        frame->resize(panel->width(), after);
    panel->setFixedHeight(after);
    if (after != before) {
        card->resize(card->width(), card->height() - before + after);
        if (QMdiSubWindow *sub = card->SubWindow())
            sub->resize(sub->width(), sub->height() - before + after);
    }
}

void RearrangeSubjectFrameLater(QWidget *card, QWidget *panel, std::function<TfrCalendarSubject *()> frame,
                                std::function<void(TfrCalendarSubject *)> arrange)
{
    // Asks for the frame on each run instead of capturing it, since ShowSubjectFrame may have
    // deleted or replaced it in between.
    const auto rearrange = [panel, frame = std::move(frame), arrange = std::move(arrange)] {
        if (TfrCalendarSubject *f = frame()) {
            f->resize(panel->width(), f->height());
            arrange(f);
        }
    };
    // At once as well: a card widened for a name it cuts sees the field take the new room.
    rearrange();
    // The card is the timer's context, so the second run is dropped if the card is destroyed
    // first.
    QTimer::singleShot(0, card, rearrange);
}

QString SubjectTypeTextOf(TCalendarEvent *event)
{
    QString text;
    if (!event->SubjectType().isEmpty())
        GetAttrDisplayText(event, QStringLiteral("SubjectType"), nullptr, text);
    return text;
}

void AppendSubjectTypeToCaption(QWidget *card, const QString &type)
{
    if (!type.isEmpty())
        card->setWindowTitle(card->windowTitle() + Format(u" (%s)", {type}));
}

#include "moc_UVLCalendarSubjectFrame.cpp"

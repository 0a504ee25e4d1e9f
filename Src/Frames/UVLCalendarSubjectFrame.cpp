#include "UVLCalendarSubjectFrame.h"

#include "UKException.h"
#include "UVLCalendarEvent.h"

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
    codSubject->Close();
}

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
    for (const TCalendarSubjectFrameClass &c : std::as_const(m_classes))
        if (c.SubjectClass == cls.SubjectClass)
            return;
    m_classes.append(cls);
}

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
    if (!cls || !frame || frame->GetSubjectClass() != cls->SubjectClass) {
        delete frame;
        frame = nullptr;
        if (cls) {
            frame = cls->Create(panel);
            frame->setGeometry(0, 0, panel->contentsRect().width(), frame->height());
            frame->show();
        }
    }
    if (!frame)
        return;
    if (!subject || subject->GetStoredClass() != frame->GetSubjectClass())
        throw EKernel(QStringLiteral("The subject frame is bound to a subject of another class"));
    if (frame->Subject() == subject)
        return;
    frame->Bind(subject, reminder);
    frame->Arrange(isNewEvent, subjectFixed, columnIndex, columns);
}

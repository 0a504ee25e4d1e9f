/*
 * Shows a calendar note's topic in one labelled field bound to dsSubject. The constructor builds
 * and binds the controls, Arrange then decides whether the field can be edited and where it
 * stands, and Execute acts on the reminder when there is one. The class enters both the event and
 * the reminder registry during static initialization.
 */
#include "UVLCalendarNoteFrame.h"

#include "UKGUIUtils.h"
#include "UKTranslate.h"
#include "UVLCalendarNote.h"
#include "UVLCalendarRemind.h"
#include "UVLCardUtils.h"

#include <QLabel>

TfrCalendarNote::TfrCalendarNote(QWidget *parent)
    : TfrCalendarSubject(parent)
{
    setObjectName(QStringLiteral("frCalendarNote"));
    edSubject = NewFieldEditor(this, "edSubject", dsSubject, QStringLiteral("Subject"));
    lblSubject = NewLabel(this, "lblSubject", KTr("Тема:"), edSubject);
    const int h = edSubject->sizeHint().height();
    resize(width(), h + ScaleToScreenDPI(6));
}

const TStoredRecordClass *TfrCalendarNote::SubjectClass()
{
    return TCalendarNote::StoredClass();
}

void TfrCalendarNote::Arrange(bool, bool subjectFixed, int columnIndex, const QList<int> &columns)
{
    // A reminder only shows its event's subject; a fixed subject is the opener's.
    const bool readOnly = Reminder() || subjectFixed;
    edSubject->SetReadOnly(readOnly);
    SetControlReadOnlyLook(edSubject, readOnly, palette().color(QPalette::Base));
    QFont font = lblSubject->font();
    font.setBold(!readOnly);
    lblSubject->setFont(font);
    lblSubject->adjustSize();
    const int h = edSubject->sizeHint().height();
    const int top = ScaleToScreenDPI(3);
    // With fewer than two columns the controls keep their place. A columnIndex outside the list
    // falls back to 200 scaled units: at 1:1 scaling, columns 10, 90, 300 give a width of 210 for
    // index 2 and 200 for index 5.
    if (columns.size() > 1) {
        lblSubject->move(columns.at(0), top + (h - lblSubject->height()) / 2);
        const int right = columns.value(columnIndex, columns.at(1) + ScaleToScreenDPI(200));
        edSubject->setGeometry(columns.at(1), top, qMax(right - columns.at(1), ScaleToScreenDPI(40)), h);
    }
}

void TfrCalendarNote::Execute()
{
    // Without a reminder nothing happens.
    if (TCalendarRemind *reminder = Reminder()) {
        reminder->SetAttrValue(QStringLiteral("Executed"), true);
        reminder->Save();
    }
}

namespace {
const bool UVLCalendarNoteFrameRegistered = [] {
    RegisterCalendarSubjectFrame<TfrCalendarNote>(GetEventSubjectFrameRegistry());
    RegisterCalendarSubjectFrame<TfrCalendarNote>(GetRemindSubjectFrameRegistry());
    return true;
}();
} // namespace

#include "moc_UVLCalendarNoteFrame.cpp"

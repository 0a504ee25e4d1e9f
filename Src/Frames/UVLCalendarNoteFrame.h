#pragma once
// The subject frame of notes: the note's topic.

#include "UDBEditor.h"
#include "UVLCalendarSubjectFrame.h"

class QLabel;

class TfrCalendarNote : public TfrCalendarSubject
{
    Q_OBJECT
public:
    explicit TfrCalendarNote(QWidget *parent = nullptr);

    QLabel *lblSubject;
    TDBEditor *edSubject;

    static const TStoredRecordClass *SubjectClass();
    const TStoredRecordClass *GetSubjectClass() const override { return SubjectClass(); }
    void Arrange(bool isNewEvent, bool subjectFixed, int columnIndex, const QList<int> &columns) override;
    // Marks the reminder executed and stores it.
    void Execute() override;
};

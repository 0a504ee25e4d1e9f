#pragma once
// The list of calendar labels (also the single pick list) with its merge.

#include "UKList.h"
#include "UVLMergeDlg.h"

class TfrmCalendarLabelList : public TfrmList
{
    Q_OBJECT
public:
    explicit TfrmCalendarLabelList(const TFormContext &context, QWidget *parent = nullptr);

protected:
    void AfterLoadItems() override;
};

class TCalendarLabelMergeAction : public TMergeAction
{
    Q_OBJECT
public:
    explicit TCalendarLabelMergeAction(QObject *owner);
    static const TStoredRecordClass *MergedClass();
};

void RegisterCalendarLabelList(TFormManager &manager);

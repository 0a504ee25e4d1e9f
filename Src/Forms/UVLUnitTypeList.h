#pragma once
// The list of units of measure (the generic list).

#include "UVLMergeDlg.h"
#include "UKList.h"

class TUnitTypeMergeAction : public TMergeAction
{
    Q_OBJECT
public:
    explicit TUnitTypeMergeAction(QObject *owner);
    static const TStoredRecordClass *MergedClass();
};

void RegisterUnitTypeList(TFormManager &manager);

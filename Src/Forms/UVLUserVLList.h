#pragma once
// The list of the program's users (the generic list).

#include "UVLMergeDlg.h"
#include "UKList.h"

class TUserVLMergeAction : public TMergeAction
{
    Q_OBJECT
public:
    explicit TUserVLMergeAction(QObject *owner);
    static const TStoredRecordClass *MergedClass();

protected:
    bool IsReferenceExcluded(const QString &tableName, const QString &attrName) const override;
};

void RegisterUserVLList(TFormManager &manager);

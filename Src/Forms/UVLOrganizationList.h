#pragma once
// The organizations and contacts in their group tree (the generic classified list).

#include "UVLMergeDlg.h"
#include "UKListClassified.h"

class TOrganizationMergeAction : public TMergeAction
{
    Q_OBJECT
public:
    explicit TOrganizationMergeAction(QObject *owner);
    static const TStoredRecordClass *MergedClass();

protected:
    bool IsReferenceExcluded(const QString &tableName, const QString &attrName) const override;
};

void RegisterOrganizationList(TFormManager &manager);

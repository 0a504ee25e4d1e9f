#pragma once
// The card of an organization group.

#include "UKListClassified.h"
#include "UVLOrganizationGroup.h"

class TfrmOrganizationGroupCard : public TfrmClassifiedGroupCard
{
    Q_OBJECT
public:
    explicit TfrmOrganizationGroupCard(const TFormContext &context, QWidget *parent = nullptr);
    const TStoredRecordClass *ObjectClass() const override { return TOrganizationGroup::StoredClass(); }
};

/*
 * Ties the general group card to account groups by returning their stored class from ObjectClass.
 */
#pragma once
// The card of an account group.

#include "UKListClassified.h"
#include "UVLAccountGroup.h"

class TfrmAccountGroupCard : public TfrmClassifiedGroupCard
{
    Q_OBJECT
public:
    explicit TfrmAccountGroupCard(const TFormContext &context, QWidget *parent = nullptr);
    const TStoredRecordClass *ObjectClass() const override { return TAccountGroup::StoredClass(); }
};

/*
 * Ties the general classified group card to TCommGroup by returning its stored class from
 * ObjectClass.
 */
#pragma once
// The card of a commodity group.

#include "UKListClassified.h"
#include "UVLCommGroup.h"

class TfrmCommGroupCard : public TfrmClassifiedGroupCard
{
    Q_OBJECT
public:
    explicit TfrmCommGroupCard(const TFormContext &context, QWidget *parent = nullptr);
    const TStoredRecordClass *ObjectClass() const override { return TCommGroup::StoredClass(); }
};

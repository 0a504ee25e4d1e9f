#pragma once
// The card of a folder of stored reports.

#include "UKListClassified.h"
#include "UVLStoredReportGroup.h"

class TfrmStoredReportGroupCard : public TfrmClassifiedGroupCard
{
    Q_OBJECT
public:
    explicit TfrmStoredReportGroupCard(const TFormContext &context, QWidget *parent = nullptr);
    const TStoredRecordClass *ObjectClass() const override { return TStoredReportGroup::StoredClass(); }
};

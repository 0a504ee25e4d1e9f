/*
 * Declares the unit type card, whose editors are all bound to one TUnitType record; ObjectClass
 * tells the base card which stored class that is.
 */
#pragma once
// The card of a unit of measure.

#include "UDBEditor.h"
#include "UDBEditorFixedStates.h"
#include "UKCard.h"
#include "UVLUnitType.h"

class QLabel;

class TfrmUnitTypeCard : public TfrmCard
{
    Q_OBJECT
public:
    explicit TfrmUnitTypeCard(const TFormContext &context, QWidget *parent = nullptr);

    QLabel *lblName;
    TDBEditor *edName;
    QLabel *lblShortName;
    TDBEditor *edShortName;
    QLabel *lblRecalcAttr;
    TDBEditorFixedStates *edRecalcAttr;

    const TStoredRecordClass *ObjectClass() const override { return TUnitType::StoredClass(); }

protected:
    void AfterConstruction() override;
};

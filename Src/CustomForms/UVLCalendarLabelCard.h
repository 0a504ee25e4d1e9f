/*
 * Declares a card with two label and editor pairs, created in the constructor; ObjectClass names
 * the stored class whose records the inherited card code works on.
 */
#pragma once
// The card of a calendar label: its name and colour.

#include "UDBEditor.h"
#include "UDBEditors.h"
#include "UKCard.h"
#include "UVLCalendarLabel.h"

class QLabel;

class TfrmCalendarLabel : public TfrmCard
{
    Q_OBJECT
public:
    explicit TfrmCalendarLabel(const TFormContext &context, QWidget *parent = nullptr);

    QLabel *lblName;
    TDBEditor *edName;
    QLabel *lblColor;
    TDBEditorColor *edColor;

    const TStoredRecordClass *ObjectClass() const override { return TCalendarLabel::StoredClass(); }

protected:
    void AfterConstruction() override;
};

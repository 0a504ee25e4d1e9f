#pragma once
// The card of a rate source: its name and code, what a download takes from
// it, and when its rates were last saved.

#include "UDBEditor.h"
#include "UKCard.h"

class QLabel;
class TDBDateEdit;
class TDBEditorFixedStates;
class TDBEditorNumeric;

class TfrmMoneyTypeRateSourceCard : public TfrmCard
{
    Q_OBJECT
public:
    explicit TfrmMoneyTypeRateSourceCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmMoneyTypeRateSourceCard() override;

    QLabel *lblName;
    TDBEditor *edName;
    QLabel *lblCode;
    TDBEditor *edCode;
    QLabel *lblUpdateKind;
    TDBEditorFixedStates *edUpdateKind;
    QLabel *lblUpdateInterval;
    TDBEditorNumeric *edUpdateInterval;
    QLabel *lblLastUpdated;
    TDBDateEdit *edLastUpdated;

    const TStoredRecordClass *ObjectClass() const override;

protected:
    void InitForm() override;

private:
    // The interval matters only for a download since the last update.
    void UpdateIntervalState();

    TEventDataLink m_dataChange;
};

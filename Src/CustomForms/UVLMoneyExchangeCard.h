/*
 * Declares the form as a set of public widget pointers plus a few methods that move state between
 * the widgets and the exchange object. The Update methods go from object to controls and are
 * driven by dsCardDataDataChange; LockClick and FeeTypeChange go from a click to the data set.
 */
#pragma once
// The money exchange card: what was given in one money type, what was got in
// another, the rate either way and the fee; a lock chooses the computed one.

#include "UKCard.h"
#include "UVLCardUtils.h"
#include "UVLMoneyExchange.h"

class QGroupBox;
class QLabel;
class QRadioButton;
class TDBDateEdit;
class TEventDataLink;

class TfrmMoneyExchangeCard : public TfrmCard
{
    Q_OBJECT
public:
    explicit TfrmMoneyExchangeCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmMoneyExchangeCard() override;

    // The widgets are made in the constructor and owned by their Qt parents, so nothing here
    // deletes them.
    QLabel *lblExchangeDate;
    TDBDateEdit *edExchangeDate;
    QLabel *lblUserVL;
    TDBEditorLookup *edUserVL;
    QLabel *lblSource;
    TDBEditorLookup *edSource;
    QLabel *lblDest;
    TDBEditorLookup *edDest;
    QLabel *lblSourceAmount;
    TDBEditorNumeric *edSourceAmount;
    TDBEditorLookup *edSourceMoneyType;
    QToolButton *sbLockSourceAmount;
    QLabel *lblDestAmount;
    TDBEditorNumeric *edDestAmount;
    TDBEditorLookup *edDestMoneyType;
    QToolButton *sbLockDestAmount;
    QGroupBox *gbRate;
    QRadioButton *rbRate;
    TDBEditorLookup *edRateSourceMoneyType;
    TDBEditorNumeric *edRate;
    TDBEditorLookup *edRateDestMoneyType;
    QRadioButton *rbInvRate;
    TDBEditorLookup *edInvRateDestMoneyType;
    TDBEditorNumeric *edInvRate;
    TDBEditorLookup *edInvRateSourceMoneyType;
    QFrame *pnlLockRate;
    QToolButton *sbLockRate;
    QGroupBox *gbFee;
    QRadioButton *rbFeePercent;
    TDBEditorNumeric *edFeePercent;
    QRadioButton *rbFee;
    TDBEditorNumeric *edFee;
    TDBEditorLookup *edMoneyTypeFee;
    QLabel *lblFeeComm;
    TDBEditorLookup *edFeeComm;
    QFrame *pnlLockFee;
    QToolButton *sbLockFee;
    QLabel *lblTradePlace;
    TDBEditorLookup *edTradePlace;
    QLabel *lblComm;
    TDBEditorLookup *edComm;
    QLabel *lblRemarks;
    TDBEditor *edRemarks;

    const TStoredRecordClass *ObjectClass() const override { return TMoneyExchange::StoredClass(); }
    // Unchecked cast: valid because ObjectClass() names TMoneyExchange as the card's class. Null
    // when the card has no object.
    TMoneyExchange *GetExchange() const { return static_cast<TMoneyExchange *>(Object()); }
    void LockClick(QObject *button);
    void UpdateFeeType();
    void UpdateLocks();
    void UpdateRateEditors();
    void FeeTypeChange();
    void RateClick() { UpdateRateEditors(); }
    void dsCardDataDataChange(TField *field);

protected:
    void InitForm() override;
    void AfterConstruction() override;
    void InitNewObject() override;

private:
    TCalcFieldLocks m_locks;
    // TEventDataLink is only forward declared here, so the destructor is defined in the .cpp,
    // where the type is complete.
    std::unique_ptr<TEventDataLink> m_cardLink;
    // Above zero while UpdateFeeType sets the radio buttons; FeeTypeChange then writes nothing.
    int m_updatingFeeType = 0;
};

#pragma once
// The card of a money transfer and of its plan: two accounts, the amounts and
// the fee, one of them computed by the transfer and chosen with a lock.

#include "UKCard.h"
#include "UVLCardUtils.h"
#include "UVLMoneyTransferBase.h"

class QGridLayout;
class QGroupBox;
class QLabel;
class QRadioButton;
class TEventDataLink;

class TfrmMoneyTransferBaseCard : public TfrmCard
{
    Q_OBJECT
public:
    explicit TfrmMoneyTransferBaseCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmMoneyTransferBaseCard() override;

    QLabel *lblSource;
    TDBEditorLookup *edSource;
    QLabel *lblDest;
    TDBEditorLookup *edDest;
    QLabel *lblAmount;
    TDBEditorNumeric *edAmount;
    TDBEditorLookup *edMoneyTypeAmount;
    QToolButton *sbLockAmount;
    QLabel *lblDestAmount;
    TDBEditorNumeric *edDestAmount;
    TDBEditorLookup *edMoneyTypeDestAmount;
    QToolButton *sbLockDestAmount;
    QGroupBox *gbFee;
    QRadioButton *rbFeePercent;
    TDBEditorNumeric *edFeePercent;
    QRadioButton *rbFee;
    TDBEditorNumeric *edFee;
    TDBEditorLookup *edMoneyTypeFee;
    QRadioButton *rbFeeDestPercent;
    TDBEditorNumeric *edFeeDestPercent;
    QLabel *lblFeeComm;
    TDBEditorLookup *edFeeComm;
    QFrame *pnlLockFee;
    QToolButton *sbLockFee;
    QLabel *lblOrganization;
    TDBEditorLookup *edOrganization;
    QLabel *lblComm;
    TDBEditorLookup *edComm;

    TMoneyTransferBase *GetTransferBase() const { return static_cast<TMoneyTransferBase *>(Object()); }
    void LockClick(QObject *button);
    void UpdateFeeType();
    void UpdateLocks();
    void FeeTypeChange();
    virtual void dsCardDataDataChange(TField *field);
    const TCalcFieldLocks &Locks() const { return m_locks; }

protected:
    void InitForm() override;
    void AfterConstruction() override;
    void InitNewObject() override;
    // Rows above and below the transfer's own, for the descendants.
    QGridLayout *TopLayout() const { return m_top; }
    QGridLayout *BottomLayout() const { return m_bottom; }
    // The transfer's own editors in the order they are filled.
    QList<QWidget *> TransferTabChain() const;

private:
    QGridLayout *m_top;
    QGridLayout *m_bottom;
    TCalcFieldLocks m_locks;
    std::unique_ptr<TEventDataLink> m_cardLink;
    int m_updatingFeeType = 0;
};

// Bold when there is a fee, which then needs its article.
void EmphasizeFeeComm(QLabel *label, double fee);
// A field that must be filled has its caption in bold.
void MarkRequired(QLabel *label, bool required = true);

#pragma once
// The card of a borrowing or a lending: its header, the settings of the
// automatic schedule and the payment grid with the commands that add, copy,
// edit, pay, write off and rebuild payments, increase the debt and chart the
// credit. The payment dialogs edit the card's own credit; OK stores it whole.

#include "UKCard.h"
#include "UKGridFrame.h"
#include "UVLCredit.h"

#include <QTimer>

class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class TCreditDefaultSettings;
class TDBEditorCheckBox;
class TDBEditorFixedStates;
class TDBEditorLookup;
class TDBEditorNumeric;
class TDBDateEdit;
class TDBMemo;
class TEventDataLink;
class TGridFooter;
class TfrmCreditPaymentBaseDlg;

class QScrollArea;

class TfrmCreditCard : public TfrmCard
{
    Q_OBJECT
public:
    explicit TfrmCreditCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmCreditCard() override;

    QLabel *lblName;
    TDBEditor *edName;
    QLabel *lblCreditDate;
    TDBDateEdit *edCreditDate;
    QLabel *lblAccount;
    TDBEditorLookup *edAccount;
    QLabel *lblOrganization;
    TDBEditorLookup *edOrganization;
    QLabel *lblComm;
    TDBEditorLookup *edComm;
    QLabel *lblCreditSum;
    TDBEditorNumeric *edCreditSum;
    TDBEditorLookup *edMoneyType;
    QLabel *lblUserVL;
    TDBEditorLookup *edUserVL;
    QLabel *lblRemarks;
    TDBMemo *edRemarks;
    QLabel *lblBalance;
    TDBEditorNumeric *edBalance;
    QGroupBox *gbSchedule;
    TDBEditorCheckBox *cbAutoBuildPayments;
    QLabel *lblPeriodicity;
    TDBEditorFixedStates *edPeriodicity;
    QLabel *lblPeriodicityDays;
    TDBEditorNumeric *edPeriodicityDays;
    QLabel *lblCloseDate;
    TDBDateEdit *edCloseDate;
    QLabel *lblPaymentCount;
    TDBEditorNumeric *edPaymentCount;
    QLabel *lblInterestType;
    TDBEditorFixedStates *edInterestType;
    QLabel *lblInterestRate;
    TDBEditorNumeric *edInterestRate;
    QLabel *lblPaymentBaseSum;
    TDBEditorNumeric *edPaymentBaseSum;
    QLabel *lblInterestBase;
    TDBEditorFixedStates *edInterestBase;
    QToolButton *sbLockAutoCalcPayment;
    QGroupBox *gbPayments;
    QToolBar *tbPayments;
    QAction *aAdd;
    QMenu *pmAdd;
    QAction *miPlan;
    QAction *miExecute;
    QAction *miDecommission;
    QAction *aCopy;
    QAction *aEdit;
    QAction *aDelete;
    QAction *aCustomize;
    QAction *aExcelExport;
    QAction *aGraphs;
    QMenu *pmGraphs;
    QAction *miBalanceGraph;
    QAction *miPaymentGraph;
    TfrGrid *frPayments;
    // The credit's settings above the schedule, scrolled where the card is short.
    QWidget *pnlTop;
    QScrollArea *sbTop;
    TGridFooter *ftPayments;
    TCoatedColDataSet *ccdPayments;
    QToolButton *btnPay;
    QAction *aPay;
    QAction *aWriteOff;
    QToolButton *btnRebuild;
    QAction *aRebuild;
    QAction *aRebuildKeepDates;
    QToolButton *btnIncrease;
    QTimer *tmBuildPayments;

    TCredit *GetCredit() const { return static_cast<TCredit *>(Object()); }
    TCreditPayment *CurrentPayment() const;
    virtual TCreditDefaultSettings *GetDefaultSettings() const = 0;

    // Numbered name, today, the user, the node's account and commodity, a monthly annuity of one payment.
    static void InitNewCredit(TCredit &credit);
    // The card of the payment's credit with that payment current; FormId names a credit card.
    static TfrmCreditCard *OpenForPayment(TFormManager &manager, const QString &formId, TId paymentId,
                                          TfrmUnique *owner);
    static void EditPaymentById(TFormManager &manager, const QString &formId, TId paymentId, TfrmUnique *owner);
    static void CopyPaymentById(TFormManager &manager, const QString &formId, TId paymentId, TfrmUnique *owner);

    // Nil payment: a new one in the dialog of FormId.
    TfrmCreditPaymentBaseDlg *OpenPaymentDialog(TCreditPayment *payment, const QString &formId);
    // The payment's dialog with the payment filled, the current user's and of the status.
    TfrmCreditPaymentBaseDlg *OpenPaymentExecution(TCreditPayment *payment, TCreditPaymentStatus status);
    void FillPaymentDefaults(TCreditPayment &payment);
    // The payments the schedule builder made get the defaults, as after the card's own rebuild.
    void FillGeneratedPaymentDefaults();
    void AddPayment(int status);
    void CopyPayment();
    void EditPayment();
    void PayOrWriteOff(bool pay);
    void RebuildPayments(bool keepDates);
    void IncreaseDebt();
    // 0: the balance's dynamics, 1: the payments'.
    void ShowCreditGraph(int kind);
    void UpdateScheduleState(TField *field);
    bool BlinkPhase() const { return m_blinkPhase; }

protected:
    void InitForm() override;
    void AfterConstruction() override;
    void InitNewObject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TimerTick();
    void CheckIncreaseColumn();

    std::unique_ptr<TEventDataLink> m_cardLink;
    std::unique_ptr<TEventDataLink> m_paymentsLink;
    QIcon m_blink;
    bool m_blinkPhase = false;
};

class TfrmBorrowingCard : public TfrmCreditCard
{
    Q_OBJECT
public:
    using TfrmCreditCard::TfrmCreditCard;
    const TStoredRecordClass *ObjectClass() const override { return TBorrowing::StoredClass(); }
    TCreditDefaultSettings *GetDefaultSettings() const override;
};

class TfrmLendingCard : public TfrmCreditCard
{
    Q_OBJECT
public:
    using TfrmCreditCard::TfrmCreditCard;
    const TStoredRecordClass *ObjectClass() const override { return TLending::StoredClass(); }
    TCreditDefaultSettings *GetDefaultSettings() const override;
};

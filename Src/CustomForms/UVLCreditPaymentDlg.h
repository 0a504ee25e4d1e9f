#pragma once
// One payment of a credit edited in a small dialog opened by the credit card:
// a retirement (principal and interest) or an increase of the debt. An
// existing payment is edited in place; a new one is prepared apart and goes
// into the schedule in date order on OK. Nothing is stored here: the card
// saves the credit with its payments.

#include "UDBDateEdit.h"
#include "UDBEditorFixedStates.h"
#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UDBMemo.h"
#include "UKAutoRefreshCollection.h"
#include "UKGenericMDIDlg.h"
#include "UVLAccount.h"
#include "UVLCredit.h"

#include <QPointer>

class QGroupBox;
class QLabel;
class QVBoxLayout;
class TRegistryItem;

// Accounts of one money type (every account while none is set), by name.
class TAccountByMoneyTypeCollection : public TNamedObjectLookupCollection
{
    K_COATED_COLLECTION(TAccountByMoneyTypeCollection, TNamedObjectLookupCollection, TAccount)
public:
    TId MoneyType = 0;
    void GetLoadQuery(IQueryPtr &query) override;
};

// An object handed to a form as an open parameter; the form does not own it.
class TCoatedObjectParam : public IInterface
{
public:
    explicit TCoatedObjectParam(TCoatedObject *object)
        : Object(object)
    {
    }
    TCoatedObject *Object;
};
TVariant CoatedObjectParam(TCoatedObject *object);

class TfrmCreditPaymentBaseDlg : public TfrmGenericMDIDlg
{
    Q_OBJECT
public:
    explicit TfrmCreditPaymentBaseDlg(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmCreditPaymentBaseDlg() override;

    QLabel *lblPaymentDate;
    TDBDateEdit *edPaymentDate;
    QLabel *lblAccount;
    TDBEditorLookup *edAccount;
    QLabel *lblUserVL;
    TDBEditorLookup *edUserVL;
    QLabel *lblStatus;
    TDBEditorFixedStates *edStatus;
    QLabel *lblRemarks;
    TDBMemo *edRemarks;
    QGroupBox *gbCalendar;
    QLabel *lblCalendarLabel;
    TDBEditorLookup *edCalendarLabel;
    TDBEditorCheckBox *cbHiddenInCalendar;
    TCoatedObjDataSet *codPayment;
    TDataSource *dsPayment;
    TCoatedColDataSet *ccdAccounts;
    TDataSource *dsAccounts;

    // Nil once the payment was destroyed under the dialog.
    TCreditPayment *Payment() const { return m_payment; }
    TCredit *Credit() const { return m_credit; }
    bool IsNew() const { return m_new; }
    TAccountByMoneyTypeCollection *Accounts() const { return m_accounts.get(); }
    const QList<QLabel *> &StatusLabels() const { return m_statusLabels; }

    // The attributes one payment hands to another, in this order.
    static const QStringList &CopiedAttrs();
    static void CopyPaymentAttrs(const TCreditPayment &from, TCreditPayment &to);
    // Where a payment of that date goes: after every payment dated the same day or earlier.
    static int InsertIndexFor(TCredit &credit, TDateTime date);
    // The payment table's NOT NULL columns among the copied attributes, then the payment's own checks.
    static void CheckRequired(TCreditPayment &payment);

    void dsPaymentDataChange(TField *field);
    // The payment's notifications: its destruction closes the dialog silently.
    void PaymentNotified(int code);

protected:
    void InitForm() override;
    void AfterConstruction() override;
    void DoOK() override;
    void DoCancel() override;
    void UpdateCaption() override;

    virtual void CollectStatusLabels(QList<QLabel *> &list);
    virtual void InitNewPayment();
    // Where the descendants put their groups, between the header and the calendar group.
    QVBoxLayout *GroupsLayout() const { return m_groupsLayout; }
    TRegistryItem *PaymentItem() const { return m_item; }

private:
    class TCreditPaymentConsumer;
    void Forget();

    TCredit *m_credit = nullptr;
    TCreditPayment *m_payment = nullptr;
    std::unique_ptr<TCoatedObject> m_ownPayment;
    bool m_new = false;
    bool m_changed = false;
    bool m_constructed = false;
    TRegistryItem *m_item = nullptr;
    std::unique_ptr<TCreditPaymentConsumer> m_consumer;
    std::unique_ptr<TAccountByMoneyTypeCollection> m_accounts;
    QList<QLabel *> m_statusLabels;
    std::unique_ptr<TEventDataLink> m_paymentLink;
    QVBoxLayout *m_groupsLayout;
};

class TfrmCreditPaymentDlg : public TfrmCreditPaymentBaseDlg
{
    Q_OBJECT
public:
    explicit TfrmCreditPaymentDlg(const TFormContext &context, QWidget *parent = nullptr);

    QGroupBox *gbPrincipal;
    QLabel *lblPrincipal;
    TDBEditorNumeric *edPrincipal;
    QLabel *lblPrincipalComm;
    TDBEditorLookup *edPrincipalComm;
    QGroupBox *gbInterest;
    QLabel *lblInterest;
    TDBEditorNumeric *edInterest;
    QLabel *lblInterestComm;
    TDBEditorLookup *edInterestComm;

protected:
    void CollectStatusLabels(QList<QLabel *> &list) override;
    void InitNewPayment() override;
};

class TfrmCreditIncreaseDlg : public TfrmCreditPaymentBaseDlg
{
    Q_OBJECT
public:
    explicit TfrmCreditIncreaseDlg(const TFormContext &context, QWidget *parent = nullptr);

    QGroupBox *gbIncrease;
    QLabel *lblIncrease;
    TDBEditorNumeric *edIncrease;
    QLabel *lblIncreaseComm;
    TDBEditorLookup *edIncreaseComm;

protected:
    void CollectStatusLabels(QList<QLabel *> &list) override;
    void InitNewPayment() override;
    void UpdateCaption() override;
};

/*
 * Declares the step-by-step wizard, its check for unanswered fields and the two concrete variants
 * for borrowing and lending. The base class owns the credit being filled in and runs the steps. A
 * variant differs by its texts, the class of credit it creates and the card form that receives the
 * result.
 */
#pragma once
// New borrowings and lendings step by step: main parameters, kind of
// payments, repayment terms and interest, on a credit of the wizard's own.
// Finishing opens a new credit card that takes over the credit and its
// schedule; the user saves it there.

#include "UKFormManager.h"
#include "UKGUIUtils.h"
#include "UVLCredit.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TBalloonHint;
class TCoatedObjDataSet;
class TDataSource;
class TDBDateEdit;
class TDBEditor;
class TDBEditorFixedStates;
class TDBEditorLookup;
class TDBEditorNumeric;
class TEventDataLink;
class TRegistryItem;

// The first enabled, visible, writable editor of the data source whose attribute is Null.
class TFieldSetChecker : public TControlWalker
{
public:
    // Both pointers are borrowed and must outlive the walk. The object has to be the one behind
    // the source, since fields are found through the source but tested on the object.
    TFieldSetChecker(TDataSource *source, TCoatedObject *object)
        : m_source(source)
        , m_object(object)
    {
    }
    // Null after Walk means that no unanswered field was found.
    QWidget *Failed() const { return m_failed; }

protected:
    void EnterControl(QWidget *control, bool &descend, bool &cont) override;

private:
    TDataSource *m_source;
    TCoatedObject *m_object;
    QWidget *m_failed = nullptr;
};

// Abstract base of both wizards. The widgets below are created in the constructor and belong to
// their Qt parents, so they are never deleted by hand.
class TfrmCreditWizard : public TfrmUnique
{
    Q_OBJECT
public:
    explicit TfrmCreditWizard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmCreditWizard() override;

    QFrame *pnlSteps;
    QStackedWidget *pcSteps;
    QPushButton *btnBack;
    QPushButton *btnNext;
    QPushButton *btnCancel;
    // Shares its index with PageCaptions and the pages of pcSteps; it stays empty until InitForm
    // runs.
    QList<QLabel *> StepLabels;
    QStringList PageCaptions;
    // Page 1.
    TDBEditor *edName;
    TDBDateEdit *edCreditDate;
    TDBEditorLookup *edAccount;
    TDBEditorNumeric *edCreditSum;
    TDBEditorLookup *edMoneyType;
    QLabel *lblOrganization;
    TDBEditorLookup *edOrganization;
    QLabel *lblNameHint, *lblCreditDateHint, *lblAccountHint, *lblCreditSumHint, *lblOrganizationHint;
    // Page 2.
    QList<QRadioButton *> rbKinds;
    // Page 3.
    TDBEditorFixedStates *edPeriodicity;
    QRadioButton *rbCloseDate;
    TDBDateEdit *edCloseDate;
    QRadioButton *rbPaymentCount;
    TDBEditorNumeric *edPaymentCount;
    // Page 4.
    QRadioButton *rbNoInterest;
    QRadioButton *rbInterestRate;
    TDBEditorNumeric *edInterestRate;
    QRadioButton *rbPaymentSum;
    TDBEditorNumeric *edPaymentBaseSum;
    TDBEditorLookup *edPaymentMoneyType;
    TDBEditorFixedStates *edInterestBase;
    TBalloonHint *bhStep;
    TCoatedObjDataSet *codCredit;
    TDataSource *dsCredit;

    // Null until InitForm has created the credit; the wizard keeps ownership.
    TCredit *Credit() const { return m_credit.get(); }
    int PaymentKind() const { return m_kind; }
    // Takes 0 to 5 and changes the credit, but doesn't check the matching radio button.
    void SetPaymentKind(int kind);
    void Next();
    void Back();
    void CancelWizard();
    void ShowStep();

    // Id under which Finish opens the card. If that form doesn't open, the wizard stays.
    virtual QString GetCardFormId() const = 0;
    virtual QString GetNameHint() const = 0;
    virtual QString GetCreditDateHint() const = 0;
    virtual QString GetCreditSumHint() const = 0;
    virtual QString GetAccountHint() const = 0;
    virtual QString GetOrganizationHint() const = 0;
    virtual QString GetCancelQuestion() const = 0;
    virtual QString GetTitle() const = 0;
    // Called once, from InitForm. The class of the returned credit also decides which registry
    // item supplies captions and fixed states.
    virtual std::unique_ptr<TCredit> CreateCredit() const = 0;

protected:
    void InitForm() override;
    void AfterConstruction() override;
    void UpdateCaption() override;

private:
    void Finish();
    void UpdateTermLooks();
    void UpdateInterestLooks();

    // The data set works on this object, so the destructor closes the data set before the credit
    // is released.
    std::unique_ptr<TCredit> m_credit;
    // Null when the credit's class isn't in the registry; not owned.
    TRegistryItem *m_item = nullptr;
    // Watches for changes of PaymentCount in order to rebuild the schedule.
    std::unique_ptr<TEventDataLink> m_link;
    // Needed besides the credit's InterestType, because several kinds share one interest type.
    int m_kind = 0;
};

// The inherited constructor is enough: the differences are reached through virtual calls after
// construction.
class TfrmBorrowingWizard : public TfrmCreditWizard
{
    Q_OBJECT
public:
    using TfrmCreditWizard::TfrmCreditWizard;
    QString GetCardFormId() const override { return QStringLiteral("BorrowingCard"); }
    QString GetNameHint() const override;
    QString GetCreditDateHint() const override;
    QString GetCreditSumHint() const override;
    QString GetAccountHint() const override;
    QString GetOrganizationHint() const override;
    QString GetCancelQuestion() const override;
    QString GetTitle() const override;
    std::unique_ptr<TCredit> CreateCredit() const override { return std::make_unique<TBorrowing>(); }
};

class TfrmLendingWizard : public TfrmCreditWizard
{
    Q_OBJECT
public:
    using TfrmCreditWizard::TfrmCreditWizard;
    QString GetCardFormId() const override { return QStringLiteral("LendingCard"); }
    QString GetNameHint() const override;
    QString GetCreditDateHint() const override;
    QString GetCreditSumHint() const override;
    QString GetAccountHint() const override;
    QString GetOrganizationHint() const override;
    QString GetCancelQuestion() const override;
    QString GetTitle() const override;
    // TLending also selects the registry item, from which the organization label takes its
    // caption.
    std::unique_ptr<TCredit> CreateCredit() const override { return std::make_unique<TLending>(); }
};

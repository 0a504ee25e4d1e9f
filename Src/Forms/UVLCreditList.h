#pragma once
// The lists of borrowings ("BorrowingList") and lendings ("LendingList"):
// newest first, narrowed by user, account and whether still open, with the
// credit wizard beside the new button and the sums and debts per money type.

#include "UKList.h"
#include "UVLHidingFrame.h"
#include "UVLType.h"

class QLabel;
class TCoatedCollection;
class TDBEditorCheckBox;
class TDBEditorLookup;

class TCreditListFilter : public TListFilter
{
    K_COATED(TCreditListFilter, TListFilter)
public:
    TId Account = 0; // 0: all
    TId UserVL = 0;  // 0: all
    bool ActiveOnly = false;

    static void Published(TPublisher<TCreditListFilter> &p)
    {
        p.Field<pt::TAccountId>("Account", &TCreditListFilter::Account);
        p.Field<pt::TUserVLId>("UserVL", &TCreditListFilter::UserVL);
        p.Field("ActiveOnly", &TCreditListFilter::ActiveOnly);
    }
    void GetCondition(QString &condition) const override;
    void SetParams(IQuery &query) const override;
};

class TfrCreditTotals : public TfrHiding
{
    Q_OBJECT
public:
    explicit TfrCreditTotals(QWidget *parent = nullptr);
    TfrMoneyTypeTotalsGrid *frCreditSum;
    TfrMoneyTypeTotalsGrid *frBalance;
};

// Binds the two grids to a listed collection of credits.
void FillCreditTotals(TfrCreditTotals *totalsFrame, TCoatedCollection *collection);

class TfrmCreditList : public TfrmList
{
    Q_OBJECT
public:
    explicit TfrmCreditList(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmCreditList() override;

    QFrame *pnlFilter;
    QLabel *lblUserVL;
    TDBEditorLookup *edUserVL;
    QLabel *lblAccount;
    TDBEditorLookup *edAccount;
    TDBEditorCheckBox *cbActiveOnly;
    QFrame *pnlGridArea;
    TfrCreditTotals *frTotals;
    QAction *aWizard;

    virtual QString GetWizardFormId() const = 0;
    TCreditListFilter *GetFilter() const { return static_cast<TCreditListFilter *>(Filter()); }
    std::unique_ptr<TListFilter> CreateFilter() override { return std::make_unique<TCreditListFilter>(); }
    void UpdateActionState() override;
    void OpenCard(int mode) override;
    void aWizardExecute();

protected:
    void InitForm() override;
    void AfterConstruction() override;

private:
    bool IsRegistered(const QString &formId) const;
};

class TfrmBorrowingList : public TfrmCreditList
{
    Q_OBJECT
public:
    explicit TfrmBorrowingList(const TFormContext &context, QWidget *parent = nullptr);
    QString GetWizardFormId() const override { return QStringLiteral("BorrowingWizard"); }
};

class TfrmLendingList : public TfrmCreditList
{
    Q_OBJECT
public:
    explicit TfrmLendingList(const TFormContext &context, QWidget *parent = nullptr);
    QString GetWizardFormId() const override { return QStringLiteral("LendingWizard"); }
};

// The borrowing and lending lists with their multi-pick variants.
void RegisterCreditLists(TFormManager &manager);

#pragma once
// The accounts in their tree of groups, with balances summed per money type,
// the accounts' operations one command away, and the merge of two accounts.

#include "UKListClassified.h"
#include "UVLMergeDlg.h"
#include "UVLType.h"

class QLabel;
class TDBEditorLookup;
class TfrMoneyTypeTotals;

class TAccountListFilter : public TListFilter
{
    K_COATED(TAccountListFilter, TListFilter)
public:
    TId MoneyType = 0; // 0: all

    static void Published(TPublisher<TAccountListFilter> &p)
    {
        p.Field<pt::TMoneyTypeId>("MoneyType", &TAccountListFilter::MoneyType);
    }
    void GetCondition(QString &condition) const override;
    void SetParams(IQuery &query) const override;
};

class TfrmAccountList : public TfrmNamedObjectListClassified
{
    Q_OBJECT
public:
    explicit TfrmAccountList(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmAccountList() override;

    QFrame *pnlFilterRow;
    QFrame *pnlAccountFilter;
    QLabel *lblMoneyType;
    TDBEditorLookup *edMoneyType;
    QFrame *pnlGridArea;
    TfrMoneyTypeTotals *frTotals;
    QAction *aTransactions;

    void UpdateActionState() override;
    std::unique_ptr<TListFilter> CreateFilter() override;
    void aTransactionsExecute();

protected:
    void InitForm() override;
    void AfterConstruction() override;
};

// Accounts of one money type only; the kept account takes both balances and
// counts its totals by date as invalid from the beginning.
class TAccountMergeAction : public TMergeAction
{
    Q_OBJECT
public:
    explicit TAccountMergeAction(QObject *owner);
    static const TStoredRecordClass *MergedClass();

protected:
    bool IsReferenceExcluded(const QString &tableName, const QString &attrName) const override;
    void BeforeMerge(const TMergeParams &params) override;
};

void RegisterAccountList(TFormManager &manager);

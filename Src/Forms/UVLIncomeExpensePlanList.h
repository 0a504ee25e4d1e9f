/*
 * Declares the plan list form and the filter that it creates for itself. The account chosen in the
 * form's lookup is held in the filter, whose condition narrows the query.
 */
#pragma once
// The lists of income plans and of expense plans, narrowed to one account.

#include "UVLPlanList.h"
#include "UVLType.h"

class QFrame;
class QLabel;
class TDBEditorLookup;

class TIncomeExpensePlanListFilter : public TListFilter
{
    K_COATED(TIncomeExpensePlanListFilter, TListFilter)
public:
    TId Account = 0; // 0: all

    // Publishes the account under the name "Account", typed as an account id rather than a plain
    // number.
    static void Published(TPublisher<TIncomeExpensePlanListFilter> &p)
    {
        p.Field<pt::TAccountId>("Account", &TIncomeExpensePlanListFilter::Account);
    }
    void GetCondition(QString &condition) const override;
};

class TfrmIncomeExpensePlanList : public TfrmPlanList
{
    Q_OBJECT
public:
    explicit TfrmIncomeExpensePlanList(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmIncomeExpensePlanList() override;

    QFrame *pnlFilter;
    QLabel *lblAccount;
    TDBEditorLookup *edAccount;

    // Replaces the base filter, so that the form's filter has an Account to bind.
    std::unique_ptr<TListFilter> CreateFilter() override
    {
        return std::make_unique<TIncomeExpensePlanListFilter>();
    }

protected:
    void InitForm() override;
};

void RegisterIncomeExpensePlanLists(TFormManager &manager);

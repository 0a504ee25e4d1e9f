#pragma once
// Income and expense plan cards: the document card with the plan's name and
// money type, the choice to keep prices current, and several commodities
// added at once.

#include "UDBEditors.h"
#include "UVLEarnSpendCard.h"
#include "UVLExpensePlan.h"
#include "UVLIncomePlan.h"

class QPushButton;

class TfrmIncomeExpensePlanCard : public TfrmEarnSpendCard
{
    Q_OBJECT
public:
    explicit TfrmIncomeExpensePlanCard(const TFormContext &context, QWidget *parent = nullptr);

    QLabel *lblName;
    TDBEditor *edName;
    QLabel *lblMoneyType;
    TDBEditorLookup *edMoneyType;
    TDBEditorCheckBox *cbUpdatePrices;
    QFrame *pnlAddSeveral;
    QPushButton *sbAddSeveral;

    // One new line per picked commodity, with the common trade place; nothing picked: no change notice.
    void AddCommodities(const TIdArray &ids);

protected:
    void InitForm() override;
    void AfterConstruction() override;
    void InitNewObject() override;
    QStringList RequiredFields() const override { return {QStringLiteral("Name"), QStringLiteral("MoneyType")}; }
    // The node of the plan kind's default account.
    virtual TId DefaultAccount() const = 0;
};

class TfrmIncomePlanCard : public TfrmIncomeExpensePlanCard
{
    Q_OBJECT
public:
    explicit TfrmIncomePlanCard(const TFormContext &context, QWidget *parent = nullptr);
    const TStoredRecordClass *ObjectClass() const override { return TIncomePlan::StoredClass(); }

protected:
    TId DefaultAccount() const override;
};

class TfrmExpensePlanCard : public TfrmIncomeExpensePlanCard
{
    Q_OBJECT
public:
    explicit TfrmExpensePlanCard(const TFormContext &context, QWidget *parent = nullptr);
    const TStoredRecordClass *ObjectClass() const override { return TExpensePlan::StoredClass(); }

    QPushButton *btnPrint;
    // "Печать": the printed plan in a preview.
    void btnPrintClick();

protected:
    TId DefaultAccount() const override;
};

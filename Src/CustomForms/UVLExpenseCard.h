#pragma once
// The expense card: the income card's fields and the discount (F5).

#include "UVLExpense.h"
#include "UVLTransferCard.h"

class TGridFooter;

class TfrmExpenseCard : public TfrmTransferCard
{
    Q_OBJECT
public:
    explicit TfrmExpenseCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmExpenseCard() override;

    QFrame *pnlDisc;
    QLabel *lblDisc;
    TDBEditor *edDisc;
    TGridFooter *Footer() const { return m_footer; }

    const TStoredRecordClass *ObjectClass() const override { return TExpense::StoredClass(); }
    TExpense *GetExpense() const { return static_cast<TExpense *>(Object()); }
    void ShowDiscountDialog();
    void dsCardDataDataChange(TField *field) override;

protected:
    void InitForm() override;
    void AfterConstruction() override;
    void InitNewObject() override;

private:
    TGridFooter *m_footer = nullptr;
    std::unique_ptr<TEventDataLink> m_itemsLink;
};

// The text of the discount: the sum, the money type's sign (a blank before a
// sign that begins with a letter) and the percent in brackets.
QString DiscountText(const QString &discText, const QString &sign, double discPercent);

#pragma once
// The consolidated list of every movement of money ("TransactionList"): one
// row per movement on one account with a signed amount, whatever stored
// class holds it, coloured by kind, with the net flow per money type.

#include "UVLOperationList.h"
#include "UVLTransactionDetailsDisplay.h"

class QSplitter;
class TfrMoneyTypeTotals;

// What the list knows of a kind of row (indexed by TTransactionType).
struct TTransactionKind
{
    const TStoredRecordClass *Class;
    // The card of a new, edited or copied row; for payments the credit's card.
    QString CardFormId;
    QString DateField;
    bool IsPayment;
};
const TTransactionKind &TransactionKind(int type);

class TTransactionListFilter : public TOperationListFilter
{
    K_COATED(TTransactionListFilter, TOperationListFilter)
public:
    static void Published(TPublisher<TTransactionListFilter> &) {}
    // Of the part being filtered; outside one, every account column of the parts.
    QStringList GetAccountFields() const override;
    QString GetDateField() const override;
};

class TfrmTransactionList : public TfrmOperationList
{
    Q_OBJECT
public:
    explicit TfrmTransactionList(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmTransactionList() override;

    QSplitter *nsTransactionDetails;
    QFrame *pnlTransactionDetails;
    TfrMoneyTypeTotals *frTotals = nullptr;

    std::unique_ptr<TListFilter> CreateFilter() override { return std::make_unique<TTransactionListFilter>(); }
    IQueryTextPtr BuildQuery() override;
    QString GetCardFormId() const override;
    TRegistryItem *GetRegistryItem() const override;
    QString GetDeleteQuestion(int count) const override;
    const TStoredRecordClass *RowClass(TCoatedObject *row) const override;
    void DeleteRow(TCoatedObject *row) override;
    void OpenCard(int mode) override;
    void UpdateActionState() override;

    TTransactionDetailsDisplay *Details() const { return m_details.get(); }
    // The kind of the current row; -1 without one.
    int CurrentKind() const;

protected:
    void InitForm() override;
    TfrHiding *CreateTotals() override;
    int RowKind(TCoatedObject *row) const override;
    void dsItemsDataChange();

private:
    std::unique_ptr<TTransactionDetailsDisplay> m_details;
};

// Deletes one payment out of its credit, so that the credit's schedule rules apply.
void DeleteCreditPayment(const TStoredRecordClass *paymentClass, const TStoredRecordClass *creditClass, TId paymentId);

void RegisterTransactionList(TFormManager &manager);

// The columns of the consolidated lists.
QString TransactionListColumns();

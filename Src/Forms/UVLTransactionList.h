#pragma once
// The consolidated list of every movement of money ("TransactionList"): one
// row per movement on one account with a signed amount, whatever stored
// class holds it, coloured by kind, with the net flow per money type.

#include "UVLOperationList.h"
#include "UVLTransactionDetailsDisplay.h"

#include <array>
#include <optional>

class QMenu;
class QSplitter;
class QToolButton;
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
    // Every part of the union gets the condition on its own columns.
    void ApplyToQuery(ISelectQueryText &query) const override;
    // Of the part being filtered; outside one, every account column of the parts.
    QStringList GetAccountFields() const override;
    QString GetDateField() const override;

private:
    mutable const ISelectQueryText *m_part = nullptr;
};

class TfrmTransactionList : public TfrmOperationList
{
    Q_OBJECT
public:
    explicit TfrmTransactionList(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmTransactionList() override;

    QSplitter *nsTransactionDetails;
    QFrame *pnlTransactionDetails;
    QMenu *pmAdd;
    QToolButton *tlbNew = nullptr;
    TfrMoneyTypeTotals *frTotals = nullptr;

    std::unique_ptr<TListFilter> CreateFilter() override { return std::make_unique<TTransactionListFilter>(); }
    IQueryTextPtr BuildQuery() override;
    QString GetCardFormId() const override;
    TRegistryItem *GetRegistryItem() const override;
    QString GetDeleteQuestion(int count) const override;
    void DeleteCurrentItem(TId id) override;
    void OpenCard(int mode) override;
    void UpdateActionState() override;
    void AfterLoadItems() override;

    TTransactionDetailsDisplay *Details() const { return m_details.get(); }
    // The kind of the current row; -1 without one.
    int CurrentKind() const;
    // The background of a kind's rows; invalid: the grid's own.
    QColor KindColor(int kind) const;
    // Opens a new operation of the kind with the filter's day and account.
    void AddOfKind(int kind);

    // From a menu item pmAdd pops up at the mouse; the tool bar's button drops it down itself.
    void aAddExecute();
    void ugItemsGetCellParams(int row, QColor &background) const;

protected:
    void InitForm() override;
    TfrHiding *CreateTotals() override;
    void dsItemsDataChange();

private:
    void TableChanged(const TNotification &);
    QStringList KindTables() const;
    int KindOfRow(TCoatedObject *row) const;

    std::unique_ptr<TTransactionDetailsDisplay> m_details;
    std::array<std::optional<qint32>, 12> m_colors;
    QString m_newCardFormId;
    bool m_subscribed = false;
};

// Deletes one payment out of its credit, so that the credit's schedule rules apply.
void DeleteCreditPayment(const TStoredRecordClass *paymentClass, const TStoredRecordClass *creditClass, TId paymentId);

// A colour setting (a Windows colour, 0x00BBGGRR) as a colour.
QColor ColorOfSetting(qint32 value);

void RegisterTransactionList(TFormManager &manager);

// The columns of the consolidated lists.
QString TransactionListColumns();

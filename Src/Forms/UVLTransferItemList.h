#pragma once
// The list of the lines of all incomes and expenses ("TransferItemList"):
// what was earned or bought, for how much and where, filtered like the
// operation lists; opening a row opens its document on that line.

#include "UVLHidingFrame.h"
#include "UVLOperationList.h"
#include "UVLTransfer.h"

class TCoatedCollection;

// A line as the list's query gives it, with its document's account, money
// type, user and kind; never saved.
class TTransferItemInList : public TTransferItem
{
    K_STORED_RECORD(TTransferItemInList, TTransferItem)
public:
    TId Account = 0;
    TId MoneyType = 0;
    qint32 TransferItemType = 0; // 0 income line, 1 expense line
    TId UserVL = 0;

    TDateTime TransferDate() const override { return m_transferDate; }
    // Income lines have no unit.
    TId GetComm2() const override { return TransferItemType == 0 ? 0 : Comm; }
    bool IsCalcAttrNull(const QString &name) const override;
    void DoAfterLoad(const IReadDBObjectPtr &row) override;

    static void Published(TPublisher<TTransferItemInList> &p)
    {
        p.Field<pt::TAccountId>("Account", &TTransferItemInList::Account);
        p.Field<pt::TMoneyTypeId>("MoneyType", &TTransferItemInList::MoneyType);
        p.Field("TransferItemType", &TTransferItemInList::TransferItemType);
        p.Field<pt::TUserVLId>("UserVL", &TTransferItemInList::UserVL);
    }
    static QString GetTableName() { return QString(); }

private:
    TDateTime m_transferDate;
    bool m_dateNull = true;
};

class TTransferItemListFilter : public TOperationListFilter
{
    K_COATED(TTransferItemListFilter, TOperationListFilter)
public:
    static void Published(TPublisher<TTransferItemListFilter> &) {}
    QStringList GetAccountFields() const override;
    QString GetDateField() const override { return QStringLiteral("TransferDate"); }
    QString GetUserField() const override;

private:
    // The document reference of the part being filtered.
    QString DocumentRef() const;
};

class TfrTransferItemTotals : public TfrHiding
{
    Q_OBJECT
public:
    explicit TfrTransferItemTotals(QWidget *parent = nullptr);
    TfrMoneyTypeTotalsGrid *frIncome;
    TfrMoneyTypeTotalsGrid *frExpense;
    TfrMoneyTypeTotalsGrid *frBalance;
    void SetSource(TCoatedCollection *collection);
};

class TfrmTransferItemList : public TfrmOperationList
{
    Q_OBJECT
public:
    explicit TfrmTransferItemList(const TFormContext &context, QWidget *parent = nullptr);

    TfrTransferItemTotals *frTotals = nullptr;

    std::unique_ptr<TListFilter> CreateFilter() override { return std::make_unique<TTransferItemListFilter>(); }
    IQueryTextPtr BuildQuery() override;
    QString GetCardFormId() const override;
    // The document of the current row.
    TId GetCurrentId() const override;
    TRegistryItem *GetRegistryItem() const override;
    void DeleteCurrentItem(TId id) override;
    void OpenCard(int mode) override;

    // The id of the document that owns a line of the current row's kind; 0 when none.
    TId GetDocumentId(TId lineId) const;
    int CurrentKind() const;

protected:
    void InitForm() override;
    TfrHiding *CreateTotals() override;
    // Income lines colour as incomes (0), expense lines as expenses (1).
    int RowKind(TCoatedObject *row) const override;
};

void RegisterTransferItemList(TFormManager &manager);

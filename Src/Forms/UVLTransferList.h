#pragma once
// The base of the income and expense lists: the filter on the document's
// account, newest documents first, and under the grid the lines of the
// current document.

#include "UVLMoneyItemListGrid.h"
#include "UVLOperationList.h"
#include "UVLTransactionDetailsDisplay.h"

class QSplitter;
class TTransfer;

// The lines of a document under the list, each behind a small bullet.
class TTransferDetailsListGrid : public TMoneyItemListGrid
{
    Q_OBJECT
public:
    explicit TTransferDetailsListGrid(QWidget *parent = nullptr);
    TTransactionDetailsDisplay *Display = nullptr;
    // The bullet: a rounded square in the font colour on a transparent ground.
    static QPixmap MakeBullet(int size, const QColor &color);
};

class TTransferItemsDetailsDisplay : public IDetailsDisplay
{
public:
    QWidget *CreateControl(TTransactionDetailsDisplay *display) override;
    // Document nil: no lines.
    virtual void FillItems(TTransfer *document, TMoneyItemListData *items);
};

class TTransferListFilter : public TOperationListFilter
{
    K_COATED(TTransferListFilter, TOperationListFilter)
public:
    static void Published(TPublisher<TTransferListFilter> &) {}
    QStringList GetAccountFields() const override { return {QStringLiteral("Account")}; }
    QString GetDateField() const override { return QStringLiteral("TransferDate"); }
};

class TfrmTransferList : public TfrmOperationList
{
    Q_OBJECT
public:
    explicit TfrmTransferList(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmTransferList() override;

    QSplitter *nsTransferItems;
    QFrame *pnlTransferItems;

    std::unique_ptr<TListFilter> CreateFilter() override { return std::make_unique<TTransferListFilter>(); }
    IQueryTextPtr BuildQuery() override;
    void UpdateActionState() override;
    TTransactionDetailsDisplay *Details() const { return m_details.get(); }

protected:
    void InitForm() override;
    // The row changed: the details show the current document.
    void dsItemsDataChange();

private:
    std::unique_ptr<TTransactionDetailsDisplay> m_details;
};

#pragma once
// Expenses: a dated document whose total, after its discount, is taken off
// its account. The discount is a sum or a percent, taken off the lines' sum
// or already inside the line prices, and is spread over the lines when saved.

#include "UVLTransfer.h"

class TExpense;

class TExpenseItem : public TTransferItem
{
    K_STORED_RECORD(TExpenseItem, TTransferItem)
public:
    TCurrency Disc;

    TExpense *Expense() const;
    // Per the commodity's RecalcAttr; no commodity: the quantity.
    bool GetRecalcPrice() const override;
    // A price found for a document with the discount inside its prices gets the discount.
    void AdjustPrice(double &price) override;
    bool IsCalcAttrModified(const QString &name) const override;

    static void Published(TPublisher<TExpenseItem> &p) { p.Field<pt::TSum>("Disc", &TExpenseItem::Disc); }
    static QString GetTableName() { return QStringLiteral("ExpenseItem"); }
};

class TExpenseItems : public TEarnSpendContent
{
    K_COATED_COLLECTION(TExpenseItems, TEarnSpendContent, TExpenseItem)
};

class TExpense : public TTransfer
{
    K_STORED_RECORD(TExpense, TTransfer)
public:
    TCurrency Disc;
    double DiscPercent = 0;
    // 0: the percent was typed last; 1: the sum.
    qint32 DiscType = 0;
    bool DiscInPrice = false;
    std::unique_ptr<TExpenseItems> Items = std::make_unique<TExpenseItems>(this);

    TEarnSpendContent *Lines() const override { return Items.get(); }
    bool IsIncome() const override { return false; }
    TCurrency GetTotal() const override;
    QString UnreadableReason(int index) const override;

    void AttrEdited(int index) override;
    bool IsCalcAttrModified(const QString &name) const override;
    void DoBeforeSave() override;

    static void Published(TPublisher<TExpense> &p)
    {
        p.Field<pt::TSum>("Disc", &TExpense::Disc);
        p.Field<pt::TPercent>("DiscPercent", &TExpense::DiscPercent);
        p.Field("DiscType", &TExpense::DiscType);
        p.Field("DiscInPrice", &TExpense::DiscInPrice);
        p.Field("Items", &TExpense::Items);
    }
    static QString GetTableName() { return QStringLiteral("Expense"); }

protected:
    void TotalItemsChanged() override;

private:
    // Recomputes the discount figure that was not typed last.
    void RecalcDiscount();
    // Writes each line's share of the discount.
    void SpreadDiscount();
};

// Whether a typed total of a line of the commodity recomputes the price (its
// RecalcAttr); no commodity: the quantity.
bool CommodityRecalcsPrice(const IStoragePtr &storage, TId comm);

// Undoes a discount inside a price (DiscInPrice with DiscPercent p).
double UndoDiscountInPrice(double price, bool discInPrice, double discPercent);

class TExpenseCommPriceSource : public TTransferCommPriceSource
{
public:
    TExpenseCommPriceSource()
        : TTransferCommPriceSource(TExpenseItem::StoredClass(), QStringLiteral("Expense"))
    {
    }
    void GetQueryAttrs(QString &commAttr, QString &tradePlaceAttr, QString &moneyTypeAttr, QString &dateAttr,
                       QString &priceAttr, QStringList &extraFields) override;
    void AdjustRowPrice(const IReadDBObjectPtr &row, double &price) override;
    void AdjustItemPrice(TStoredRecord *item, double &price) override;
};

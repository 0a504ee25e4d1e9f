#pragma once
// Dated documents (incomes and expenses) and their lines: the document's
// total follows its lines, every line row carries the document's date so that
// price lookups can read lines alone, and lines feed the price cache.

#include "UVLCommPrice.h"
#include "UVLEarnSpend.h"

class TTransfer;

class TTransferItem : public TEarnSpendItem
{
    K_STORED_RECORD(TTransferItem, TEarnSpendItem)
public:
    TTransfer *Transfer() const;
    // The document's date; Null outside a document.
    virtual TDateTime TransferDate() const;

    void TotalChanged(TCurrency delta) override;
    bool AutoFillEnabled() const override { return IsNew(); }
    TId GetMoneyType() const override;
    QString GetPriceDateAttr() const override { return QStringLiteral("TransferDate"); }
    bool IsCalcAttrModified(const QString &name) const override;
    bool IsCalcAttrNull(const QString &name) const override;

    static void Published(TPublisher<TTransferItem> &p)
    {
        p.Property<pt::TDate>("TransferDate", &TTransferItem::TransferDate);
    }
};

class TTransfer : public TEarnSpend
{
    K_STORED_RECORD(TTransfer, TEarnSpend)
public:
    TTransfer();

    QString Remarks;
    TId UserVL = 0;

    virtual TCurrency GetTotal() const { return m_totalItems; }
    // Computed; stored for the balance adjusters, never read back.
    TCurrency Total() const { return GetTotal(); }
    TCurrency TotalItems() const { return m_totalItems; }
    // Takes a value only while loading or while a line reports its change.
    void SetTotalItems(TCurrency value);
    TDateTime TransferDate() const { return m_transferDate; }
    void SetTransferDate(TDateTime value);

    virtual bool IsIncome() const = 0;
    bool IsDated() const override { return true; }
    void ItemTotalChanged(TCurrency delta) override;

    bool IsCalcAttrModified(const QString &name) const override;
    bool IsCalcAttrNull(const QString &name) const override;
    // Total is no value of its own: it shows what its sources could not hold.
    QString UnreadableReason(int index) const override;
    void BeforeAssignFrom(const TCoatedObject &source, TBitArray &values, TBitArray &collections) override;

    static void Published(TPublisher<TTransfer> &p)
    {
        p.Field("Remarks", &TTransfer::Remarks);
        p.Property<pt::TSum>("Total", &TTransfer::Total);
        p.Property<pt::TSum>("TotalItems", &TTransfer::TotalItems, &TTransfer::SetTotalItems);
        p.Property<pt::TDate>("TransferDate", &TTransfer::TransferDate, &TTransfer::SetTransferDate);
        p.Field<pt::TUserVLId>("UserVL", &TTransfer::UserVL);
    }
    static void InitAttrInfo(TAttrInfo *info);

protected:
    // A change of TotalItems (from a line); the expense recomputes its discount.
    virtual void TotalItemsChanged() {}

private:
    TCurrency m_totalItems;
    TDateTime m_transferDate;
    bool m_addingTotal = false;
};

// The prices of a class of document lines: the line's commodity, trade place,
// date and price and its document's money type.
class TTransferCommPriceSource : public ICommPriceSource
{
public:
    // ParentColumn: the line's column that holds its document's id.
    TTransferCommPriceSource(const TStoredRecordClass *itemClass, const QString &parentColumn)
        : m_itemClass(itemClass)
        , m_parentColumn(parentColumn)
    {
    }
    const TStoredRecordClass *GetItemClass() override { return m_itemClass; }
    void GetQueryAttrs(QString &commAttr, QString &tradePlaceAttr, QString &moneyTypeAttr, QString &dateAttr,
                       QString &priceAttr, QStringList &extraFields) override;
    void GetItemValues(TStoredRecord *item, TId &comm, double &price, TVariant &date, TId &moneyType,
                       TId &tradePlace) override;
    void AdjustRowPrice(const IReadDBObjectPtr &, double &) override {}
    void AdjustItemPrice(TStoredRecord *, double &) override {}

protected:
    const QString &ParentColumn() const { return m_parentColumn; }

private:
    const TStoredRecordClass *m_itemClass;
    QString m_parentColumn;
};

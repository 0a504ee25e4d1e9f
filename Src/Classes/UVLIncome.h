/*
 * Connects an income document, its collection of lines and the line class; the document owns the
 * collection and reports itself as an income.
 */
#pragma once
// Incomes: a dated document whose total is added to its account.

#include "UVLTransfer.h"

class TIncomeItem : public TTransferItem
{
    K_STORED_RECORD(TIncomeItem, TTransferItem)
public:
    // A typed total recomputes the price whatever the commodity's RecalcAttr says, unlike an
    // expense line.
    bool GetRecalcPrice() const override { return true; }
    // The default quantity is turned off because InitNewItem starts new lines at 1.
    bool UseDefaultQty() const override { return false; }
    void InitNewItem() override;
    void BeforeAssignFrom(const TCoatedObject &source, TBitArray &values, TBitArray &collections) override;
    static QString GetTableName() { return QStringLiteral("IncomeItem"); }
};

class TIncomeItems : public TEarnSpendContent
{
    K_COATED_COLLECTION(TIncomeItems, TEarnSpendContent, TIncomeItem)
};

class TIncome : public TTransfer
{
    K_STORED_RECORD(TIncome, TTransfer)
public:
    std::unique_ptr<TIncomeItems> Items = std::make_unique<TIncomeItems>(this);

    TEarnSpendContent *Lines() const override { return Items.get(); }
    bool IsIncome() const override { return true; }

    static void Published(TPublisher<TIncome> &p) { p.Field("Items", &TIncome::Items); }
    static QString GetTableName() { return QStringLiteral("Income"); }
};

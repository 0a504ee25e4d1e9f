#pragma once
// Document lines and the document base of incomes, expenses and their plans:
// an account that fixes the money type, a trade place common to all lines,
// and lines that fill themselves from their commodity and from the last
// known price of it.

#include "UKVersionedObject.h"
#include "UVLContent.h"

#include <QSet>

class TEarnSpend;

class TEarnSpendItem : public TContentItem
{
    K_STORED_RECORD(TEarnSpendItem, TContentItem)
public:
    QString Remarks;

    TId TradePlace() const { return m_tradePlace; }
    void SetTradePlace(TId value);
    virtual TId GetComm2() const { return Comm; }
    // Position in the document + 1.
    qint32 Idx() const { return Index() + 1; }

    // The document that owns the line; nil for a line outside one.
    TEarnSpend *Document() const;

    virtual void AdjustPrice(double &) {}
    virtual bool AutoFillEnabled() const { return true; }
    virtual bool UseDefaultQty() const { return true; }
    // Money type of the price lookups.
    virtual TId GetMoneyType() const { return 0; }
    // The attribute that dates the line for price lookups; empty: undated.
    virtual QString GetPriceDateAttr() const { return QString(); }

    // Proposes the last known price; with clearIfNone a missing price clears the line's.
    void LookupLastPrice(bool clearIfNone);
    // The user typed the attribute (its last change was a direct edit).
    bool Typed(const QString &name) const { return m_typed.contains(name.toUpper()); }

    void AttrEdited(int index) override;
    void InitNewItem() override;
    bool IsCalcAttrModified(const QString &name) const override;
    bool IsCalcAttrNull(const QString &name) const override;
    void DoAfterLoad(const IReadDBObjectPtr &row) override;
    void DoAfterSave(bool wasNew) override;
    void WriteState(TStoredRecordStateWriter &writer) override;
    void AfterCommit(bool wasNew) override;

    static void Published(TPublisher<TEarnSpendItem> &p)
    {
        p.Property<pt::TCommodityId>("Comm2", &TEarnSpendItem::GetComm2);
        p.Property("Idx", &TEarnSpendItem::Idx);
        p.Field("Remarks", &TEarnSpendItem::Remarks);
        p.Property<pt::TOrganizationId>("TradePlace", &TEarnSpendItem::TradePlace, &TEarnSpendItem::SetTradePlace);
    }
    static void InitAttrInfo(TAttrInfo *info);

private:
    void FillFromComm();

    TId m_tradePlace = 0;
    qint32 m_storedIdx = 0;
    QSet<QString> m_typed;
    // The commodity lacked a default trade place or money type when the line took it.
    bool m_pendingDefaults = false;
};

class TEarnSpendContent : public TContent
{
    K_COATED_COLLECTION(TEarnSpendContent, TContent, TEarnSpendItem)
public:
    QString GetOrderBy() const override { return QStringLiteral("Idx"); }
    TEarnSpendItem *Line(int index) const { return static_cast<TEarnSpendItem *>(GetItem(index)); }
    // Fetches every line.
    void LoadAll();
    void LookupLastPrices();
};

class TEarnSpend : public TVersionedObject
{
    K_STORED_RECORD(TEarnSpend, TVersionedObject)
public:
    TId Account() const { return m_account; }
    void SetAccount(TId value);
    TId CommonTradePlace() const { return m_commonTradePlace; }
    void SetCommonTradePlace(TId value);
    TId MoneyType() const { return m_moneyType; }
    void SetMoneyType(TId value);

    // The lines; each concrete document publishes its own collection as "Items".
    virtual TEarnSpendContent *Lines() const = 0;
    // Dated documents rewrite their lines when the money type changes.
    virtual bool IsDated() const { return false; }
    // A line's total changed by Delta.
    virtual void ItemTotalChanged(TCurrency) {}

    static void Published(TPublisher<TEarnSpend> &p)
    {
        p.Property<pt::TAccountId>("Account", &TEarnSpend::Account, &TEarnSpend::SetAccount);
        p.Property<pt::TOrganizationId>("CommonTradePlace", &TEarnSpend::CommonTradePlace,
                                        &TEarnSpend::SetCommonTradePlace);
        p.Property<pt::TMoneyTypeId>("MoneyType", &TEarnSpend::MoneyType, &TEarnSpend::SetMoneyType);
    }

protected:
    bool Quiet() const { return Loading() || Restoring(); }

private:
    TId m_account = 0;
    TId m_commonTradePlace = 0;
    TId m_moneyType = 0;
    bool m_moneyFromAccount = false;
    bool m_clearingAccount = false;
};

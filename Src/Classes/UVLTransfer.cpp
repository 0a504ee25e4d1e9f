/*
 * Keeps a transfer document and its lines in step. Lines take their date and money type from the
 * document, and report changes of their own totals to it, which adds them to TotalItems. A changed
 * document date or money type in turn marks the lines' date as modified. The price source at the
 * end describes the same lines as a place to look up prices of goods.
 */
#include "UVLTransfer.h"

#include "UKAttrInfoTypes.h"
#include "UKSysUtils.h"

// ---------------------------------------------------------------------------
// TTransferItem

TTransfer *TTransferItem::Transfer() const
{
    // Null when the line has no document or one of another class, so every caller here tests the
    // result.
    return dynamic_cast<TTransfer *>(Document());
}

TDateTime TTransferItem::TransferDate() const
{
    const TTransfer *t = Transfer();
    return t ? t->TransferDate() : TDateTime();
}

void TTransferItem::TotalChanged(TCurrency delta)
{
    // Skipped while the document loads, because its total then comes through SetTotalItems and
    // adding the lines' deltas would count them twice.
    if (TTransfer *t = Transfer(); t && !t->Loading())
        t->ItemTotalChanged(delta);
}

TId TTransferItem::GetMoneyType() const
{
    const TTransfer *t = Transfer();
    return t ? t->MoneyType() : 0;
}

bool TTransferItem::IsCalcAttrModified(const QString &name) const
{
    if (name.compare(QLatin1String("TransferDate"), Qt::CaseInsensitive) == 0) {
        // The row is rewritten with the document's new date, and again when the
        // money type that prices it changed.
        const TTransfer *t = Transfer();
        return t && (t->IsAttrModified(QStringLiteral("TransferDate")) || t->IsAttrModified(QStringLiteral("MoneyType")));
    }
    return TEarnSpendItem::IsCalcAttrModified(name);
}

bool TTransferItem::IsCalcAttrNull(const QString &name) const
{
    // The line's date is null when there is no document as well as when the document's own date is
    // null.
    if (name.compare(QLatin1String("TransferDate"), Qt::CaseInsensitive) == 0) {
        const TTransfer *t = Transfer();
        return !t || t->IsAttrNull(QStringLiteral("TransferDate"));
    }
    return TEarnSpendItem::IsCalcAttrNull(name);
}

// ---------------------------------------------------------------------------
// TTransfer

TTransfer::TTransfer()
{
    // A derived set: the lines collection of the descendant does not exist yet.
    SetDerivedAttrValue(QStringLiteral("TransferDate"), Date());
}

void TTransfer::InitAttrInfo(TAttrInfo *info)
{
    TEarnSpend::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Remarks")}, {512});
}

void TTransfer::SetTotalItems(TCurrency value)
{
    // The total is derived from the lines, so a value set from outside is ignored without an
    // error. It is accepted only during loading or from ItemTotalChanged.
    if (Loading() || m_addingTotal)
        m_totalItems = value;
}

void TTransfer::SetTransferDate(TDateTime value)
{
    // The new date is stored first; in direct editing the lines are then loaded, since lines not
    // in memory could not be rewritten.
    m_transferDate = value;
    // Every line row is rewritten with the new date.
    if (IsDirectEdit())
        Lines()->LoadAll();
}

void TTransfer::ItemTotalChanged(TCurrency delta)
{
    // Opens SetTotalItems for this one assignment: with a total of 100 and a delta of -30 it
    // stores 70. The flag is cleared on an exception too, otherwise later outside values would be
    // accepted.
    m_addingTotal = true;
    try {
        SetDerivedAttrValue(QStringLiteral("TotalItems"), m_totalItems + delta);
    } catch (...) {
        m_addingTotal = false;
        throw;
    }
    m_addingTotal = false;
    TotalItemsChanged();
    // Total is calculated from TotalItems and has no setter call of its own here, so its change is
    // announced separately.
    NotifyAttrsChanged(QStringLiteral("Total"));
}

bool TTransfer::IsCalcAttrModified(const QString &name) const
{
    // Total counts as modified exactly when TotalItems is, and it is never null.
    if (name.compare(QLatin1String("Total"), Qt::CaseInsensitive) == 0)
        return IsAttrModified(QStringLiteral("TotalItems"));
    return TEarnSpend::IsCalcAttrModified(name);
}

bool TTransfer::IsCalcAttrNull(const QString &name) const
{
    if (name.compare(QLatin1String("Total"), Qt::CaseInsensitive) == 0)
        return false;
    return TEarnSpend::IsCalcAttrNull(name);
}

QString TTransfer::UnreadableReason(int index) const
{
    if (!HasUnreadable())
        return {};
    // An unreadable TotalItems makes Total unreadable as well, so the reason is taken from there.
    if (AttrIndexIn(index, QStringLiteral("Total")))
        return TEarnSpend::UnreadableReason(AttrIndex(QStringLiteral("TotalItems")));
    return TEarnSpend::UnreadableReason(index);
}

void TTransfer::BeforeAssignFrom(const TCoatedObject &source, TBitArray &values, TBitArray &collections)
{
    TEarnSpend::BeforeAssignFrom(source, values, collections);
    // Set after the base call, so that nothing the base writes into the bits can undo these two.
    values.SetBit(AttrIndex(QStringLiteral("TransferDate")), true);
    values.SetBit(AttrIndex(QStringLiteral("UserVL")), true);
}

// ---------------------------------------------------------------------------
// TTransferCommPriceSource

void TTransferCommPriceSource::GetQueryAttrs(QString &commAttr, QString &tradePlaceAttr, QString &moneyTypeAttr,
                                             QString &dateAttr, QString &priceAttr, QStringList &extraFields)
{
    commAttr = QStringLiteral("Comm");
    tradePlaceAttr = QStringLiteral("TradePlace");
    // The money type belongs to the document, so it is reached through the parent column: a column
    // "Doc" gives "Doc-*MoneyType". The date needs no such path, as the line rows carry it.
    moneyTypeAttr = m_parentColumn + QStringLiteral("-*MoneyType");
    dateAttr = QStringLiteral("TransferDate");
    priceAttr = QStringLiteral("Price");
    extraFields.clear();
}

void TTransferCommPriceSource::GetItemValues(TStoredRecord *item, TId &comm, double &price, TVariant &date,
                                             TId &moneyType, TId &tradePlace)
{
    // The cast is unchecked: items passed in must be TTransferItem.
    auto *line = static_cast<TTransferItem *>(item);
    comm = line->Comm;
    price = line->Price();
    tradePlace = line->TradePlace();
    moneyType = line->GetMoneyType();
    // A line without a price or a date offers none.
    if (line->IsAttrNull(QStringLiteral("Price")) || line->IsAttrNull(QStringLiteral("TransferDate")))
        date = TVariant::Null();
    else
        date = line->TransferDate();
}

/*
 * Keeps the lines of a document in step with its header and fills them from the chosen commodity.
 * A new commodity on a line brings default trade place and quantity, then the last known price;
 * each line remembers which attributes were edited, so that some of them are spared. In the
 * header, an account dictates the money type and a money type chosen otherwise clears the account,
 * with two flags stopping the setters from answering each other. A common trade place overrides
 * the places of the lines. Defaults a commodity lacks are written back to it when a new line is
 * saved.
 */
#include "UVLEarnSpend.h"

#include "UKAttrInfoTypes.h"
#include "UVLAccount.h"
#include "UVLCommPrice.h"
#include "UVLCommodity.h"
#include "UVLCommodityDefaultSettings.h"
#include "UKDefaultSettingsManager.h"

// ---------------------------------------------------------------------------
// TEarnSpendItem

void TEarnSpendItem::InitAttrInfo(TAttrInfo *info)
{
    TContentItem::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Remarks")}, {4096});
}

TEarnSpend *TEarnSpendItem::Document() const
{
    // Null for a line outside a collection or under another kind of owner, so callers test the
    // result.
    TCoatedCollection *c = OwnerCollection();
    return c ? dynamic_cast<TEarnSpend *>(c->OwnerObject()) : nullptr;
}

void TEarnSpendItem::SetTradePlace(TId value)
{
    const TEarnSpend *doc = Document();
    // A common trade place wins over whatever is passed in, even Null; hence the null mark is
    // taken off as well. While loading, the stored value is accepted as it is.
    if (!Loading() && doc && doc->CommonTradePlace() != 0) {
        m_tradePlace = doc->CommonTradePlace();
        SetSettingNull(QStringLiteral("TradePlace"), false);
        return;
    }
    m_tradePlace = value;
}

void TEarnSpendItem::InitNewItem()
{
    TContentItem::InitNewItem();
    // A line added under a common trade place has it from the start.
    const TEarnSpend *doc = Document();
    if (doc && doc->CommonTradePlace() != 0 && OwnerCollection()->TracksModified())
        SetDerivedAttrValue(QStringLiteral("TradePlace"), doc->CommonTradePlace());
}

void TEarnSpendItem::AttrEdited(int index)
{
    TContentItem::AttrEdited(index);
    const QString name = AttrsInfo().Values.At(index)->Name;
    // Kept in upper case, the form in which LookupLastPrice removes "PRICE". The edit is recorded
    // even when automatic filling is off.
    m_typed.insert(name.toUpper());
    if (!AutoFillEnabled())
        return;
    // A new commodity always triggers a price lookup, but a new trade place does so only if
    // neither price nor total was typed.
    if (name.compare(QLatin1String("Comm"), Qt::CaseInsensitive) == 0)
        FillFromComm();
    else if (name.compare(QLatin1String("TradePlace"), Qt::CaseInsensitive) == 0 && !Typed(QStringLiteral("Price"))
             && !Typed(QStringLiteral("Total")))
        LookupLastPrice(false);
}

void TEarnSpendItem::FillFromComm()
{
    if (Comm == 0)
        return;
    // A line that is already stored keeps its place and quantity when the commodity changes; only
    // its price is looked up again.
    if (IsNew()) {
        auto comm = TStoredRecord::CreateInStorage<TCommodity>(Storage());
        comm->LoadById(Comm);
        // Remembers that the commodity lacks a default, so that DoAfterSave can supply it from
        // this line.
        m_pendingDefaults = comm->DefaultTradePlace == 0 || comm->DefaultMoneyType == 0;
        const TEarnSpend *doc = Document();
        if (!Typed(QStringLiteral("TradePlace")) && !(doc && doc->CommonTradePlace() != 0)) {
            TId place = comm->DefaultTradePlace;
            // The commodity's own place comes first, then the one from the settings; if both are 0
            // the line's place becomes Null.
            if (place == 0)
                place = GetDefaultSettingsManager()->GetNode<TCommodityDefaultSettings>()->DefaultTradePlace;
            SetDerivedAttrValue(QStringLiteral("TradePlace"), place ? TVariant(place) : TVariant::Null());
        }
        if (UseDefaultQty())
            SetDerivedAttrValue(QStringLiteral("Qty"), comm->DefaultQty);
    }
    // Must follow the trade place, which the search uses. A price left from the previous commodity
    // is cleared if none is found.
    LookupLastPrice(true);
}

void TEarnSpendItem::LookupLastPrice(bool clearIfNone)
{
    TVariant date;
    const QString dateAttr = GetPriceDateAttr();
    // Stays unset when the line has no date attribute or the date is empty.
    TDateTime onOrBefore;
    if (!dateAttr.isEmpty()) {
        date = GetAttrValue(dateAttr);
        if (!date.IsNullOrEmpty())
            onOrBefore = date.AsDateTime();
    }
    double price = 0;
    TDateTime priceDate;
    TId ref = 0;
    const bool typedBefore = Typed(QStringLiteral("Price"));
    if (FindLastCommPrice(Storage(), Comm, m_tradePlace, GetMoneyType(), onOrBefore, price, priceDate, ref)) {
        AdjustPrice(price);
        SetAttrValue(QStringLiteral("Price"), price);
    } else if (clearIfNone)
        SetAttrValue(QStringLiteral("Price"), TVariant::Null());
    else
        return;
    // Setting the price can mark it as typed. The mark is removed unless it was there before, or
    // the next change of trade place would skip the lookup.
    if (!typedBefore)
        m_typed.remove(QStringLiteral("PRICE"));
}

bool TEarnSpendItem::IsCalcAttrModified(const QString &name) const
{
    // A line that was only moved counts as modified, because its position is compared with the
    // stored one.
    if (name.compare(QLatin1String("Idx"), Qt::CaseInsensitive) == 0)
        return Idx() != m_storedIdx;
    return TContentItem::IsCalcAttrModified(name);
}

bool TEarnSpendItem::IsCalcAttrNull(const QString &name) const
{
    if (name.compare(QLatin1String("Idx"), Qt::CaseInsensitive) == 0)
        return false;
    if (name.compare(QLatin1String("Comm2"), Qt::CaseInsensitive) == 0)
        return Comm == 0;
    return TContentItem::IsCalcAttrNull(name);
}

void TEarnSpendItem::DoAfterLoad(const IReadDBObjectPtr &row)
{
    TContentItem::DoAfterLoad(row);
    // The row may come without this column; the remembered position then stays unchanged.
    if (row && row->GetMetaData()->FindFieldIndex(QStringLiteral("Idx")) >= 0) {
        const TVariant v = row->GetValueByName(QStringLiteral("Idx"));
        m_storedIdx = v.IsNullOrEmpty() ? 0 : v.AsInteger();
    }
    m_typed.clear();
    m_pendingDefaults = false;
}

void TEarnSpendItem::WriteState(TStoredRecordStateWriter &writer)
{
    TContentItem::WriteState(writer);
    // Logged, so that a rollback makes the row's old position count again.
    writer.WriteInteger(m_storedIdx, Idx());
}

void TEarnSpendItem::DoAfterSave(bool wasNew)
{
    TContentItem::DoAfterSave(wasNew);
    if (!m_pendingDefaults || Comm == 0)
        return;
    auto comm = TStoredRecord::CreateInStorage<TCommodity>(Storage());
    if (!comm->LoadById(Comm, false))
        return;
    // The commodity is read afresh because an earlier line of the same save may have completed it:
    // of two new lines with one commodity, the first sets the defaults.
    if (comm->DefaultTradePlace != 0 && comm->DefaultMoneyType != 0)
        return;
    comm->SetAttrValue(QStringLiteral("DefaultTradePlace"), m_tradePlace);
    comm->SetAttrValue(QStringLiteral("DefaultMoneyType"), GetMoneyType());
    comm->Save();
}

void TEarnSpendItem::AfterCommit(bool wasNew)
{
    TContentItem::AfterCommit(wasNew);
    // Kept until the commit: a rolled back save tries again next time.
    m_pendingDefaults = false;
}

// ---------------------------------------------------------------------------
// TEarnSpendContent

void TEarnSpendContent::LoadAll()
{
    const int n = Count();
    // Called for its effect of loading the line; the answer does not matter.
    for (int i = 0; i < n; ++i)
        (void)HasItem(i);
}

void TEarnSpendContent::LookupLastPrices()
{
    LoadAll();
    // Lines without a known price keep theirs; a typed price is replaced when one is found.
    for (int i = 0; i < LoadedCount(); ++i)
        Line(i)->LookupLastPrice(false);
}

// ---------------------------------------------------------------------------
// TEarnSpend

void TEarnSpend::SetAccount(TId value)
{
    m_account = value;
    // When SetMoneyType clears the account it ends up here, and the money type just chosen must
    // not be touched.
    if (Quiet() || m_clearingAccount)
        return;
    // Tells SetMoneyType that the change comes from the account, which must then stay. The flag is
    // lowered on an exception too, or later changes of money type would no longer clear the
    // account.
    m_moneyFromAccount = true;
    try {
        SetAttrValue(QStringLiteral("MoneyType"), GetAccountMoneyType(value));
    } catch (...) {
        m_moneyFromAccount = false;
        throw;
    }
    m_moneyFromAccount = false;
}

void TEarnSpend::SetMoneyType(TId value)
{
    const bool changed = value != m_moneyType;
    m_moneyType = value;
    if (Quiet() || !changed)
        return;
    // A money type set in any other way may not fit the account, so the account is emptied;
    // m_clearingAccount keeps SetAccount from setting the money type in return.
    if (!m_moneyFromAccount && m_account != 0) {
        m_clearingAccount = true;
        try {
            SetDerivedAttrValue(QStringLiteral("Account"), TVariant::Null());
        } catch (...) {
            m_clearingAccount = false;
            throw;
        }
        m_clearingAccount = false;
    }
    if (IsDated()) {
        TEarnSpendContent *lines = Lines();
        lines->LoadAll();
        lines->NotifyChanged();
    }
}

void TEarnSpend::SetCommonTradePlace(TId value)
{
    const bool changed = value != m_commonTradePlace;
    // Stored before the lines are touched: SetTradePlace reads it back from the document and would
    // otherwise put in the old place.
    m_commonTradePlace = value;
    // Removing the common place leaves the lines with the places they have.
    if (Loading() || !changed || value == 0)
        return;
    TEarnSpendContent *lines = Lines();
    // Lines not yet loaded would be missed by the loop and keep their old place.
    lines->LoadAll();
    for (int i = 0; i < lines->LoadedCount(); ++i)
        lines->Line(i)->SetDerivedAttrValue(QStringLiteral("TradePlace"), value);
}

/*
 * Keeps the discount sum and percent of an expense in step while it is edited, spreads the sum
 * over the lines before a save, and takes discounts back out of prices found in expenses. An edit
 * of a discount attribute or a change of the lines' sum leads to RecalcDiscount, where DiscType
 * decides which figure is derived from the other. DoBeforeSave then has SpreadDiscount write the
 * line shares. The price source works in the opposite direction to AdjustPrice: it restores the
 * price before the discount, and AdjustPrice applies the discount of the line's own document.
 */
#include "UVLExpense.h"

#include "UKCoatedObjectRegistry.h"
#include "UKUtil.h"
#include "UVLAccountAdjust.h"
#include "UVLCommodity.h"
#include "UVLRefBookUtil.h"

#include <cmath>

namespace {
constexpr double UVLExpenseEps = 0.00001;
}

// ---------------------------------------------------------------------------
// TExpenseItem

TExpense *TExpenseItem::Expense() const
{
    // Null when the line has no document or its document is not an expense, so callers test the
    // result.
    return dynamic_cast<TExpense *>(Document());
}

// Shared by the lines of expenses and of expense plans. A missing commodity or an empty RecalcAttr
// gives false, which means the quantity is recomputed.
bool CommodityRecalcsPrice(const IStoragePtr &storage, TId comm)
{
    if (comm == 0)
        return false;
    const TVariant v = ReadFieldById(TCommodity::StoredClass(), QStringLiteral("RecalcAttr"), storage, comm);
    return !v.IsNullOrEmpty() && v.AsInteger() == ciraPrice;
}

bool TExpenseItem::GetRecalcPrice() const
{
    return CommodityRecalcsPrice(Storage(), Comm);
}

void TExpenseItem::AdjustPrice(double &price)
{
    const TExpense *e = Expense();
    // With 10 percent inside the prices, a found price of 200 becomes 180, kept to four decimals.
    // A line outside an expense keeps the price as it is.
    if (e && e->DiscInPrice && !SameFloat(e->DiscPercent, 0, UVLExpenseEps))
        price = RoundToDigits((100 - e->DiscPercent) * price / 100, -4);
}

bool TExpenseItem::IsCalcAttrModified(const QString &name) const
{
    // A changed DiscInPrice counts as a change of the line's TransferDate, so whatever checks that
    // attribute for changes also reacts to the switch.
    if (name.compare(QLatin1String("TransferDate"), Qt::CaseInsensitive) == 0) {
        const TExpense *e = Expense();
        if (e && e->IsAttrModified(QStringLiteral("DiscInPrice")))
            return true;
    }
    return TTransferItem::IsCalcAttrModified(name);
}

// ---------------------------------------------------------------------------
// TExpense

TCurrency TExpense::GetTotal() const
{
    if (DiscInPrice)
        return TotalItems();
    // Lines of 200 with a Disc of 20 give 180. With DiscInPrice the lines' sum is already net, and
    // subtracting again would count the discount twice.
    return RoundToDigits(TotalItems() - Disc, -2);
}

QString TExpense::UnreadableReason(int index) const
{
    if (!HasUnreadable())
        return {};
    // Total is computed from Disc, so a reason that makes Disc unreadable is passed on to Total
    // when Total has none of its own.
    QString reason = TTransfer::UnreadableReason(index);
    if (reason.isEmpty() && AttrIndexIn(index, QStringLiteral("Total")))
        reason = TTransfer::UnreadableReason(AttrIndex(QStringLiteral("Disc")));
    return reason;
}

void TExpense::AttrEdited(int index)
{
    TTransfer::AttrEdited(index);
    const QString name = AttrsInfo().Values.At(index)->Name;
    if (name.compare(QLatin1String("Disc"), Qt::CaseInsensitive) == 0) {
        // DiscType is set before the recalculation because RecalcDiscount reads it to know which
        // figure was typed and must stay.
        SetDerivedAttrValue(QStringLiteral("DiscType"), 1);
        RecalcDiscount();
    } else if (name.compare(QLatin1String("DiscPercent"), Qt::CaseInsensitive) == 0) {
        SetDerivedAttrValue(QStringLiteral("DiscType"), 0);
        RecalcDiscount();
    } else if (name.compare(QLatin1String("DiscType"), Qt::CaseInsensitive) == 0)
        RecalcDiscount();
    else if (name.compare(QLatin1String("DiscInPrice"), Qt::CaseInsensitive) == 0) {
        Items->LoadAll();
        RecalcDiscount();
    }
    if (AttrIndexIn(index, QStringLiteral("Disc;DiscInPrice")))
        NotifyAttrsChanged(QStringLiteral("Total"));
}

void TExpense::TotalItemsChanged()
{
    // While the document is loading or restoring, the stored discount figures stay as they are.
    if (!Quiet())
        RecalcDiscount();
}

// For 10 percent on lines of 200 the sum is 20. With the discount inside the prices the same lines
// add up to 180, and 180 * 10 / (100 - 10) gives 20 again; back from the sum, 20 / (180 + 20)
// gives 10 percent. At 100 percent inside the price the divisor would be zero, so the sum becomes
// 0.
void TExpense::RecalcDiscount()
{
    const double total = TotalItems().ToDouble();
    if (DiscType == 0) {
        double disc;
        if (DiscInPrice)
            disc = SameFloat(DiscPercent, 100, UVLExpenseEps) ? 0 : total * DiscPercent / (100 - DiscPercent);
        else
            disc = total * DiscPercent / 100;
        SetDerivedAttrValue(QStringLiteral("Disc"), disc);
    } else {
        const double disc = Disc.ToDouble();
        const double percent = DiscInPrice ? SafeDivide(disc, total + disc) * 100 : SafeDivide(disc, total) * 100;
        SetDerivedAttrValue(QStringLiteral("DiscPercent"), percent);
    }
}

bool TExpense::IsCalcAttrModified(const QString &name) const
{
    // Total is calculated from these two attributes, so a change of either is a change of Total.
    if (name.compare(QLatin1String("Total"), Qt::CaseInsensitive) == 0 &&
        (IsAttrModified(QStringLiteral("Disc")) || IsAttrModified(QStringLiteral("DiscInPrice"))))
        return true;
    return TTransfer::IsCalcAttrModified(name);
}

void TExpense::DoBeforeSave()
{
    TTransfer::DoBeforeSave();
    // The shares depend on the lines, the sum and the DiscInPrice switch; if none of them changed,
    // the stored shares are kept.
    if (Items->Modified() || IsAttrModified(QStringLiteral("Disc")) || IsAttrModified(QStringLiteral("TotalItems")) ||
        IsAttrModified(QStringLiteral("DiscInPrice")))
        SpreadDiscount();
}

void TExpense::SpreadDiscount()
{
    // The loop runs over the loaded lines, so a line not fetched would get no share and the last
    // one would be picked wrongly.
    Items->LoadAll();
    const double disc = Disc.ToDouble();
    const double totalItems = TotalItems().ToDouble();
    // What is left is kept in whole ten-thousandths: the last line takes exactly the rest.
    TCurrency rest = Disc;
    const int n = Items->LoadedCount();
    // A Disc of 10 over three lines of 10 gives 3.33, 3.33 and 3.34: the rounding remainder lands
    // on the last line. With DiscInPrice each share is zero, since the prices already hold the
    // discount.
    for (int i = 0; i < n; ++i) {
        auto *line = static_cast<TExpenseItem *>(Items->Line(i));
        TCurrency share;
        if (DiscInPrice)
            share = TCurrency();
        else if (i == n - 1)
            share = rest;
        else {
            const double part = SafeDivide(disc * line->Total().ToDouble(), totalItems);
            // The product is not negative once the computed part reaches or passes the rest, for
            // either sign of the discount, or when nothing is left. The line then takes the rest,
            // so the shares never overshoot the sum.
            share = rest.ToDouble() * (part - rest.ToDouble()) >= 0 ? rest
                                                                    : TCurrency::FromDouble(RoundToDigits(part, -2));
        }
        share = RoundToDigits(share, -2);
        rest -= share;
        // Unchanged shares are not written again, but a null Disc is replaced even when the share
        // is zero.
        if (line->Disc != share || line->IsAttrNull(QStringLiteral("Disc")))
            line->SetDerivedAttrValue(QStringLiteral("Disc"), share);
    }
}

// ---------------------------------------------------------------------------
// Prices

double UndoDiscountInPrice(double price, bool discInPrice, double discPercent)
{
    // A price of 180 at 10 percent gives 200. A price of 8.42 at 15 percent gives 9.9059, which
    // lies within 0.01 of 9.9 and is returned as 9.9, removing the trace of earlier rounding. At
    // 100 percent the full price cannot be recovered and counts as 0.
    if (!discInPrice || discPercent == 0)
        return price;
    const double full = discPercent == 100 ? 0 : RoundToDigits(price / (100 - discPercent) * 100, -4);
    if (std::fabs(full - price) <= 0.01)
        return price;
    const double tenths = RoundToDigits(full, -1);
    return std::fabs(full - tenths) <= 0.01 ? tenths : full;
}

void TExpenseCommPriceSource::GetQueryAttrs(QString &commAttr, QString &tradePlaceAttr, QString &moneyTypeAttr,
                                            QString &dateAttr, QString &priceAttr, QStringList &extraFields)
{
    TTransferCommPriceSource::GetQueryAttrs(commAttr, tradePlaceAttr, moneyTypeAttr, dateAttr, priceAttr,
                                            extraFields);
    // Replaces the list left by the base call with the two document attributes that AdjustRowPrice
    // reads from each row.
    extraFields = {ParentColumn() + QStringLiteral("-*DiscInPrice"), ParentColumn() + QStringLiteral("-*DiscPercent")};
}

void TExpenseCommPriceSource::AdjustRowPrice(const IReadDBObjectPtr &row, double &price)
{
    const TVariant inPrice = row->GetValueByName(QStringLiteral("DiscInPrice"));
    const TVariant percent = row->GetValueByName(QStringLiteral("DiscPercent"));
    // A null DiscInPrice or DiscPercent counts as no discount, which leaves the price unchanged.
    price = UndoDiscountInPrice(price, !inPrice.IsNullOrEmpty() && inPrice.AsInteger() != 0,
                                percent.IsNullOrEmpty() ? 0 : percent.AsDouble());
}

void TExpenseCommPriceSource::AdjustItemPrice(TStoredRecord *item, double &price)
{
    // The cast is unchecked, so the item must be an expense line. Outside an expense its price is
    // left alone.
    if (const TExpense *e = static_cast<TExpenseItem *>(item)->Expense())
        price = UndoDiscountInPrice(price, e->DiscInPrice, e->DiscPercent);
}

namespace {
const bool UVLExpenseRegistered = [] {
    const TCoatedClassRegistrar<TExpense> doc;
    const TCoatedClassRegistrar<TExpenseItem> line;
    GetParentedObjectRegistry().Register(TExpenseItem::StaticClass(), QStringLiteral("Expense"));
    RegisterReferenceType(TypeInfoOf<pt::TExpenseId>(), TExpense::StoredClass());
    // The flag is true here and false for incomes: the Total is taken off the Account instead of
    // being added.
    GetAccountAdjust().Add(TExpense::StoredClass(), QStringLiteral("Account"), true, {}, {},
                           QStringLiteral("TransferDate"), QStringLiteral("Total"));
    GetCommPriceSourceRegistry().Register(std::make_shared<TExpenseCommPriceSource>());
    return true;
}();
} // namespace

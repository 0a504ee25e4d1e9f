/*
 * Keeps quantity, price and total of a content line consistent. A directly edited figure is stored
 * first and another is then derived from it, while the total's change is reported through
 * TotalChanged.
 */
#include "UVLContent.h"

#include "UKUtil.h"

namespace {
constexpr double Eps = 0.00001;

bool IsZero(double v)
{
    return SameFloat(v, 0, Eps);
}

// The total over a figure, rounded once to four decimals as the stored amounts are.
double Fixed4Quotient(TCurrency total, double divisor)
{
    return ScaleCurrency(total, 1, divisor).ToDouble();
}
} // namespace

void TContentItem::SetPrice(double value)
{
    m_price = value;
    if (IsDirectEdit())
        SetDerivedAttrValue(QStringLiteral("Total"), m_qty * m_price);
}

void TContentItem::SetQty(double value)
{
    m_qty = value;
    if (IsDirectEdit())
        SetDerivedAttrValue(QStringLiteral("Total"), m_qty * m_price);
}

void TContentItem::SetTotal(TCurrency value)
{
    if (!Loading())
        TotalChanged(value - m_total);
    m_total = value;
    if (!IsDirectEdit())
        return;
    // With neither figure known the total becomes the price of one unit: 12 gives price 12 and
    // quantity 1. With quantity 4 and price 0, the next branch gives price 3.
    if (IsZero(m_qty) && IsZero(m_price)) {
        SetDerivedAttrValue(QStringLiteral("Price"), m_total.ToDouble());
        SetDerivedAttrValue(QStringLiteral("Qty"), 1.0);
    } else if (IsZero(m_price) || (!IsZero(m_qty) && GetRecalcPrice()))
        SetDerivedAttrValue(QStringLiteral("Price"), Fixed4Quotient(m_total, m_qty));
    else
        SetDerivedAttrValue(QStringLiteral("Qty"), Fixed4Quotient(m_total, m_price));
}

void TContentItem::BeforeRemove()
{
    TCoatedCollection *owner = OwnerCollection();
    // A removed line takes its total out of the sum, except when the whole collection is being
    // destroyed.
    if (owner && !owner->IsDestroying())
        TotalChanged(-m_total);
    TStoredObject::BeforeRemove();
}

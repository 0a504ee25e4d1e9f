/*
 * Stores only the upper border of each colour band and derives the lower one from the band before
 * it, so neighbouring bands cannot leave a gap. Reading a border clamps it to the previous band's,
 * and editing one pushes the neighbours' stored values along. GetColor depends on that rising
 * order to pick the colour for a percent, and SetDefaults fills the income and expense lists.
 */
#include "UVLBudgetDefaultSettings.h"

#include "UKCoatedObjectRegistry.h"

#include <cmath>
#include <limits>

namespace {

// Borders closer than this count as equal, so rounding noise in a double neither clamps a border
// nor pushes a neighbour.
const double UVLBudgetDefaultSettingsEps = 0.00001;

bool UVLBudgetDefaultSettingsIs(const TCoatedObject *o, int index, const char *name)
{
    return o->AttrsInfo().Values.At(index)->Name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

// Null past either end of the list or outside a collection; callers take null as "no such band".
const TBudgetProgressColor *TBudgetProgressColor::Neighbour(int step) const
{
    const auto *bands = dynamic_cast<const TBudgetProgressColors *>(OwnerCollection());
    const int i = Index() + step;
    return bands && i >= 0 && i < bands->LoadedCount() ? bands->GetBand(i) : nullptr;
}

bool TBudgetProgressColor::IsLast() const
{
    return OwnerCollection() && !Neighbour(1);
}

double TBudgetProgressColor::StoredHighBorder() const
{
    return m_highNull ? 0 : m_high;
}

// Recurses back to the first band, so stored borders 50, 30, 100 read as 50, 50, 100. An open band
// has a stored 0 and therefore reads as its own lower border here.
double TBudgetProgressColor::GetHighBorder() const
{
    const TBudgetProgressColor *previous = Neighbour(-1);
    const double own = StoredHighBorder();
    if (!previous)
        return own;
    const double low = previous->GetHighBorder();
    return own < low - UVLBudgetDefaultSettingsEps ? low : own;
}

// Null is taken from the write in progress and not from the value, which keeps an open border
// distinct from a border of 0. Negative values become 0.
void TBudgetProgressColor::SetHighBorder(double value)
{
    m_highNull = IsSettingNull(QStringLiteral("HighBorder"));
    m_high = m_highNull ? 0 : std::max(0.0, value);
}

double TBudgetProgressColor::GetLowBorder() const
{
    const TBudgetProgressColor *previous = Neighbour(-1);
    return previous ? previous->GetHighBorder() : 0;
}

void TBudgetProgressColor::SetLowBorder(double value)
{
    SetSettingNull(QStringLiteral("LowBorder"), false);
    auto *previous = const_cast<TBudgetProgressColor *>(Neighbour(-1));
    if (!previous)
        return;
    // The write is passed on in the kind it arrived: direct stays direct, anything else is
    // derived.
    if (IsDirectEdit())
        previous->SetAttrValue(QStringLiteral("HighBorder"), value);
    else
        previous->SetDerivedAttrValue(QStringLiteral("HighBorder"), value);
}

void TBudgetProgressColor::GetAttrValueByIndex(int index, TVariant &value) const
{
    if (UVLBudgetDefaultSettingsIs(this, index, "LowBorder")) {
        value = GetLowBorder();
        return;
    }
    // Only the last band keeps its own, possibly Null, upper border.
    if (UVLBudgetDefaultSettingsIs(this, index, "HighBorder")) {
        if (OwnerCollection() && !IsLast())
            value = GetHighBorder();
        else
            value = m_highNull ? TVariant::Null() : TVariant(m_high);
        return;
    }
    TCoatedObject::GetAttrValueByIndex(index, value);
}

// The next band's lower border is this band's upper one, so it changes without being written and
// has to be announced.
void TBudgetProgressColor::AttrChanged(int index)
{
    TCoatedObject::AttrChanged(index);
    if (UVLBudgetDefaultSettingsIs(this, index, "HighBorder"))
        if (auto *next = const_cast<TBudgetProgressColor *>(Neighbour(1)))
            next->NotifyAttrsChanged(QStringLiteral("LowBorder"));
}

void TBudgetProgressColor::AttrEdited(int index)
{
    TCoatedObject::AttrEdited(index);
    // An open band (Null upper border) has no upper limit to pull the others down to.
    if (!UVLBudgetDefaultSettingsIs(this, index, "HighBorder") || m_highNull)
        return;
    // With borders 50, 80, 100, setting the third to 60 finds its lower border 80 above it and
    // writes 60 there, which lands on the second band.
    const double high = StoredHighBorder();
    if (GetLowBorder() > high + UVLBudgetDefaultSettingsEps)
        SetAttrValue(QStringLiteral("LowBorder"), high);
    // The stored border is compared because GetHighBorder would already return the clamped value
    // and hide that the stored one lags behind. The last band is left alone, as it may be open.
    auto *next = const_cast<TBudgetProgressColor *>(Neighbour(1));
    if (next && !next->IsLast() && next->StoredHighBorder() < high - UVLBudgetDefaultSettingsEps)
        next->SetAttrValue(QStringLiteral("HighBorder"), high);
}

void TBudgetProgressColor::InitNewItem()
{
    TCoatedObject::InitNewItem();
    // A band inserted between two others starts empty.
    if (const TBudgetProgressColor *previous = Neighbour(-1); previous && Neighbour(1))
        SetDerivedAttrValue(QStringLiteral("HighBorder"), previous->GetHighBorder());
}

// NaN stands for an open band: HighBorder is then not written and keeps its initial Null.
TBudgetProgressColor *TBudgetProgressColors::AddBand(qint32 color, double highBorder)
{
    auto *band = static_cast<TBudgetProgressColor *>(Add());
    band->SetAttrValue(QStringLiteral("Color"), color);
    if (!std::isnan(highBorder))
        band->SetAttrValue(QStringLiteral("HighBorder"), highBorder);
    return band;
}

// The last match wins, so the scan must not stop early. With the default income bands, 49 gives
// the first colour, 50 the second and 100 the third; a negative percent is below every band and
// gives the default.
qint32 TBudgetProgressColors::GetColor(qint32 defaultColor, double percent) const
{
    qint32 color = defaultColor;
    for (int i = 0; i < LoadedCount(); ++i)
        if (GetBand(i)->GetLowBorder() <= percent)
            color = GetBand(i)->Color;
    return color;
}

void TBudgetDefaultSettings::SetDefaults()
{
    TDefaultSettingsNode::SetDefaults();
    const double open = std::numeric_limits<double>::quiet_NaN();
    IncomeColors->AddBand(5460991, 50);
    IncomeColors->AddBand(6619135, 100);
    IncomeColors->AddBand(65408, open);
    ExpenseColors->AddBand(65408, 50);
    ExpenseColors->AddBand(6488063, 80);
    ExpenseColors->AddBand(5606655, 100);
    ExpenseColors->AddBand(5329407, 120);
    ExpenseColors->AddBand(9259743, open);
}

namespace {
const TCoatedClassRegistrar<TBudgetDefaultSettings> UVLBudgetDefaultSettingsRegistered;
} // namespace

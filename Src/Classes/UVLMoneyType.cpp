/*
 * Gives a money type its rate histories, one for each other money type asked for, and ties them to
 * its own life cycle. GetRates creates a history on first use and keeps it in m_rates; loading the
 * money type reads the kept ones again, and saving it completes and saves their rates.
 * HasOtherModifications reports rate changes that the money type's own attributes do not show.
 */
#include "UVLMoneyType.h"

#include "UKAttrInfoTypes.h"
#include "UKCoatedObjectRegistry.h"
#include "UVLMoneyTypeRate.h"
#include "UVLRefBookUtil.h"

namespace {
constexpr int RatesPageSize = 50;

// Opens the history again with its first page read.
void LoadFirstPage(TMoneyTypeRates &rates)
{
    rates.Reload();
    (void)rates.HasItem(0);
}
} // namespace

TMoneyType::TMoneyType() = default;

TMoneyType::~TMoneyType() = default;

// The returned pointer stays owned by m_rates; callers must not delete it.
TMoneyTypeRates *TMoneyType::GetRates(TId otherMoneyType)
{
    std::unique_ptr<TMoneyTypeRates> &rates = m_rates[otherMoneyType];
    if (!rates) {
        auto created = TStoredRecordCollection::CreateInStorage<TMoneyTypeRates>(Storage());
        // The own id is passed as 0 because TMoneyTypeRates::OwnId asks the owner whenever there
        // is one, so a new money type's id is picked up once it has been given.
        created->Setup(this, 0, otherMoneyType);
        created->SetPageSize(RatesPageSize);
        LoadFirstPage(*created);
        // Owned like a collection attribute: a rate added, changed or deleted changes the money type.
        created->SetOwner(this);
        rates = std::move(created);
    }
    return rates.get();
}

void TMoneyType::DoAfterLoad(const IReadDBObjectPtr &row)
{
    TNamedObject::DoAfterLoad(row);
    for (auto &[other, rates] : m_rates)
        LoadFirstPage(*rates);
}

void TMoneyType::DoAfterSave(bool wasNew)
{
    TNamedObject::DoAfterSave(wasNew);
    for (auto &[other, rates] : m_rates) {
        // Rates typed before this money type had an id get it now.
        for (int i = 0; i < rates->LoadedCount(); ++i) {
            TMoneyTypeCrossRate *r = rates->Rate(i);
            // Cross rates are computed from other pairs and have no row of their own to complete.
            if (r->IsCrossRate)
                continue;
            // InitNewItem leaves the own side null while the id is 0 and fills the other side, so
            // the null one is this money type. Both must be set before SaveAll, as
            // TMoneyTypeRate::DoBeforeSave orders a pair only when both ids are known.
            for (const char *side : {"BuyMoneyType", "SellMoneyType"})
                if (r->IsAttrNull(QLatin1String(side)))
                    r->SetDerivedAttrValue(QLatin1String(side), Id());
        }
        rates->SaveAll();
    }
}

bool TMoneyType::HasOtherModifications() const
{
    for (const auto &[other, rates] : m_rates)
        if (rates->Modified())
            return true;
    return false;
}

void TMoneyType::InitAttrInfo(TAttrInfo *info)
{
    TNamedObject::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Name"), QStringLiteral("Code"), QStringLiteral("Sign")},
                         {32, 16, 16});
}

namespace {
const bool UVLMoneyTypeRegistered = [] {
    const TCoatedClassRegistrar<TMoneyType> reg;
    RegisterReferenceType(TypeInfoOf<pt::TMoneyTypeId>(), TMoneyType::StoredClass(),
                          TypeInfoOf<pt::TMoneyTypeIdList>());
    return true;
}();
} // namespace

/*
 * Keeps two tables, one linking a type to its base type and one listing initializers by type and
 * class. Registration fills both, and GetInitializers walks the type and class chains through them
 * to collect what applies to one property. TNumericAttrInfoInitializer is an initializer that
 * converts its double settings to the units of the descriptor it is given.
 */
#include "UKAttrInfoTypeRegistry.h"

#include "UKAttrInfoTypes.h"

#include <algorithm>
#include <cmath>

TNumericAttrInfoInitializer::TNumericAttrInfoInitializer(double min, double max, quint8 flags, int digits,
                                                         bool roundOnSet)
    : Min(min)
    , Max(max)
    , Flags(flags)
    , Digits(digits)
    , RoundOnSet(roundOnSet)
{
}

// The descriptor's class picks the branch; a descriptor of another class is left unchanged.
void TNumericAttrInfoInitializer::Initialize(TAttrInfo *info)
{
    // std::nearbyint rounds ties to even in the default rounding mode.
    if (auto *i = dynamic_cast<TIntegerAttrInfo *>(info)) {
        // The rounded bounds must fit the target integer, because converting an out-of-range
        // double is undefined.
        i->Min = qint32(std::nearbyint(Min));
        i->Max = qint32(std::nearbyint(Max));
        i->Flags = Flags;
    } else if (auto *i64 = dynamic_cast<TInt64AttrInfo *>(info)) {
        i64->Min = qint64(std::nearbyint(Min));
        i64->Max = qint64(std::nearbyint(Max));
        i64->Flags = Flags;
    } else if (auto *f = dynamic_cast<TFloatAttrInfo *>(info)) {
        f->Min = Min;
        f->Max = Max;
        f->Flags = Flags;
        f->Digits = Digits;
        f->RoundOnSet = RoundOnSet;
    } else if (auto *c = dynamic_cast<TCurrencyAttrInfo *>(info)) {
        // Currency bounds are held as whole ten-thousandths, so a minimum of 1.5 is stored as
        // 15000.
        c->Min = std::llrint(Min * 10000.0);
        c->Max = std::llrint(Max * 10000.0);
        c->Flags = Flags;
        c->Digits = Digits;
        c->RoundOnSet = RoundOnSet;
    }
}

void TAttrInfoTypeRegistry::RegisterInitializer(const TTypeInfo *propType, const TClass *coatedClass,
                                                const IAttrInfoInitializerPtr &initializer,
                                                const TTypeInfo *baseType)
{
    // The alias goes first, so a refused alias leaves no initializer behind. Pass a base type only
    // once per type, since a second alias for it fails the assertion.
    if (baseType)
        RegisterAlias(propType, baseType);
    m_initializers[TKey(propType, coatedClass)].append(initializer);
}

void TAttrInfoTypeRegistry::RegisterAlias(const TTypeInfo *propType, const TTypeInfo *baseType)
{
    // Walking up from the base also catches a type aliased to itself. With A based on B, adding B
    // based on A finds B above A and fails.
    KernelAssert(propType && baseType && !IsTypeOf(baseType, propType),
                 QStringLiteral("Alias cycle: %1").arg(propType ? propType->Name() : QString()));
    KernelAssert(!m_aliases.contains(propType), QStringLiteral("Second base type of %1").arg(propType->Name()));
    // The accessors of a property depend on its C++ storage, which an alias cannot change.
    KernelAssert(propType->Storage() == baseType->Storage(),
                 QStringLiteral("%1 and %2 are stored differently").arg(propType->Name(), baseType->Name()));
    m_aliases.insert(propType, baseType);
}

const TTypeInfo *TAttrInfoTypeRegistry::GetBaseType(const TTypeInfo *type) const
{
    return m_aliases.value(type, nullptr);
}

// The walk ends because RegisterAlias refuses cycles; a type counts as its own base, and a null
// type gives false.
bool TAttrInfoTypeRegistry::IsTypeOf(const TTypeInfo *type, const TTypeInfo *baseType) const
{
    for (const TTypeInfo *t = type; t; t = GetBaseType(t))
        if (t == baseType)
            return true;
    return false;
}

TAttrInfoInitializerArray TAttrInfoTypeRegistry::GetInitializers(const TTypeInfo *propType,
                                                                 const TClass *coatedClass) const
{
    TAttrInfoInitializerArray result;
    if (m_initializers.isEmpty())
        return result;
    QList<const TClass *> classes;
    for (const TClass *c = coatedClass; c; c = c->ClassParent())
        classes.prepend(c);
    QList<const TTypeInfo *> types;
    for (const TTypeInfo *t = propType; t; t = GetBaseType(t))
        types.prepend(t);
    // Classes form the outer loop, so class outranks type: an initializer for a base type on a
    // descendant class comes after one for the exact type on an ancestor, and can overwrite its
    // settings.
    for (const TClass *c : classes)
        for (const TTypeInfo *t : types) {
            const auto it = m_initializers.constFind(TKey(t, c));
            if (it != m_initializers.cend())
                result.append(*it);
        }
    return result;
}

// The registry is built on the first call, so static initializers elsewhere can register without
// depending on initialization order.
TAttrInfoTypeRegistry &GetAttrInfoTypeRegistry()
{
    static TAttrInfoTypeRegistry registry;
    return registry;
}

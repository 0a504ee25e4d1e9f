#pragma once
// The attribute-type registry: alias types (a date is a date-time, a memo a
// blob) and the initializers that adjust the descriptors of properties of a
// type (bounds, digits, rounding, the date or time part).

#include "UKAttrInfo.h"

#include <QHash>
#include <QList>
#include <memory>

class IAttrInfoInitializer : public IInterface
{
public:
    // May replace the descriptor class by a descendant of it.
    virtual void ChooseClass(const TClass *&infoClass) = 0;
    virtual void Initialize(TAttrInfo *info) = 0;
};
using IAttrInfoInitializerPtr = std::shared_ptr<IAttrInfoInitializer>;
using TAttrInfoInitializerArray = QList<IAttrInfoInitializerPtr>;

class TBasicAttrInfoInitializer : public IAttrInfoInitializer
{
public:
    void ChooseClass(const TClass *&) override {}
    void Initialize(TAttrInfo *) override {}
};

// Copies bounds, flags, digits and rounding into numeric descriptors; every
// field is overwritten, so the later of two such initializers decides.
class TNumericAttrInfoInitializer : public TBasicAttrInfoInitializer
{
public:
    TNumericAttrInfoInitializer(double min, double max, quint8 flags, int digits = 0, bool roundOnSet = false);
    void Initialize(TAttrInfo *info) override;

    double Min;
    double Max;
    quint8 Flags;
    int Digits;
    bool RoundOnSet;
};

class TAttrInfoTypeRegistry
{
public:
    // With a base type, first RegisterAlias (type, base); then appends the
    // initializer for the pair (type, class). TObject's class applies to every class.
    void RegisterInitializer(const TTypeInfo *propType, const TClass *coatedClass,
                             const IAttrInfoInitializerPtr &initializer, const TTypeInfo *baseType = nullptr);
    void RegisterAlias(const TTypeInfo *propType, const TTypeInfo *baseType);
    const TTypeInfo *GetBaseType(const TTypeInfo *type) const;
    bool IsTypeOf(const TTypeInfo *type, const TTypeInfo *baseType) const;
    // From the most distant ancestor class to the class itself; within a class
    // from the furthest base type to the type itself; in registration order.
    TAttrInfoInitializerArray GetInitializers(const TTypeInfo *propType, const TClass *coatedClass) const;

private:
    using TKey = std::pair<const TTypeInfo *, const TClass *>;
    QHash<const TTypeInfo *, const TTypeInfo *> m_aliases;
    QHash<TKey, TAttrInfoInitializerArray> m_initializers;
};

TAttrInfoTypeRegistry &GetAttrInfoTypeRegistry();

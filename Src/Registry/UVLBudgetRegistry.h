/*
 * Four modules describe a budget and its parts, one stored class each. The enumeration and string
 * types are members created together with the module, so the constructor bodies can fill them and
 * hand them to the attributes. Budgets build on the versioned base, the other three on the plain
 * one.
 */
#pragma once
// Registry data modules of budgets, their constraints, nodes and node items:
// captions, enumerations and the pictures the budget windows show.

#include "UKRegistryItemDM.h"
#include "UKVersionedObjectRegistry.h"

class TdmBudgetRegistry : public TdmVersionedObjectRegistry
{
    K_CLASS(TdmBudgetRegistry, TdmVersionedObjectRegistry)
public:
    TdmBudgetRegistry();
    // The pointer is const but the type behind it is not, which lets the constructor fill the
    // enumeration below through the same kind of member.
    const std::shared_ptr<TRegistryString> rsName = std::make_shared<TRegistryString>(false);
    const std::shared_ptr<TRegistryEnumType> retBudgetPeriodType = std::make_shared<TRegistryEnumType>();
    // Picture names.
    static const QString siBudget16;
    static const QString siBudgetComm;
    static const QString siBudgetReport;
};

class TdmBudgetConstraintRegistry : public TdmRegistryItem
{
    K_CLASS(TdmBudgetConstraintRegistry, TdmRegistryItem)
public:
    TdmBudgetConstraintRegistry();
    const std::shared_ptr<TRegistryEnumType> retBudgetConstraintType = std::make_shared<TRegistryEnumType>();
    const std::shared_ptr<TRegistryEnumType> retBudgetConstraintCalendar = std::make_shared<TRegistryEnumType>();
    // Tells apart the kinds of element a constraint can be set on.
    const std::shared_ptr<TRegistryEnumType> retTargetType = std::make_shared<TRegistryEnumType>();
};

class TdmBudgetNodeRegistry : public TdmRegistryItem
{
    K_CLASS(TdmBudgetNodeRegistry, TdmRegistryItem)
public:
    TdmBudgetNodeRegistry();
    const std::shared_ptr<TRegistryString> rsName = std::make_shared<TRegistryString>(false);
};

class TdmBudgetNodeItemRegistry : public TdmRegistryItem
{
    K_CLASS(TdmBudgetNodeItemRegistry, TdmRegistryItem)
public:
    TdmBudgetNodeItemRegistry();
};

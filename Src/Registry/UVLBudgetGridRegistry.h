#pragma once
// The columns of the budget grid and of the consolidated budget report:
// captions, value types, alignments and the texts of the constraint types.

#include "UKRegistryItemDM.h"

class TdmBudgetGridRegistry : public TdmRegistryItem
{
    K_CLASS(TdmBudgetGridRegistry, TdmRegistryItem)
public:
    TdmBudgetGridRegistry();
    const TRegistryItemPtr &riBudgetGrid = riRepository;
    const std::shared_ptr<TRegistryEnumType> retMeasureType = std::make_shared<TRegistryEnumType>();
    const std::shared_ptr<TRegistryEnumType> retConstraintType = std::make_shared<TRegistryEnumType>();
};

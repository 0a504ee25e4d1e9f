#pragma once
// Registry data modules of the consolidated list of operations and of the
// list of income and expense lines. Neither describes a table of its own, so
// neither binds into the repository registry; the lists use their items.

#include "UKRegistryItemDM.h"

class TdmTransactionRegistry : public TdmRegistryItem
{
    K_CLASS(TdmTransactionRegistry, TdmRegistryItem)
public:
    TdmTransactionRegistry();
    const std::shared_ptr<TRegistryEnumType> retTransactionType = std::make_shared<TRegistryEnumType>();
    void AfterConstruction() override {}
};

class TdmTransferItemInListRegistry : public TdmRegistryItem
{
    K_CLASS(TdmTransferItemInListRegistry, TdmRegistryItem)
public:
    TdmTransferItemInListRegistry();
    const std::shared_ptr<TRegistryEnumType> retTransferItemType = std::make_shared<TRegistryEnumType>();
    void AfterConstruction() override {}
    // The trade-place caption of the line attributes it copies.
    static QString LineTradePlaceCaption();
};

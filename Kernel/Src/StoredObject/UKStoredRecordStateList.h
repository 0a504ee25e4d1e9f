#pragma once
// What an operation handler remembers of a record between two saves: each
// handler's own state object, kept in the record's state list in handler order.

#include "UKObject.h"

#include <memory>
#include <vector>

class IStoredRecordOperationHandler;
using IStoredRecordOperationHandlerPtr = std::shared_ptr<IStoredRecordOperationHandler>;

class TStoredRecordState : public TObject
{
    K_CLASS(TStoredRecordState, TObject)
public:
    // The handler that created the state; set by the handler registry.
    IStoredRecordOperationHandlerPtr Handler;
};

class IStoredRecordStateList : public IInterface
{
public:
    // Outside 0 .. Count() - 1: ECheckIndexException.
    virtual TStoredRecordState *Get(int index) const = 0;
    virtual void Add(std::unique_ptr<TStoredRecordState> state) = 0;
    virtual int Count() const = 0;
};
using IStoredRecordStateListPtr = std::shared_ptr<IStoredRecordStateList>;

class TStoredRecordStateList final : public IStoredRecordStateList
{
public:
    ~TStoredRecordStateList() override;
    TStoredRecordState *Get(int index) const override;
    void Add(std::unique_ptr<TStoredRecordState> state) override;
    int Count() const override { return int(m_items.size()); }

private:
    std::vector<std::unique_ptr<TStoredRecordState>> m_items;
};

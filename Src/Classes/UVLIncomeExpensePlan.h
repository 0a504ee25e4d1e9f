#pragma once
// Income and expense plans (templates): named, undated documents with lines
// that the calendar executes into real ones. A plan may keep its prices
// current: when the price cache learns a new price of a commodity at a trade
// place in the plan's money type, the matching lines take it and the plan is
// saved, unless the plan is itself being saved in that transaction.

#include "UKStorageBase.h"
#include "UVLEarnSpend.h"

#include <QHash>
#include <QSet>
#include <map>

class TIncomeExpensePlan;

class TIncomeExpensePlanItem : public TEarnSpendItem
{
    K_STORED_RECORD(TIncomeExpensePlanItem, TEarnSpendItem)
public:
    TIncomeExpensePlan *Plan() const;

    void TotalChanged(TCurrency delta) override;
    // No price date: a lookup takes the latest price of all.
    TId GetMoneyType() const override;
    void DoBeforeSave() override;

    static void InitAttrInfo(TAttrInfo *info);
};

class TIncomeExpensePlan : public TEarnSpend
{
    K_STORED_RECORD(TIncomeExpensePlan, TEarnSpend)
public:
    QString Name;

    TCurrency Total() const { return m_total; }
    // Takes a value only while loading or while a line reports its change.
    void SetTotal(TCurrency value);
    bool UpdatePrices() const { return m_updatePrices; }
    void SetUpdatePrices(bool value);

    void ItemTotalChanged(TCurrency delta) override;

    static void Published(TPublisher<TIncomeExpensePlan> &p)
    {
        p.Field("Name", &TIncomeExpensePlan::Name);
        p.Property<pt::TSum>("Total", &TIncomeExpensePlan::Total, &TIncomeExpensePlan::SetTotal);
        p.Property("UpdatePrices", &TIncomeExpensePlan::UpdatePrices, &TIncomeExpensePlan::SetUpdatePrices);
    }
    static void InitAttrInfo(TAttrInfo *info);

private:
    TCurrency m_total;
    bool m_updatePrices = false;
    bool m_addingTotal = false;
};

// The plans being saved in the current transaction of one storage, keyed by
// plan class and id; emptied when the outermost transaction ends.
class TSavingPlanListTransactionHandler : public TBasicStorageHandler
{
public:
    void Add(const TClass *planClass, TId id) { m_plans[planClass].insert(id); }
    bool Contains(const TClass *planClass, TId id) const { return m_plans.value(planClass).contains(id); }
    bool IsEmpty() const { return m_plans.isEmpty(); }

    void AfterCommit(IStorage &storage) override;
    void AfterRollback(IStorage &storage) override;

private:
    void ClearWhenOutermost(IStorage &storage);
    QHash<const TClass *, QSet<TId>> m_plans;
};
using TSavingPlanListTransactionHandlerPtr = std::shared_ptr<TSavingPlanListTransactionHandler>;

class TSavingPlanListManager : public TObject
{
    K_CLASS(TSavingPlanListManager, TObject)
public:
    // The storage's handler, added to its handlers on first use.
    TSavingPlanListTransactionHandler &ForStorage(const IStoragePtr &storage);

private:
    struct TEntry
    {
        std::weak_ptr<IStorage> Storage; // a new storage at a freed one's address gets a handler of its own
        TSavingPlanListTransactionHandlerPtr Handler;
    };
    std::map<const IStorage *, TEntry> m_entries;
};

TSavingPlanListManager &GetSavingPlanListManager();

// Takes every new cache price into the lines of the plans of one class that
// keep their prices current.
class TIncomeExpensePlanPriceUpdateHandler : public TBasicStoredRecordOperationHandler
{
public:
    // PlanClass and ItemClass: the plans and their lines; ParentColumn: the lines' column of the plan.
    TIncomeExpensePlanPriceUpdateHandler(const TStoredRecordClass *planClass, const TStoredRecordClass *itemClass,
                                         const QString &parentColumn)
        : m_planClass(planClass)
        , m_itemClass(itemClass)
        , m_parentColumn(parentColumn)
    {
    }
    void AfterSave(TStoredRecord *record, bool wasNew, TStoredRecordState *state) override;

private:
    const TStoredRecordClass *m_planClass;
    const TStoredRecordClass *m_itemClass;
    QString m_parentColumn;
};

// What the units of the concrete plans register besides their class codes:
// the lines' parent column and the price-update handler.
void RegisterIncomeExpensePlanClass(const TStoredRecordClass *planClass, const TStoredRecordClass *itemClass,
                                    const QString &parentColumn);

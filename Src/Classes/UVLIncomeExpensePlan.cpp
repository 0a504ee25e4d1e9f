/*
 * Keeps a plan's total in step with its lines and brings new cache prices into the plans that ask
 * for them. Lines pass their changes to ItemTotalChanged and, before being saved, enter their plan
 * in a set kept per storage. When a price is saved, the handler queries for plans with a matching
 * line, skips those in the set and updates and saves the rest. A concrete plan class takes part
 * only after RegisterIncomeExpensePlanClass has been called for it.
 */
#include "UVLIncomeExpensePlan.h"

#include "UKAttrInfoTypes.h"
#include "UKParentedObject.h"
#include "UVLCommPrice.h"

// ---------------------------------------------------------------------------
// TIncomeExpensePlanItem

void TIncomeExpensePlanItem::InitAttrInfo(TAttrInfo *info)
{
    TEarnSpendItem::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Remarks")}, {128});
}

TIncomeExpensePlan *TIncomeExpensePlanItem::Plan() const
{
    return dynamic_cast<TIncomeExpensePlan *>(Document());
}

// A loading plan takes its stored total through SetTotal; adding the lines' changes as well would
// count them twice.
void TIncomeExpensePlanItem::TotalChanged(TCurrency delta)
{
    if (TIncomeExpensePlan *p = Plan(); p && !p->Loading())
        p->ItemTotalChanged(delta);
}

TId TIncomeExpensePlanItem::GetMoneyType() const
{
    const TIncomeExpensePlan *p = Plan();
    return p ? p->MoneyType() : 0;
}

void TIncomeExpensePlanItem::DoBeforeSave()
{
    TEarnSpendItem::DoBeforeSave();
    // The cache prices this save leads to must not load and save the plan again.
    if (const TIncomeExpensePlan *p = Plan())
        GetSavingPlanListManager().ForStorage(Storage()).Add(p->ClassType(), p->Id());
}

// ---------------------------------------------------------------------------
// TIncomeExpensePlan

void TIncomeExpensePlan::InitAttrInfo(TAttrInfo *info)
{
    TEarnSpend::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Name")}, {128});
}

// Any other assignment is dropped without an error, so a caller cannot make the total differ from
// what the lines reported.
void TIncomeExpensePlan::SetTotal(TCurrency value)
{
    if (Loading() || m_addingTotal)
        m_total = value;
}

void TIncomeExpensePlan::SetUpdatePrices(bool value)
{
    // Compared before the member is overwritten: only a change from off to on looks prices up,
    // while setting true again does not.
    const bool switchedOn = value && !m_updatePrices;
    m_updatePrices = value;
    if (switchedOn && IsDirectEdit())
        Lines()->LookupLastPrices();
}

void TIncomeExpensePlan::ItemTotalChanged(TCurrency delta)
{
    // Opens SetTotal for the one assignment below: a total of 100 and a delta of -30 give 70. The
    // flag is cleared on an exception too, else later outside assignments would get through.
    m_addingTotal = true;
    try {
        SetDerivedAttrValue(QStringLiteral("Total"), m_total + delta);
    } catch (...) {
        m_addingTotal = false;
        throw;
    }
    m_addingTotal = false;
}

// ---------------------------------------------------------------------------
// Saving-plan sets

void TSavingPlanListTransactionHandler::ClearWhenOutermost(IStorage &storage)
{
    // The end of an inner transaction keeps the set, since the outer one may still save prices
    // that lead back to the same plans.
    if (storage.GetTransactionLevel() == 0)
        m_plans.clear();
}

void TSavingPlanListTransactionHandler::AfterCommit(IStorage &storage)
{
    ClearWhenOutermost(storage);
}

void TSavingPlanListTransactionHandler::AfterRollback(IStorage &storage)
{
    ClearWhenOutermost(storage);
}

// The entry and the storage's handler list share one handler: the storage tells it when
// transactions end, while callers here fill and read the same set.
TSavingPlanListTransactionHandler &TSavingPlanListManager::ForStorage(const IStoragePtr &storage)
{
    const IStoragePtr s = ::GetStorage(storage);
    TEntry &e = m_entries[s.get()];
    if (!e.Handler || e.Storage.lock() != s) {
        e.Storage = s;
        e.Handler = std::make_shared<TSavingPlanListTransactionHandler>();
        s->GetHandlers()->Add(e.Handler);
    }
    return *e.Handler;
}

TSavingPlanListManager &GetSavingPlanListManager()
{
    static TSavingPlanListManager manager;
    return manager;
}

// ---------------------------------------------------------------------------
// Price updates

void TIncomeExpensePlanPriceUpdateHandler::AfterSave(TStoredRecord *record, bool, TStoredRecordState *)
{
    // The cast relies on the handler being registered for TCommPrice alone.
    const auto *price = static_cast<TCommPrice *>(record);
    const IStoragePtr storage = ::GetStorage(record->Storage());
    const QString planTable = m_planClass->GetTableName();
    const QString itemTable = m_itemClass->GetTableName();
    // Table and column names are the classes' own.
    IQueryPtr q = storage->CreateQuery(
        QStringLiteral("SELECT P.Id FROM %1 P WHERE P.UpdatePrices <> 0 AND P.MoneyType = :MoneyType AND EXISTS ("
                       "SELECT 1 FROM %2 I WHERE I.%3 = P.Id AND I.Comm = :Comm AND I.TradePlace = :TradePlace) "
                       "ORDER BY P.Id")
            .arg(planTable, itemTable, m_parentColumn));
    q->SetParamValueByName(QStringLiteral("MoneyType"), price->MoneyType);
    q->SetParamValueByName(QStringLiteral("Comm"), price->Comm);
    q->SetParamValueByName(QStringLiteral("TradePlace"), price->TradePlace);
    q->Execute();
    // The ids are all read before the first plan is loaded, so the query is not being stepped
    // through while the saves below change its tables.
    TIdArray ids;
    while (q->Next())
        ids << q->GetValue(0).AsInt64();
    TSavingPlanListTransactionHandler &saving = GetSavingPlanListManager().ForStorage(storage);
    for (const TId id : std::as_const(ids)) {
        // Asked anew for each id, because saving one plan can add further entries to the set.
        if (saving.Contains(m_planClass->Class(), id))
            continue;
        std::unique_ptr<TStoredRecord> rec = m_planClass->CreateInStorage(storage);
        auto *plan = static_cast<TIncomeExpensePlan *>(rec.get());
        plan->LoadById(id);
        TEarnSpendContent *lines = plan->Lines();
        lines->LoadAll();
        for (int i = 0; i < lines->LoadedCount(); ++i) {
            TEarnSpendItem *line = lines->Line(i);
            // The query only shows that some line of the plan matches; the others must keep their
            // prices, so each line is tested again.
            if (line->Comm == price->Comm && line->TradePlace() == price->TradePlace)
                line->SetAttrValue(QStringLiteral("Price"), price->Price);
        }
        plan->Save();
    }
}

// The column name serves both the parent registry and the handler's query, so it must be the
// column of the line table that holds the plan's id.
void RegisterIncomeExpensePlanClass(const TStoredRecordClass *planClass, const TStoredRecordClass *itemClass,
                                    const QString &parentColumn)
{
    GetParentedObjectRegistry().Register(itemClass->Class(), parentColumn);
    GetStoredRecordOperationHandlers()->Register(
        TCommPrice::StaticClass(),
        std::make_shared<TIncomeExpensePlanPriceUpdateHandler>(planClass, itemClass, parentColumn));
}

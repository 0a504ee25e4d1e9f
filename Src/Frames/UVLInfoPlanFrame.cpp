/*
 * Lists the chosen plans of three kinds as text lines and turns a click on a line into a new
 * operation. The chosen ids are copied from the module once, when the display is created, and each
 * fill looks them up in the cached plans. One table of kinds serves both directions: the fill
 * writes the kind's letter and the plan's id into the line's key, and the click uses the letter to
 * find the plan class again. The frame listens to all three plan tables but refreshes only for
 * those with chosen plans.
 */
#include "UVLInfoPlanFrame.h"

#include "UKApplication.h"
#include "UKCoatedDataSet.h"
#include "UKList.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLDM.h"
#include "UVLExpensePlan.h"
#include "UVLIncomePlan.h"
#include "UVLInfoPlanSettingsFrame.h"
#include "UVLMoneyItemListGrid.h"
#include "UVLMoneyTransferPlan.h"
#include "UVLPlanCalendarFrame.h"

#include <QSet>

namespace {

const bool UVLInfoPlanFrameRegistered = [] {
    // The constant exists to make this registration run during static initialisation.
    RegisterInfoModuleType<TInfoPlanModule, TInfoPlanModuleGUI>();
    return true;
}();

// One kind of plan as the module lists it.
struct TUVLInfoPlanKind
{
    QChar Letter;
    const TStoredRecordClass *PlanClass;
    // A pointer to the member, not to a data set, so the table does not depend on DM() existing;
    // it is resolved on each fill.
    TCoatedColDataSet *TDM::*Cache;
    const char *AmountAttr;
    // Applied to the listed amount: an expense plan of 500 shows as -500, while incomes and
    // transfers keep their sign.
    double Sign;
    QColor Color;
};

const QList<TUVLInfoPlanKind> &UVLInfoPlanKinds()
{
    // FillTextItems takes the kinds by index, so the order income, expense, transfer must stay.
    static const QList<TUVLInfoPlanKind> kinds{
        {QLatin1Char('I'), TIncomePlan::StoredClass(), &TDM::ccdIncomePlans, "Total", 1, QColor(0, 128, 0)},
        {QLatin1Char('E'), TExpensePlan::StoredClass(), &TDM::ccdExpensePlans, "Total", -1, QColor(Qt::red)},
        {QLatin1Char('T'), TMoneyTransferPlan::StoredClass(), &TDM::ccdMoneyTransferPlans, "Amount", 1,
         QColor(Qt::blue)},
    };
    return kinds;
}

// The lines of the cached plans of the kind whose ids are in the set, in the cache's order.
void UVLInfoPlanAddLines(const TUVLInfoPlanKind &kind, const QSet<TId> &ids, TMoneyItemListData *items)
{
    // Without a data module or a collection the loop does not run and no line is added.
    TCoatedCollection *plans = DM() ? DM()->CollectionOf(DM()->*kind.Cache) : nullptr;
    for (int i = 0; plans && plans->HasItem(i); ++i) {
        TCoatedObject *plan = plans->GetItem(i);
        const TId id = IdOfObject(plan);
        // Going through the cache means that a chosen id no longer found there gives no line and
        // no error.
        if (!ids.contains(id))
            continue;
        TMoneyItemData *item = items->Add();
        item->SetText(plan->GetAttrValue(QStringLiteral("Name")).AsString());
        item->SetAmount(kind.Sign * plan->GetAttrValue(QLatin1String(kind.AmountAttr)).AsDouble());
        item->SetMoneyType(plan->GetAttrValue(QStringLiteral("MoneyType")).AsInt64());
        item->SetColor(kind.Color);
        // Income plan 42 gets the key "I42", which ExecuteTemplate takes apart again.
        item->SetKey(kind.Letter + IdToStr(id));
    }
}

QSet<TId> UVLInfoPlanIdSet(const QString &ids)
{
    const TIdArray list = TextToIds(ids);
    return QSet<TId>(list.cbegin(), list.cend());
}

} // namespace

TfrInfoPlan::TfrInfoPlan(QWidget *owner)
    : TfrInfoWindowGraphTextModule(owner)
{
    setObjectName(QStringLiteral("frInfoPlan"));
}

void TfrInfoPlan::AfterDisplayCreated()
{
    // The cast is unchecked, so this frame must be given a TInfoPlanModule. The base calls this
    // once per frame, so lists changed later in the module are not picked up here.
    const auto *module = static_cast<const TInfoPlanModule *>(Module());
    m_expensePlans = module->ExpensePlans;
    m_incomePlans = module->IncomePlans;
    m_moneyTransferPlans = module->MoneyTransferPlans;
}

QStringList TfrInfoPlan::GetNotificationIds()
{
    return {TIncomePlan::GetTableName(), TExpensePlan::GetTableName(), TMoneyTransferPlan::GetTableName()};
}

QStringList TfrInfoPlan::GetRefreshNotificationIds()
{
    const QStringList tables = GetNotificationIds();
    QStringList ids;
    // Matched by position with GetNotificationIds, so both must keep the same order. With only
    // expense plans chosen, the answer is the expense table alone.
    const QString lists[] = {m_incomePlans, m_expensePlans, m_moneyTransferPlans};
    for (int i = 0; i < 3; ++i)
        if (!lists[i].isEmpty())
            ids << tables.at(i);
    return ids;
}

void TfrInfoPlan::FillTextItems(TMoneyItemListData *items)
{
    items->Clear();
    const QList<TUVLInfoPlanKind> &kinds = UVLInfoPlanKinds();
    const QSet<TId> incomes = UVLInfoPlanIdSet(m_incomePlans);
    const QSet<TId> expenses = UVLInfoPlanIdSet(m_expensePlans);
    const QSet<TId> transfers = UVLInfoPlanIdSet(m_moneyTransferPlans);
    // The empty separator lines follow the chosen sets, not the plans found.
    UVLInfoPlanAddLines(kinds.at(0), incomes, items);
    if (!incomes.isEmpty() && !expenses.isEmpty())
        items->Add();
    UVLInfoPlanAddLines(kinds.at(1), expenses, items);
    // Either earlier set is enough: incomes and transfers without expenses still get exactly one
    // separator between them.
    if (!transfers.isEmpty() && (!incomes.isEmpty() || !expenses.isEmpty()))
        items->Add();
    UVLInfoPlanAddLines(kinds.at(2), transfers, items);
}

void TfrInfoPlan::AfterTextRefreshed(TMoneyItemListGrid *grid)
{
    grid->SetShowTotal(false);
    grid->SetHotTrack(true);
    grid->OnItemClick = [this](TMoneyItemListGrid *, TMoneyItemData *item) {
        // The key is captured by value, as a refill of the grid clears the list the item belongs
        // to.
        RunGuarded(nullptr, [this, key = item->Key()] { ExecuteTemplate(key); });
    };
}

void TfrInfoPlan::ExecuteTemplate(const QString &key)
{
    // Separator lines are added without a key, so a click on one ends here; the check also
    // protects key.at(0) below.
    if (key.isEmpty())
        return;
    // A key whose letter is not in the table passes through the loop without effect.
    for (const TUVLInfoPlanKind &kind : UVLInfoPlanKinds()) {
        if (key.at(0) != kind.Letter)
            continue;
        const TPlanCalendarFrameClass *frameClass = GetPlanCalendarFrameRegistry().FindByPlanClass(kind.PlanClass);
        KernelAssert(frameClass != nullptr, QStringLiteral("No plan-card frame for %1").arg(kind.PlanClass->GetTableName()));
        std::unique_ptr<TStoredRecord> record = kind.PlanClass->Create();
        // Relies on the plan classes in the table being TStoredObject descendants. The record
        // keeps ownership, so the plan lives until this method returns.
        auto *plan = static_cast<TStoredObject *>(record.get());
        // Dropping the letter leaves the id: "E17" loads expense plan 17 into the new object,
        // leaving the cached one alone.
        plan->LoadById(StrToId(key.mid(1)));
        TfrPlanCalendar::ExecutePlan(*frameClass, plan, Date(), FormManager());
        return;
    }
}

// ---- user-interface object

TInfoWindowModuleFrameClass TInfoPlanModuleGUI::GetFrameClass()
{
    return [](QWidget *owner) -> TfrInfoWindowModule * { return new TfrInfoPlan(owner); };
}

TInfoWindowModuleSettingsFrameClass TInfoPlanModuleGUI::GetSettingsFrameClass()
{
    return [](QWidget *owner) -> TfrInfoWindowModuleSettings * { return new TfrInfoPlanSettings(owner); };
}

QString TInfoPlanModuleGUI::GetCaption()
{
    return KTr("Шаблоны операций");
}

QString TInfoPlanModuleGUI::GetDescription()
{
    return KTr("Данный модуль отображает избранные шаблоны доходов и расходов и позволяет быстро вносить доходы и "
               "расходы.");
}

#include "moc_UVLInfoPlanFrame.cpp"

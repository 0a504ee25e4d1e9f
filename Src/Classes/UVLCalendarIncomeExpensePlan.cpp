/*
 * Connects planned incomes and expenses to the calendar. A processor fills the real document from
 * the plan, an execution record keeps its own copy of the plan's figures and lines, and the field
 * sets and display templates read plan, copy and document back through reference paths. Income and
 * expense share their logic through common base classes or an income flag. The static initializer
 * at the end registers the classes, so it has to run before the calendar registries are used for
 * them.
 */
#include "UVLCalendarIncomeExpensePlan.h"

#include "UKAttrInfoTypes.h"
#include "UKCoatedObjectRegistry.h"
#include "UKParentedObject.h"
#include "UKSysUtils.h"
#include "UVLAccount.h"
#include "UVLExpense.h"
#include "UVLExpensePlan.h"
#include "UVLIncome.h"
#include "UVLIncomePlan.h"

namespace {

// The four field sets of one money line, read from the plan item, execution item and document item tables.
TRemindCalendarFinanceFieldSetEntry CalendarIncomeExpenseEntry(bool income)
{
    const QString subject = income ? QStringLiteral("CalendarIncome") : QStringLiteral("CalendarExpense");
    const QString planAttr = income ? QStringLiteral("IncomePlan") : QStringLiteral("ExpensePlan");
    const QString planItems = income ? TIncomePlanItem::GetTableName() : TExpensePlanItem::GetTableName();
    const QString execute = income ? TCalendarIncomeExecute::GetTableName() : TCalendarExpenseExecute::GetTableName();
    const QString executeItems =
        income ? TCalendarIncomeExecuteItem::GetTableName() : TCalendarExpenseExecuteItem::GetTableName();
    const QString target = income ? QStringLiteral("Income") : QStringLiteral("Expense");
    const QString documentItems = income ? TIncomeItem::GetTableName() : TExpenseItem::GetTableName();
    const QString isIncome = income ? QStringLiteral("1") : QStringLiteral("0");

    // An empty val stands for the plain line total, p + items + "*-Total"; only the actual expense
    // amount passes an expression of its own.
    auto fields = [&](const QString &p, const QString &items, const QString &moneyType, const QString &account,
                      const QString &val) {
        return TRemindCalendarFinanceFields{isIncome,          val.isEmpty() ? QString(p + items + "*-Total") : val,
                                            p + moneyType,     p + account,
                                            p + items + "*-Comm", p + items + "*-TradePlace"};
    };
    // For an income this gives "CalendarIncome*-IncomePlan-*", so the account path becomes
    // "CalendarIncome*-IncomePlan-*Account". It starts from an event row.
    const QString eventPrefix = subject + "*-" + planAttr + "-*";
    const QString actualPrefix = execute + "*-" + target + "-*";
    // What was paid for an expense line is its total less its share of the discount.
    const QString actualVal = income ? QString()
                                     : Format(u"%0:s%1:s*-Total - COALESCE(%0:s%1:s*-Disc, 0)",
                                              {actualPrefix, documentItems});
    TRemindCalendarFinanceFieldSetEntry entry;
    entry.FinanceSource = income ? cfsIncome : cfsExpense;
    entry.Fields[rfpEventPlan] = fields(eventPrefix, planItems, "MoneyType", "Account", QString());
    // A reminder row has to reach its event first, hence the extra "CalendarEvent-*" before the
    // same path.
    entry.Fields[rfpRemindPlan] = fields("CalendarEvent-*" + eventPrefix, planItems, "MoneyType", "Account", QString());
    // Reads the copies that FillFromPlan stored in the execution record, not the plan itself, so
    // later edits of the plan leave these figures alone.
    entry.Fields[rfpExecutedPlan] = fields(execute + "*-", executeItems, "PlanMoneyType", "PlanAccount", QString());
    // An expense line with Total 100 and Disc 15 counts as 85. COALESCE matters because a null
    // Disc would otherwise make the whole amount null.
    entry.Fields[rfpExecutedActual] = fields(actualPrefix, documentItems, "MoneyType", "Account", actualVal);
    return entry;
}

} // namespace

// ---------------------------------------------------------------------------
// Processors

QString TCalendarIncomeExpensePlanProcessor::GetPlanText(TStoredObject *plan) const
{
    // A plan named Rent with Total 300 reads "Rent (300 EUR)" when its money type displays as EUR.
    return Format(u"%s (%s %s)",
                  {CalendarPlanAttrText(plan, QStringLiteral("Name")), CalendarPlanAttrText(plan, QStringLiteral("Total")),
                   CalendarPlanAttrText(plan, QStringLiteral("MoneyType"))});
}

// Both objects must be TEarnSpend, since the casts are unchecked. The plan's account wins when it
// has one. Without one, the document keeps its current account unless the plan names a money type
// that account does not have; then the account is cleared rather than left in the wrong currency.
// The plan's lines are loaded in full before Assign copies them.
void TCalendarIncomeExpensePlanProcessor::FillTarget(TStoredObject *plan, TStoredObject *target, TDateTime date) const
{
    auto *source = static_cast<TEarnSpend *>(plan);
    auto *document = static_cast<TEarnSpend *>(target);
    document->SetAttrValue(QStringLiteral("TransferDate"), date);
    document->SetAttrValue(QStringLiteral("CommonTradePlace"), plan->GetAttrValue(QStringLiteral("CommonTradePlace")));
    if (source->Account() != 0)
        document->SetAttrValue(QStringLiteral("Account"), source->Account());
    else if (source->MoneyType() != 0 && GetAccountMoneyType(document->Account()) != source->MoneyType())
        document->SetAttrValue(QStringLiteral("Account"), TVariant::Null());
    source->Lines()->LoadAll();
    document->Lines()->Assign(*source->Lines());
}

const TStoredRecordClass *TCalendarIncomePlanProcessor::GetPlanClass() const
{
    return TIncomePlan::StoredClass();
}

// The single instance is created on the first call and lives until the program ends, so callers
// must not delete the pointer. The same holds for the expense processor.
const TCalendarPlanProcessor *TCalendarIncomePlanProcessor::Instance()
{
    static const TCalendarIncomePlanProcessor processor;
    return &processor;
}

const TStoredRecordClass *TCalendarExpensePlanProcessor::GetPlanClass() const
{
    return TExpensePlan::StoredClass();
}

const TCalendarPlanProcessor *TCalendarExpensePlanProcessor::Instance()
{
    static const TCalendarExpensePlanProcessor processor;
    return &processor;
}

// ---------------------------------------------------------------------------
// Execution records

TId TCalendarIncomeExpenseExecuteItem::GetMoneyType() const
{
    // The money type comes from the execution record that owns the line's collection. A line
    // outside a collection, or one whose owner is not an execution record, yields 0.
    TCoatedCollection *c = OwnerCollection();
    const auto *execute = c ? dynamic_cast<TCalendarIncomeExpenseExecute *>(c->OwnerObject()) : nullptr;
    return execute ? execute->PlanMoneyType : 0;
}

void TCalendarIncomeExpenseExecuteItem::InitAttrInfo(TAttrInfo *info)
{
    // The Remarks length is set after the inherited attribute setup, so that the setup cannot
    // override it.
    TEarnSpendItem::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Remarks")}, {128});
}

// Takes a snapshot of the plan, which must be a TEarnSpend. PlanMoneyType is set before the lines
// are assigned, so copied lines that ask GetMoneyType through their owner already find the right
// value.
void TCalendarIncomeExpenseExecute::FillFromPlan(TStoredObject *plan)
{
    auto *source = static_cast<TEarnSpend *>(plan);
    SetAttrValue(QStringLiteral("PlanAccount"), plan->GetAttrValue(QStringLiteral("Account")));
    SetAttrValue(QStringLiteral("PlanTotal"), plan->GetAttrValue(QStringLiteral("Total")));
    SetAttrValue(QStringLiteral("PlanMoneyType"), plan->GetAttrValue(QStringLiteral("MoneyType")));
    source->Lines()->LoadAll();
    Lines()->Assign(*source->Lines());
}

// ---------------------------------------------------------------------------
// Subjects

QString TCalendarIncome::GetEventDisplayTemplate()
{
    return QStringLiteral("[CalendarIncome<-IncomePlan->Name] ([CalendarIncome<-IncomePlan->Total] "
                          "[CalendarIncome<-IncomePlan->MoneyType])");
}

QString TCalendarIncome::GetRemindDisplayTemplate()
{
    // The name is read from the plan itself, while the total and money type each list two paths:
    // the real income document, then the planned value kept in the execution record. Paths start
    // at a reminder row, so the event template cannot be used in its place.
    return QStringLiteral("[CalendarEvent->CalendarIncome<-IncomePlan->Name] "
                          "([CalendarIncomeExecute<-Income->Total|CalendarIncomeExecute<-PlanTotal] "
                          "[CalendarIncomeExecute<-Income->MoneyType|CalendarIncomeExecute<-PlanMoneyType])");
}

QString TCalendarExpense::GetEventDisplayTemplate()
{
    return QStringLiteral("[CalendarExpense<-ExpensePlan->Name] ([CalendarExpense<-ExpensePlan->Total] "
                          "[CalendarExpense<-ExpensePlan->MoneyType])");
}

QString TCalendarExpense::GetRemindDisplayTemplate()
{
    // Mirrors the income template; a change to the layout of one belongs in the other too.
    return QStringLiteral("[CalendarEvent->CalendarExpense<-ExpensePlan->Name] "
                          "([CalendarExpenseExecute<-Expense->Total|CalendarExpenseExecute<-PlanTotal] "
                          "[CalendarExpenseExecute<-Expense->MoneyType|CalendarExpenseExecute<-PlanMoneyType])");
}

TRemindCalendarFinanceFieldSet CalendarIncomeExpenseFinanceFields(bool income)
{
    // The braces build a set with one entry, because an income or expense moves money on one side
    // only.
    return {CalendarIncomeExpenseEntry(income)};
}

namespace {
// The constant exists only to run this lambda during static initialization; its value carries no
// information.
const bool UVLCalendarIncomeExpensePlanRegistered = [] {
    const TCoatedClassRegistrar<TCalendarIncomeExecute> incomeExecute;
    const TCoatedClassRegistrar<TCalendarExpenseExecute> expenseExecute;
    const TCoatedClassRegistrar<TCalendarIncomeExecuteItem> incomeItem;
    const TCoatedClassRegistrar<TCalendarExpenseExecuteItem> expenseItem;
    GetParentedObjectRegistry().Register(TCalendarIncomeExecuteItem::StaticClass(), QStringLiteral("IncomeExecute"));
    GetParentedObjectRegistry().Register(TCalendarExpenseExecuteItem::StaticClass(), QStringLiteral("ExpenseExecute"));
    RegisterCalendarPlanSubjectClass<TCalendarIncome>();
    RegisterCalendarPlanSubjectClass<TCalendarExpense>();
    // The field paths are built right here, during static initialization, so the GetTableName
    // functions they call must not rely on another unit's initializer having run.
    GetCalendarClassesRegistry().Register(std::make_shared<TRemindCalendarObjectClass>(
        TCalendarIncome::StoredClass(), CalendarIncomeExpenseFinanceFields(true)));
    GetCalendarClassesRegistry().Register(std::make_shared<TRemindCalendarObjectClass>(
        TCalendarExpense::StoredClass(), CalendarIncomeExpenseFinanceFields(false)));
    // Each document class is paired with the execution class whose records refer to it, the same
    // pairing that CalendarIncomeExpenseEntry uses for its actual paths.
    RegisterCalendarPlanTargetDeleteHandler(TIncome::StoredClass(), TCalendarIncomeExecute::StoredClass());
    RegisterCalendarPlanTargetDeleteHandler(TExpense::StoredClass(), TCalendarExpenseExecute::StoredClass());
    return true;
}();
} // namespace

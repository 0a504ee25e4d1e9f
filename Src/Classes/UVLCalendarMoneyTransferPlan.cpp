/*
 * Connects money transfer plans to the calendar. The processor describes a plan and fills a
 * transfer from it, and the execution record copies the planned figures under Plan names.
 * CalendarMoneyTransferFinanceFields builds the expressions for the money lines, and the
 * registration at the end hands all of this to the calendar registries during static
 * initialisation.
 */
#include "UVLCalendarMoneyTransferPlan.h"

#include "UKCoatedObjectRegistry.h"
#include "UKSysUtils.h"
#include "UVLMoneyTransfer.h"
#include "UVLMoneyTransferPlan.h"

QString TCalendarMoneyTransferPlanProcessor::GetPlanText(TStoredObject *plan) const
{
    return Format(u"%s (%s %s)", {CalendarPlanAttrText(plan, QStringLiteral("Name")),
                                  CalendarPlanAttrText(plan, QStringLiteral("Amount")),
                                  CalendarPlanAttrText(plan, QStringLiteral("MoneyType"))});
}

void TCalendarMoneyTransferPlanProcessor::FillTarget(TStoredObject *plan, TStoredObject *target, TDateTime date) const
{
    // The date goes in before the plan is copied, so a TransferDate attribute added to the plan
    // would take its place.
    target->SetAttrValue(QStringLiteral("TransferDate"), date);
    target->AssignFrom(*plan);
}

const TStoredRecordClass *TCalendarMoneyTransferPlanProcessor::GetPlanClass() const
{
    return TMoneyTransferPlan::StoredClass();
}

const TCalendarPlanProcessor *TCalendarMoneyTransferPlanProcessor::Instance()
{
    // Built on the first call and kept until the program ends, so the pointer may be stored, even
    // by code that runs during static initialisation.
    static const TCalendarMoneyTransferPlanProcessor processor;
    return &processor;
}

void TCalendarMoneyTransferExecute::FillFromPlan(TStoredObject *plan)
{
    // Each name is read from the plan and written with Plan in front, for example Amount to
    // PlanAmount. A new entry therefore needs an attribute on the plan and a published Plan field
    // on the execution.
    for (const char *name : {"Amount", "Comm", "Dest", "DestAmount", "FeeComm", "MoneyType", "Organization", "Source"})
        SetAttrValue(QStringLiteral("Plan") + QLatin1String(name), plan->GetAttrValue(QLatin1String(name)));
}

QString TCalendarMoneyTransfer::GetEventDisplayTemplate()
{
    return QStringLiteral("[CalendarMoneyTransfer<-MoneyTransferPlan->Name] "
                          "([CalendarMoneyTransfer<-MoneyTransferPlan->Amount] "
                          "[CalendarMoneyTransfer<-MoneyTransferPlan->MoneyType])");
}

QString TCalendarMoneyTransfer::GetRemindDisplayTemplate()
{
    // The sum and money type each list two paths split by a bar, the created transfer first and
    // then the planned copy in the execution. The name has one path, through the event's plan.
    return QStringLiteral(
        "[CalendarEvent->CalendarMoneyTransfer<-MoneyTransferPlan->Name] "
        "([CalendarMoneyTransferExecute<-MoneyTransfer->Amount|CalendarMoneyTransferExecute<-PlanAmount] "
        "[CalendarMoneyTransferExecute<-MoneyTransfer->MoneyType|CalendarMoneyTransferExecute<-PlanMoneyType])");
}

TRemindCalendarFinanceFieldSet CalendarMoneyTransferFinanceFields()
{
    const QString event = QStringLiteral("CalendarMoneyTransfer*-MoneyTransferPlan-*");
    // The position in this array is the index into entry.Fields, so the order matters. The third
    // prefix ends in Plan without a separator, so adding Amount gives
    // CalendarMoneyTransferExecute*-PlanAmount.
    const std::array<QString, 4> prefixes = {event, QStringLiteral("CalendarEvent-*") + event,
                                             QStringLiteral("CalendarMoneyTransferExecute*-Plan"),
                                             QStringLiteral("CalendarMoneyTransferExecute*-MoneyTransfer-*")};
    TRemindCalendarFinanceFieldSet set;
    for (int line = 0; line < 3; ++line) {
        TRemindCalendarFinanceFieldSetEntry entry;
        entry.FinanceSource = line < 2 ? cfsTransferSide : cfsTransferDifference;
        for (int part = 0; part < 4; ++part) {
            const QString &p = prefixes[part];
            TRemindCalendarFinanceFields &f = entry.Fields[part];
            // These two are set first because the braced lists below read them back; each list is
            // built completely before it replaces f. For the difference line, 100 sent and 95
            // received give direction 0 and sum 5, while 100 and 110 give direction 1 and sum 10.
            f.MoneyType = p + "MoneyType";
            f.Organization = p + "Organization";
            if (line == 0)
                f = {"0", p + "Amount", f.MoneyType, p + "Source", p + "Comm", f.Organization};
            else if (line == 1)
                f = {"1", p + "DestAmount", f.MoneyType, p + "Dest", p + "Comm", f.Organization};
            else
                // The difference in the plan's money type: an expense when less arrives than leaves.
                f = {Format(u"CASE WHEN %0:sAmount >= %0:sDestAmount THEN 0 ELSE 1 END", {p}),
                     Format(u"ABS(%0:sAmount - %0:sDestAmount)", {p}), f.MoneyType, p + "Source", p + "FeeComm",
                     f.Organization};
        }
        set.append(entry);
    }
    return set;
}

namespace {
const bool UVLCalendarMoneyTransferPlanRegistered = [] {
    const TCoatedClassRegistrar<TCalendarMoneyTransferExecute> execute;
    RegisterCalendarPlanSubjectClass<TCalendarMoneyTransfer>();
    GetCalendarClassesRegistry().Register(std::make_shared<TRemindCalendarObjectClass>(
        TCalendarMoneyTransfer::StoredClass(), CalendarMoneyTransferFinanceFields()));
    // Deleting a transfer then resets the reminder it had executed.
    RegisterCalendarPlanTargetDeleteHandler(TMoneyTransfer::StoredClass(), TCalendarMoneyTransferExecute::StoredClass());
    return true;
}();
} // namespace

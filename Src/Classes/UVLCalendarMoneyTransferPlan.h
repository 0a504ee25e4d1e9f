#pragma once
// Money transfer plans on the calendar: their event subject, how a plan
// becomes a transfer, the execution record with the planned figures, and the
// three money lines a transfer puts on the calendar (money leaving the
// source, money reaching the destination, and their difference).

#include "UVLCalendarPlan.h"

class TCalendarMoneyTransferPlanProcessor final : public TCalendarPlanProcessor
{
public:
    // "Name (Amount MoneyType)" in the registry's texts.
    QString GetPlanText(TStoredObject *plan) const override;
    // Every same-named attribute of the plan, as the plan has it; the transfer keeps its date, remarks and user.
    void FillTarget(TStoredObject *plan, TStoredObject *target, TDateTime date) const override;
    const TStoredRecordClass *GetPlanClass() const override;
    static const TCalendarPlanProcessor *Instance();
};

class TCalendarMoneyTransferExecute : public TCalendarPlanExecute
{
    K_STORED_RECORD(TCalendarMoneyTransferExecute, TCalendarPlanExecute)
public:
    TId MoneyTransfer = 0;
    TCurrency PlanAmount;
    TId PlanComm = 0;
    TId PlanDest = 0;
    TCurrency PlanDestAmount;
    TId PlanFeeComm = 0;
    TId PlanMoneyType = 0;
    TId PlanOrganization = 0;
    TId PlanSource = 0;

    void FillFromPlan(TStoredObject *plan) override;
    QString GetTargetAttrName() const override { return QStringLiteral("MoneyTransfer"); }

    static void Published(TPublisher<TCalendarMoneyTransferExecute> &p)
    {
        p.Field<pt::TMoneyTransferId>("MoneyTransfer", &TCalendarMoneyTransferExecute::MoneyTransfer);
        p.Field<pt::TSumNonNeg>("PlanAmount", &TCalendarMoneyTransferExecute::PlanAmount);
        p.Field<pt::TCommodityId>("PlanComm", &TCalendarMoneyTransferExecute::PlanComm);
        p.Field<pt::TAccountId>("PlanDest", &TCalendarMoneyTransferExecute::PlanDest);
        p.Field<pt::TSumNonNeg>("PlanDestAmount", &TCalendarMoneyTransferExecute::PlanDestAmount);
        p.Field<pt::TCommodityId>("PlanFeeComm", &TCalendarMoneyTransferExecute::PlanFeeComm);
        p.Field<pt::TMoneyTypeId>("PlanMoneyType", &TCalendarMoneyTransferExecute::PlanMoneyType);
        p.Field<pt::TOrganizationId>("PlanOrganization", &TCalendarMoneyTransferExecute::PlanOrganization);
        p.Field<pt::TAccountId>("PlanSource", &TCalendarMoneyTransferExecute::PlanSource);
    }
    static QString GetTableName() { return QStringLiteral("CalendarMoneyTransferExecute"); }
};

class TCalendarMoneyTransfer : public TCalendarPlanSubject
{
    K_STORED_RECORD(TCalendarMoneyTransfer, TCalendarPlanSubject)
public:
    TId MoneyTransferPlan = 0;

    static QString PlanAttrName() { return QStringLiteral("MoneyTransferPlan"); }
    static const TCalendarPlanProcessor *Processor() { return TCalendarMoneyTransferPlanProcessor::Instance(); }
    static const TStoredRecordClass *ExecuteClass() { return TCalendarMoneyTransferExecute::StoredClass(); }
    static QString GetEventDisplayTemplate();
    static QString GetRemindDisplayTemplate();

    static void Published(TPublisher<TCalendarMoneyTransfer> &p)
    {
        p.Field<pt::TMoneyTransferPlanId>("MoneyTransferPlan", &TCalendarMoneyTransfer::MoneyTransferPlan);
    }
    static QString GetTableName() { return QStringLiteral("CalendarMoneyTransfer"); }
};

TRemindCalendarFinanceFieldSet CalendarMoneyTransferFinanceFields();

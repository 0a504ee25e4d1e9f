#pragma once
// Transfer templates: a named transfer without date that the calendar
// executes into transfers.

#include "UVLMoneyTransferBase.h"

class TMoneyTransferPlan : public TMoneyTransferBase
{
    K_STORED_RECORD(TMoneyTransferPlan, TMoneyTransferBase)
public:
    QString Name;
    static void Published(TPublisher<TMoneyTransferPlan> &p) { p.Field("Name", &TMoneyTransferPlan::Name); }
    static void InitAttrInfo(TAttrInfo *info);
    static QString GetTableName() { return QStringLiteral("MoneyTransferPlan"); }
};

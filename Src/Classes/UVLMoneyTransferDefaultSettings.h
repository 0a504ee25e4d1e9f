/*
 * Holds the starting values as published attributes of a settings node, found under the name that
 * the static GetNodeName and the virtual NodeName both return.
 */
#pragma once
// What a new money transfer starts from.

#include "UKDefaultSettings.h"
#include "UVLMoneyTransferBase.h"

class TMoneyTransferDefaultSettings : public TDefaultSettingsNode
{
    K_COATED(TMoneyTransferDefaultSettings, TDefaultSettingsNode)
public:
    // The same initial value as TMoneyTransferBase::CalcField: the two amounts are typed and the
    // fee is their difference.
    TMoneyTransferCalcField CalcField = mtcfFee;
    TId Comm = 0;
    TId FeeComm = 0;
    TId Organization = 0;
    static void Published(TPublisher<TMoneyTransferDefaultSettings> &p)
    {
        p.Field("CalcField", &TMoneyTransferDefaultSettings::CalcField);
        p.Field<pt::TCommodityId>("Comm", &TMoneyTransferDefaultSettings::Comm);
        p.Field<pt::TCommodityId>("FeeComm", &TMoneyTransferDefaultSettings::FeeComm);
        p.Field<pt::TOrganizationId>("Organization", &TMoneyTransferDefaultSettings::Organization);
    }
    static QString GetNodeName() { return QStringLiteral("MoneyTransfer"); }
    QString NodeName() const override { return GetNodeName(); }
};

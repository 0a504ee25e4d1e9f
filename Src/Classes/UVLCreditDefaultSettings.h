/*
 * Holds the default ids for credits and publishes them by name. The base declares and publishes
 * the fields once; the borrowing and lending classes add none and differ only in their node name.
 */
#pragma once
// What new borrowings and lendings and their payments start from, one node
// per kind.

#include "UKDefaultSettings.h"
#include "UVLType.h"

class TCreditDefaultSettings : public TDefaultSettingsNode
{
    K_COATED(TCreditDefaultSettings, TDefaultSettingsNode)
public:
    TId Account = 0;
    TId CalendarLabel = 0;
    TId Comm = 0;
    TId InterestComm = 0;
    TId PrincipalComm = 0;
    // Each published name is bound to its member by pointer, so a new field needs a line here as
    // well as its declaration.
    static void Published(TPublisher<TCreditDefaultSettings> &p)
    {
        p.Field<pt::TAccountId>("Account", &TCreditDefaultSettings::Account);
        p.Field<pt::TCalendarLabelId>("CalendarLabel", &TCreditDefaultSettings::CalendarLabel);
        p.Field<pt::TCommodityId>("Comm", &TCreditDefaultSettings::Comm);
        p.Field<pt::TCommodityId>("InterestComm", &TCreditDefaultSettings::InterestComm);
        p.Field<pt::TCommodityId>("PrincipalComm", &TCreditDefaultSettings::PrincipalComm);
    }
};

class TBorrowingDefaultSettings : public TCreditDefaultSettings
{
    K_COATED(TBorrowingDefaultSettings, TCreditDefaultSettings)
public:
    // The static form gives the name without an instance, and NodeName returns the same text
    // through the virtual call.
    static QString GetNodeName() { return QStringLiteral("Borrowing"); }
    QString NodeName() const override { return GetNodeName(); }
};

class TLendingDefaultSettings : public TCreditDefaultSettings
{
    K_COATED(TLendingDefaultSettings, TCreditDefaultSettings)
public:
    static QString GetNodeName() { return QStringLiteral("Lending"); }
    QString NodeName() const override { return GetNodeName(); }
};

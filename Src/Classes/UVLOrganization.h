/*
 * Maps an organization record to its table and publishes its fields as named attributes, with a
 * lookup collection over the same records. The base class supplies the name, which is why Name
 * gets a length limit without being declared here.
 */
#pragma once
// Organizations and contacts: shops, banks, employers, people.

#include "UKAutoRefreshCollection.h"
#include "UKNamedObject.h"
#include "UVLType.h"

class TOrganization : public TNamedObject
{
    K_STORED_RECORD(TOrganization, TNamedObject)
public:
    QString Address;
    QString Email;
    double ExchangeFee = 0; // percent taken on money exchanges
    QString Fax;
    QString FullName;
    // The id of a TOrganizationGroup, not of another organization.
    TId Parent = 0;
    QString Phone;
    QString Remarks;
    QString Url;
    // InitAttrInfo and the classifier registration refer to these attributes by the same strings,
    // so a rename must be made there too.
    static void Published(TPublisher<TOrganization> &p)
    {
        p.Field("Address", &TOrganization::Address);
        p.Field("Email", &TOrganization::Email);
        p.Field<pt::TPercent>("ExchangeFee", &TOrganization::ExchangeFee);
        p.Field("Fax", &TOrganization::Fax);
        p.Field("FullName", &TOrganization::FullName);
        p.Field<pt::TOrganizationGroupId>("Parent", &TOrganization::Parent);
        p.Field("Phone", &TOrganization::Phone);
        p.Field("Remarks", &TOrganization::Remarks);
        p.Field("Url", &TOrganization::Url);
    }
    static void InitAttrInfo(TAttrInfo *info);
    static QString GetTableName() { return QStringLiteral("Organization"); }
};

class TOrganizationLookupCollection : public TNamedObjectLookupCollection
{
    K_COATED_COLLECTION(TOrganizationLookupCollection, TNamedObjectLookupCollection, TOrganization)
};

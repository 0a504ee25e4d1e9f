/*
 * Describes a stored download source and a lookup collection of such sources. UpdateKind decides
 * whether UpdateInterval matters, and DoBeforeSave checks the two together before a record is
 * written.
 */
#pragma once
// Sources from which exchange rates are downloaded, and how often.

#include "UKAutoRefreshCollection.h"
#include "UKNamedObject.h"
#include "UKSysTypes.h"
#include "UVLType.h"

// The constructor stores the number, not the name, so reordering these would change the meaning of
// saved records.
enum TMoneyTypeRateUpdateKind { mtrukLastRates, mtrukSinceLastUpdate };

class TMoneyTypeRateSource : public TNamedObject
{
    K_STORED_RECORD(TMoneyTypeRateSource, TNamedObject)
public:
    TMoneyTypeRateSource();
    QString Code; // finds the download handler of the source
    TDateTime LastUpdated;
    // Must be at least 1 with mtrukSinceLastUpdate, or saving is refused; with mtrukLastRates, 0
    // is accepted.
    qint32 UpdateInterval = 0; // days
    TMoneyTypeRateUpdateKind UpdateKind = mtrukLastRates;
    static void Published(TPublisher<TMoneyTypeRateSource> &p)
    {
        p.Field("Code", &TMoneyTypeRateSource::Code);
        p.Field<pt::TDate>("LastUpdated", &TMoneyTypeRateSource::LastUpdated);
        p.Field("UpdateInterval", &TMoneyTypeRateSource::UpdateInterval);
        p.Field("UpdateKind", &TMoneyTypeRateSource::UpdateKind);
    }
    static void InitAttrInfo(TAttrInfo *info);
    static QString GetTableName() { return QStringLiteral("MoneyTypeRateSource"); }

    void DoBeforeSave() override;
};

class TMoneyTypeRateSourceLookupCollection : public TNamedObjectLookupCollection
{
    K_COATED_COLLECTION(TMoneyTypeRateSourceLookupCollection, TNamedObjectLookupCollection, TMoneyTypeRateSource)
};

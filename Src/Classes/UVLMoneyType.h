#pragma once
// Money types (currencies) with their code and the sign shown beside amounts.

#include "UKAutoRefreshCollection.h"
#include "UKNamedObject.h"
#include "UVLType.h"

class TMoneyType : public TNamedObject
{
    K_STORED_RECORD(TMoneyType, TNamedObject)
public:
    QString Code;
    QString Sign;
    static void Published(TPublisher<TMoneyType> &p)
    {
        p.Field("Code", &TMoneyType::Code);
        p.Field("Sign", &TMoneyType::Sign);
    }
    static void InitAttrInfo(TAttrInfo *info);
    static QString GetTableName() { return QStringLiteral("MoneyType"); }
};

class TMoneyTypeLookupCollection : public TNamedObjectLookupCollection
{
    K_COATED_COLLECTION(TMoneyTypeLookupCollection, TNamedObjectLookupCollection, TMoneyType)
};

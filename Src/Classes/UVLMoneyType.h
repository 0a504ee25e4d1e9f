#pragma once
// Money types (currencies) with their code and the sign shown beside amounts.

#include "UKAutoRefreshCollection.h"
#include "UKNamedObject.h"
#include "UVLType.h"

#include <map>
#include <memory>

class TMoneyTypeRates;

// Besides its row a money type keeps, per other money type, the rate history
// of the pair, made on first use; rates typed into them are saved with it.
class TMoneyType : public TNamedObject
{
    K_STORED_RECORD(TMoneyType, TNamedObject)
public:
    TMoneyType();
    ~TMoneyType() override;

    QString Code;
    QString Sign;

    // The history against the other money type, its first page loaded.
    TMoneyTypeRates *GetRates(TId otherMoneyType);

    void DoAfterLoad(const IReadDBObjectPtr &row) override;
    void DoAfterSave(bool wasNew) override;
    bool HasOtherModifications() const override;
    static void Published(TPublisher<TMoneyType> &p)
    {
        p.Field("Code", &TMoneyType::Code);
        p.Field("Sign", &TMoneyType::Sign);
    }
    static void InitAttrInfo(TAttrInfo *info);
    static QString GetTableName() { return QStringLiteral("MoneyType"); }

private:
    std::map<TId, std::unique_ptr<TMoneyTypeRates>> m_rates;
};

class TMoneyTypeLookupCollection : public TNamedObjectLookupCollection
{
    K_COATED_COLLECTION(TMoneyTypeLookupCollection, TNamedObjectLookupCollection, TMoneyType)
};

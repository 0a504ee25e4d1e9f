#pragma once
// Money exchanges: SourceAmount of one money type given, DestAmount of
// another received at Rate, less a fee in the source money type. Exactly one
// figure (CalcField) follows the others as the user types.

#include "UKSysTypes.h"
#include "UKVersionedObject.h"
#include "UVLType.h"

enum TMoneyExchangeCalcField { mecfRate, mecfFee, mecfSourceAmount, mecfDestAmount };

class TMoneyExchange : public TVersionedObject
{
    K_STORED_RECORD(TMoneyExchange, TVersionedObject)
public:
    TMoneyExchangeCalcField CalcField = mecfRate;
    TId Comm = 0;
    TCurrency DestAmount;
    TId DestMoneyType = 0;
    TDateTime ExchangeDate;
    TCurrency Fee;
    TId FeeComm = 0;
    double FeePercent = 0;
    qint32 FeeType = 0; // 0 percent, 1 sum
    TCurrency SourceAmount;
    TId SourceMoneyType = 0;
    TId TradePlace = 0;
    QString Remarks;
    TId UserVL = 0;

    TId Dest() const { return m_dest; }
    void SetDest(TId value);
    TId Source() const { return m_source; }
    void SetSource(TId value);
    // Units of the destination money type per unit of the source money type.
    double Rate() const { return m_rate; }
    void SetRate(double value);
    // 1 / Rate (0 for 0); no column.
    double InvRate() const;
    void SetInvRate(double value);

    // The proposals for an exchange the user is about to type: the user's
    // defaults, today and the current user.
    void InitNew();

    static QString CalcAttrs(TMoneyExchangeCalcField calcField);

    void GetAttrValueByIndex(int index, TVariant &value) const override;
    void SetAttrValueByIndex(int index, const TVariant &value) override;
    void AttrEdited(int index) override;
    void DoBeforeSave() override;
    void DoAfterSave(bool wasNew) override;
    void BeforeAssignFrom(const TCoatedObject &source, TBitArray &values, TBitArray &collections) override;

    static void Published(TPublisher<TMoneyExchange> &p)
    {
        p.Field("CalcField", &TMoneyExchange::CalcField);
        p.Field<pt::TCommodityId>("Comm", &TMoneyExchange::Comm);
        p.Property<pt::TAccountId>("Dest", &TMoneyExchange::Dest, &TMoneyExchange::SetDest);
        p.Field<pt::TSumNonNeg>("DestAmount", &TMoneyExchange::DestAmount);
        p.Field<pt::TMoneyTypeId>("DestMoneyType", &TMoneyExchange::DestMoneyType);
        p.Field<pt::TDate>("ExchangeDate", &TMoneyExchange::ExchangeDate);
        p.Field<pt::TSum>("Fee", &TMoneyExchange::Fee);
        p.Field<pt::TCommodityId>("FeeComm", &TMoneyExchange::FeeComm);
        p.Field<pt::TPercent>("FeePercent", &TMoneyExchange::FeePercent);
        p.Field("FeeType", &TMoneyExchange::FeeType);
        p.Property("InvRate", &TMoneyExchange::InvRate, &TMoneyExchange::SetInvRate);
        p.Property<pt::TAccountId>("Source", &TMoneyExchange::Source, &TMoneyExchange::SetSource);
        p.Field<pt::TSumNonNeg>("SourceAmount", &TMoneyExchange::SourceAmount);
        p.Field<pt::TMoneyTypeId>("SourceMoneyType", &TMoneyExchange::SourceMoneyType);
        p.Field<pt::TOrganizationId>("TradePlace", &TMoneyExchange::TradePlace);
        p.Property("Rate", &TMoneyExchange::Rate, &TMoneyExchange::SetRate);
        p.Field("Remarks", &TMoneyExchange::Remarks);
        p.Field<pt::TUserVLId>("UserVL", &TMoneyExchange::UserVL);
    }
    static void InitAttrInfo(TAttrInfo *info);
    static QString GetTableName() { return QStringLiteral("MoneyExchange"); }

private:
    void Recalc();
    // The rate stored for the day and the two money types, unless the amounts already give it.
    void ProposeRate();

    TId m_dest = 0;
    TId m_source = 0;
    double m_rate = 0;
    int m_recalc = 0; // the computed figure is being set
};

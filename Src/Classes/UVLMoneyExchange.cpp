#include "UVLMoneyExchange.h"

#include "UKAttrInfoTypes.h"
#include "UKCoatedObjectRegistry.h"
#include "UKDefaultSettingsManager.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLAccount.h"
#include "UVLAccountAdjust.h"
#include "UVLMoneyExchangeDefaultSettings.h"
#include "UVLMoneyTypeRate.h"
#include "UVLMoneyTypeRateGetter.h"
#include "UVLMoneyTransferBase.h"
#include "UVLOrganization.h"
#include "UVLUserVL.h"

namespace {
// Every attribute some CalcField computes: an edit of one of them moves the computed figure.
constexpr const char *FigureAttrs = "Rate;InvRate;Fee;FeePercent;SourceAmount;DestAmount";

TVariant IdOrNull(TId id)
{
    return id ? TVariant(id) : TVariant::Null();
}
} // namespace

void TMoneyExchange::InitAttrInfo(TAttrInfo *info)
{
    TVersionedObject::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Remarks")}, {512});
    if (AttrNameIn(info, QStringLiteral("Fee;FeePercent")))
        info->NeverNull = true;
}

QString TMoneyExchange::CalcAttrs(TMoneyExchangeCalcField calcField)
{
    switch (calcField) {
    case mecfRate:
        return QStringLiteral("Rate;InvRate");
    case mecfFee:
        return QStringLiteral("Fee;FeePercent");
    case mecfSourceAmount:
        return QStringLiteral("SourceAmount");
    case mecfDestAmount:
        return QStringLiteral("DestAmount");
    }
    return QString();
}

void TMoneyExchange::InitNew()
{
    const auto *d = GetDefaultSettingsManager()->GetNode<TMoneyExchangeDefaultSettings>();
    SetAttrValue(QStringLiteral("CalcField"), qint32(d->CalcField));
    SetAttrValue(QStringLiteral("Comm"), IdOrNull(d->Comm));
    SetAttrValue(QStringLiteral("FeeComm"), IdOrNull(d->FeeComm));
    // Typed, so that the place proposes its fee.
    SetAttrValue(QStringLiteral("TradePlace"), IdOrNull(d->ExchangePlace));
    SetAttrValue(QStringLiteral("ExchangeDate"), Date());
    SetAttrValue(QStringLiteral("UserVL"), IdOrNull(CurrentUserId()));
}

void TMoneyExchange::SetDest(TId value)
{
    m_dest = value;
    if (!Loading() && !Restoring()) {
        SetDerivedAttrValue(QStringLiteral("DestMoneyType"), IdOrNull(GetAccountMoneyType(value)));
        ProposeRate();
    }
}

void TMoneyExchange::SetSource(TId value)
{
    m_source = value;
    if (!Loading() && !Restoring()) {
        SetDerivedAttrValue(QStringLiteral("SourceMoneyType"), IdOrNull(GetAccountMoneyType(value)));
        ProposeRate();
    }
}

void TMoneyExchange::ProposeRate()
{
    if (Loading() || Restoring() || IsFullAssignInProgress() || SourceMoneyType == 0 || DestMoneyType == 0 ||
        SourceMoneyType == DestMoneyType || ExchangeDate.Value == 0)
        return;
    // A computed rate that both amounts already give stays theirs.
    if (CalcField == mecfRate && DestAmount.ToDouble() != 0 && SourceAmount.ToDouble() != 0)
        return;
    double rate = 0;
    try {
        rate = TMoneyTypePairRateGetter(SourceMoneyType, DestMoneyType, Storage()).GetRate(ExchangeDate);
    } catch (const EMoneyTypeRateNotFound &) {
        return; // no rate known for the pair: the user types one
    }
    SetDerivedAttrValue(QStringLiteral("Rate"), rate);
    if (CalcField != mecfRate)
        Recalc();
}

void TMoneyExchange::SetRate(double value)
{
    m_rate = value;
    if (!Loading())
        NotifyAttrsChanged(QStringLiteral("InvRate"));
}

double TMoneyExchange::InvRate() const
{
    return SafeDivide(1, m_rate);
}

void TMoneyExchange::SetInvRate(double value)
{
    if (Loading())
        return;
    SetDerivedAttrValue(QStringLiteral("Rate"),
                        IsSettingNull(QStringLiteral("InvRate")) ? TVariant::Null() : TVariant(SafeDivide(1, value)));
}

void TMoneyExchange::GetAttrValueByIndex(int index, TVariant &value) const
{
    // InvRate follows Rate, Null included.
    if (IsAttr(AttrsInfo().Values.At(index)->Name, "InvRate")) {
        TVariant rate;
        TVersionedObject::GetAttrValueByIndex(AttrIndex(QStringLiteral("Rate")), rate);
        value = rate.IsNull() ? TVariant::Null() : TVariant(InvRate());
        return;
    }
    TVersionedObject::GetAttrValueByIndex(index, value);
}

void TMoneyExchange::SetAttrValueByIndex(int index, const TVariant &value)
{
    if (m_recalc == 0 && IsDirectEdit() && !IsFullAssignInProgress() && AttrIndexIn(index, CalcAttrs(CalcField)))
        RaiseCalcFieldEdit();
    TVersionedObject::SetAttrValueByIndex(index, value);
}

void TMoneyExchange::AttrEdited(int index)
{
    TVersionedObject::AttrEdited(index);
    if (IsFullAssignInProgress())
        return;
    const QString name = AttrsInfo().Values.At(index)->Name;
    const double source = SourceAmount.ToDouble();
    if (IsAttr(name, "ExchangeDate") || IsAttr(name, "SourceMoneyType") || IsAttr(name, "DestMoneyType")) {
        ProposeRate();
    } else if (IsAttr(name, "TradePlace")) {
        if (TradePlace != 0 && CalcField != mecfFee) {
            auto org = TStoredRecord::CreateInStorage<TOrganization>(Storage());
            org->LoadById(TradePlace);
            SetAttrValue(QStringLiteral("FeePercent"), org->ExchangeFee);
        }
    } else if (IsAttr(name, "SourceAmount")) {
        if (FeeType == 1)
            SetDerivedAttrValue(QStringLiteral("FeePercent"), SafeDivide(Fee.ToDouble(), source) * 100);
        else if (FeeType == 0 && CalcField != mecfFee)
            SetDerivedAttrValue(QStringLiteral("Fee"), TVariant(ScaleCurrency(SourceAmount, FeePercent, 100)));
    } else if (IsAttr(name, "Fee"))
        SetDerivedAttrValue(QStringLiteral("FeePercent"), SafeDivide(Fee.ToDouble(), source) * 100);
    else if (IsAttr(name, "FeePercent"))
        SetDerivedAttrValue(QStringLiteral("Fee"), TVariant(ScaleCurrency(SourceAmount, FeePercent, 100)));
    // The figure just made the computed one follows the others at once, once there are amounts to follow.
    const bool newComputed = IsAttr(name, "CalcField") && (source != 0 || DestAmount.ToDouble() != 0);
    if (m_recalc == 0 && (newComputed || AttrIndexIn(index, QLatin1String(FigureAttrs))))
        Recalc();
}

void TMoneyExchange::Recalc()
{
    const TReentry recalc(m_recalc);
    // The amounts in the currency's integers: through doubles 14-digit sums lose kopecks.
    const TCurrency net = SourceAmount - Fee;
    // Set as typed values, so that the fee rules follow them.
    switch (CalcField) {
    case mecfRate:
        // Until both amounts are there they give no rate: the proposed one stays.
        if (DestAmount != TCurrency() && net != TCurrency())
            SetAttrValue(QStringLiteral("Rate"), DestAmount.ToDouble() / net.ToDouble());
        break;
    case mecfFee:
        SetAttrValue(QStringLiteral("Fee"), TVariant(SourceAmount - ScaleCurrency(DestAmount, 1, m_rate)));
        break;
    case mecfSourceAmount:
        SetAttrValue(QStringLiteral("SourceAmount"),
                     TVariant(FeeType == 1 ? ScaleCurrency(DestAmount, 1, m_rate) + Fee
                                           : ScaleCurrency(DestAmount, 1, m_rate * (1 - FeePercent / 100))));
        break;
    case mecfDestAmount:
        SetAttrValue(QStringLiteral("DestAmount"), TVariant(ScaleCurrency(net, m_rate)));
        break;
    }
}

void TMoneyExchange::DoBeforeSave()
{
    if (SourceMoneyType == DestMoneyType)
        RaiseGUIError(KTr("Валюты счета-источника и счета-приемника должны быть различны"));
    if (CalcField == mecfFee)
        RequireFiguresOfComputedFee(this, Fee.ToDouble(),
                                    {QStringLiteral("SourceAmount"), QStringLiteral("DestAmount"), QStringLiteral("Rate")});
    if (!SameFloat(Fee.ToDouble(), 0, 0.00001) && FeeComm == 0)
        throw EFieldRequired(GetTableName(), this, QStringLiteral("FeeComm"));
    TVersionedObject::DoBeforeSave();
}

void TMoneyExchange::DoAfterSave(bool wasNew)
{
    TVersionedObject::DoAfterSave(wasNew);
    // The next exchange at the same place proposes the same fee; without a
    // place there is nobody to remember it.
    if (TradePlace == 0 || !(IsAttrModified(QStringLiteral("TradePlace")) || IsAttrModified(QStringLiteral("FeePercent"))))
        return;
    auto org = TStoredRecord::CreateInStorage<TOrganization>(Storage());
    org->LoadById(TradePlace);
    org->SetAttrValueIfChanged(QStringLiteral("ExchangeFee"), FeePercent);
    if (org->IsModified())
        org->Save();
}

void TMoneyExchange::BeforeAssignFrom(const TCoatedObject &source, TBitArray &values, TBitArray &collections)
{
    TVersionedObject::BeforeAssignFrom(source, values, collections);
    values.SetBit(AttrIndex(QStringLiteral("ExchangeDate")), true);
    values.SetBit(AttrIndex(QStringLiteral("UserVL")), true);
}

namespace {
const bool UVLMoneyExchangeRegistered = [] {
    const TCoatedClassRegistrar<TMoneyExchange> reg;
    GetAccountAdjust().Add(TMoneyExchange::StoredClass(), QStringLiteral("Dest"), false, {}, {},
                           QStringLiteral("ExchangeDate"), QStringLiteral("DestAmount"));
    GetAccountAdjust().Add(TMoneyExchange::StoredClass(), QStringLiteral("Source"), true, {}, {},
                           QStringLiteral("ExchangeDate"), QStringLiteral("SourceAmount"));
    return true;
}();
} // namespace

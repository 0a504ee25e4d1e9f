/*
 * Keeps the two amounts and the fee of a transfer consistent while they are edited.
 * SetAttrValueByIndex refuses direct typing into the figure CalcField names; AttrEdited then
 * brings the fee's sum and percentages into line and calls Recalc for the computed figure. Recalc
 * writes that figure as if it were typed, so the fee rules run once more, and m_recalc keeps them
 * from starting another Recalc. Source and MoneyType also set each other, with a counter for each
 * direction to break the loop.
 */
#include "UVLMoneyTransferBase.h"

#include "UKStorageException.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLAccount.h"

namespace {
// One fee in three forms, so all three are locked together when the fee is the computed figure.
constexpr const char *FeeAttrs = "Fee;FeePercent;FeeDestPercent";
// Every attribute some CalcField computes: an edit of one of them moves the computed figure.
constexpr const char *UVLMoneyTransferBaseFigureAttrs = "Fee;FeePercent;FeeDestPercent;Amount;DestAmount";
} // namespace

bool IsAttr(const QString &name, const char *attr)
{
    return name.compare(QLatin1String(attr), Qt::CaseInsensitive) == 0;
}

void RaiseCalcFieldEdit()
{
    RaiseGUIError(KTr("Измненение вычислимого поля запрещено"));
}

void CheckSameAccountMoneyTypes(TId source, TId dest)
{
    // An account not chosen yet (0) passes; the money types are compared only when both sides are
    // known.
    if (source != 0 && dest != 0 && GetAccountMoneyType(source) != GetAccountMoneyType(dest))
        RaiseGUIError(KTr("Валюты счета-источника и счета-приемника должны совпадать"));
}

void RequireFiguresOfComputedFee(TStoredObject *object, double fee, const QStringList &figures)
{
    // Both figures left empty give a zero fee and pass here.
    if (SameFloat(fee, 0, 0.00001))
        return;
    for (const QString &name : figures)
        if (object->IsAttrNull(name))
            throw EFieldRequired(object->GetStoredClass()->GetTableName(), object, name);
}

void TMoneyTransferBase::InitAttrInfo(TAttrInfo *info)
{
    TVersionedObject::InitAttrInfo(info);
    if (AttrNameIn(info, QLatin1String(FeeAttrs)))
        info->NeverNull = true;
}

QString TMoneyTransferBase::CalcAttrs(TMoneyTransferCalcField calcField)
{
    switch (calcField) {
    case mtcfFee:
        return QLatin1String(FeeAttrs);
    case mtcfAmount:
        return QStringLiteral("Amount");
    case mtcfDestAmount:
        return QStringLiteral("DestAmount");
    }
    return QString();
}

void TMoneyTransferBase::SetMoneyType(TId value)
{
    const bool changed = value != m_moneyType;
    m_moneyType = value;
    // m_moneyFromSource is held while SetSource hands over its account's money type; clearing
    // Source then would undo the very choice that brought it. The value is already stored above,
    // so loading and restoring keep it without side effects.
    if (Loading() || Restoring() || !changed || m_moneyFromSource || m_source == 0)
        return;
    const TReentry clearing(m_clearingSource);
    SetDerivedAttrValue(QStringLiteral("Source"), TVariant::Null());
}

void TMoneyTransferBase::SetSource(TId value)
{
    m_source = value;
    // Emptying Source leaves MoneyType as it is.
    if (Loading() || Restoring() || m_clearingSource || value == 0)
        return;
    const TReentry fromSource(m_moneyFromSource);
    const TId moneyType = GetAccountMoneyType(value);
    SetDerivedAttrValue(QStringLiteral("MoneyType"), moneyType ? TVariant(moneyType) : TVariant::Null());
}

void TMoneyTransferBase::SetAttrValueByIndex(int index, const TVariant &value)
{
    // Recalc's own write gets through because m_recalc is set, and copied figures because they are
    // taken as they stand. The error is raised before the base call, so a refused value is not
    // stored.
    if (m_recalc == 0 && IsDirectEdit() && !TakesFiguresAsTheyStand() && AttrIndexIn(index, CalcAttrs(CalcField)))
        RaiseCalcFieldEdit();
    TVersionedObject::SetAttrValueByIndex(index, value);
}

// Source percentage: Amount 200 at 5 percent gives a fee of 10.
void TMoneyTransferBase::FeeFromPercent()
{
    // From the amount's currency: through its double a 15-digit fee loses a kopeck.
    SetDerivedAttrValue(QStringLiteral("Fee"), TVariant(ScaleCurrency(Amount, FeePercent, 100)));
}

// The percentage is of what arrives, not of Amount: 105 at 5 percent gives 105 * 5 / 105 = 5,
// which is 5 percent of the 100 received. DestPercentFromFee is the inverse, 5 / (105 - 5) * 100.
void TMoneyTransferBase::FeeFromDestPercent()
{
    SetDerivedAttrValue(QStringLiteral("Fee"), TVariant(ScaleCurrency(Amount, FeeDestPercent, FeeDestPercent + 100)));
}

void TMoneyTransferBase::PercentFromFee()
{
    SetDerivedAttrValue(QStringLiteral("FeePercent"), SafeDivide(Fee.ToDouble(), Amount.ToDouble()) * 100);
}

void TMoneyTransferBase::DestPercentFromFee()
{
    SetDerivedAttrValue(QStringLiteral("FeeDestPercent"),
                        SafeDivide(Fee.ToDouble(), Amount.ToDouble() - Fee.ToDouble()) * 100);
}

void TMoneyTransferBase::AttrEdited(int index)
{
    TVersionedObject::AttrEdited(index);
    if (TakesFiguresAsTheyStand())
        return;
    // DestAmount matches no branch below: it changes no form of the fee by itself and goes
    // straight to Recalc.
    const QString name = AttrsInfo().Values.At(index)->Name;
    const bool feeComputed = CalcField == mtcfFee;
    if (IsAttr(name, "Amount")) {
        // FeeType picks the form of the fee that holds when Amount changes; the other forms follow
        // it. With 5 percent of the source, DestAmount computed and 200 typed, Fee becomes 10,
        // FeeDestPercent 10 / 190 * 100, about 5.26, and Recalc sets DestAmount to 190.
        switch (FeeType) {
        case mtftSourcePercent:
            // A computed fee comes from the two amounts in Recalc, so the percentage must not
            // overwrite it here.
            if (!feeComputed)
                FeeFromPercent();
            DestPercentFromFee();
            break;
        case mtftFlat:
            PercentFromFee();
            DestPercentFromFee();
            break;
        case mtftDestPercent:
            if (!feeComputed)
                FeeFromDestPercent();
            PercentFromFee();
            break;
        }
    } else if (IsAttr(name, "Fee")) {
        PercentFromFee();
        DestPercentFromFee();
    } else if (IsAttr(name, "FeePercent")) {
        FeeFromPercent();
        DestPercentFromFee();
    } else if (IsAttr(name, "FeeDestPercent")) {
        FeeFromDestPercent();
        PercentFromFee();
    }
    // Comes last because Recalc reads the fee forms settled above.
    if (m_recalc == 0 && AttrIndexIn(index, QLatin1String(UVLMoneyTransferBaseFigureAttrs)))
        Recalc();
}

void TMoneyTransferBase::BeforeAssignFrom(const TCoatedObject &source, TBitArray &values, TBitArray &collections)
{
    TVersionedObject::BeforeAssignFrom(source, values, collections);
    // True for plans as well as transfers, since both derive from this class.
    // TakesFiguresAsTheyStand consults it when the assignment is not a full one.
    m_fromTransfer = dynamic_cast<const TMoneyTransferBase *>(&source) != nullptr;
}

void TMoneyTransferBase::Recalc()
{
    const TReentry recalc(m_recalc);
    // In the currency's integers: through doubles a figure at the range's end rounds past it.
    const auto set = [this](const char *name, TCurrency value) { SetAttrValue(QLatin1String(name), TVariant(value)); };
    // Set as typed values, so that the fee rules follow them.
    switch (CalcField) {
    // The fee may be negative: 100 sent and 103 received give -3.
    case mtcfFee:
        set("Fee", Amount - DestAmount);
        break;
    case mtcfAmount:
        // Works back from what arrives: 190 at 5 percent of the source is 190 / 0.95 = 200, while
        // 200 at 5 percent of the destination is 200 * 1.05 = 210.
        switch (FeeType) {
        case mtftSourcePercent:
            set("Amount", ScaleCurrency(DestAmount, 1, 1 - FeePercent / 100));
            break;
        case mtftFlat:
            set("Amount", DestAmount + Fee);
            break;
        case mtftDestPercent:
            set("Amount", ScaleCurrency(DestAmount, 1 + FeeDestPercent / 100));
            break;
        }
        break;
    case mtcfDestAmount:
        // The opposite direction: 200 at 5 percent of the source leaves 190, and 210 at 5 percent
        // of the destination leaves 210 / 1.05 = 200.
        switch (FeeType) {
        case mtftSourcePercent:
            set("DestAmount", ScaleCurrency(Amount, 1 - FeePercent / 100));
            break;
        case mtftFlat:
            set("DestAmount", Amount - Fee);
            break;
        case mtftDestPercent:
            set("DestAmount", ScaleCurrency(Amount, 1, 1 + FeeDestPercent / 100));
            break;
        }
        break;
    }
}

void TMoneyTransferBase::DoBeforeSave()
{
    // Applies to plans too, which do not override this method.
    CheckSameAccountMoneyTypes(m_source, Dest);
    TVersionedObject::DoBeforeSave();
}

#pragma once
// What transfers and their templates share: money taken from one account and
// credited to another of the same money type, with a fee given as a sum or a
// percentage. Exactly one of the figures (CalcField) follows the others as
// the user types and cannot be typed itself.

#include "UKVersionedObject.h"
#include "UVLType.h"

enum TMoneyTransferCalcField { mtcfFee, mtcfAmount, mtcfDestAmount };
enum TMoneyTransferFeeType { mtftSourcePercent, mtftFlat, mtftDestPercent };

class TMoneyTransferBase : public TVersionedObject
{
    K_STORED_RECORD(TMoneyTransferBase, TVersionedObject)
public:
    TCurrency Amount;
    TMoneyTransferCalcField CalcField = mtcfFee;
    TId Comm = 0;
    TId Dest = 0;
    TCurrency DestAmount;
    TCurrency Fee;
    TId FeeComm = 0;
    double FeeDestPercent = 0;
    double FeePercent = 0;
    TMoneyTransferFeeType FeeType = mtftSourcePercent;
    TId Organization = 0;

    TId MoneyType() const { return m_moneyType; }
    // A change clears Source, unless Source itself brought it.
    void SetMoneyType(TId value);
    TId Source() const { return m_source; }
    // Takes the account's money type.
    void SetSource(TId value);

    // The attributes computed under a CalcField value (";"-separated).
    static QString CalcAttrs(TMoneyTransferCalcField calcField);

    void SetAttrValueByIndex(int index, const TVariant &value) override;
    void AttrEdited(int index) override;
    void DoBeforeSave() override;
    void BeforeAssignFrom(const TCoatedObject &source, TBitArray &values, TBitArray &collections) override;

    static void Published(TPublisher<TMoneyTransferBase> &p)
    {
        p.Field<pt::TSumNonNeg>("Amount", &TMoneyTransferBase::Amount);
        p.Field("CalcField", &TMoneyTransferBase::CalcField);
        p.Field<pt::TCommodityId>("Comm", &TMoneyTransferBase::Comm);
        p.Field<pt::TAccountId>("Dest", &TMoneyTransferBase::Dest);
        p.Field<pt::TSumNonNeg>("DestAmount", &TMoneyTransferBase::DestAmount);
        p.Field<pt::TSum>("Fee", &TMoneyTransferBase::Fee);
        p.Field<pt::TCommodityId>("FeeComm", &TMoneyTransferBase::FeeComm);
        p.Field<pt::TPercent>("FeeDestPercent", &TMoneyTransferBase::FeeDestPercent);
        p.Field<pt::TPercent>("FeePercent", &TMoneyTransferBase::FeePercent);
        p.Field("FeeType", &TMoneyTransferBase::FeeType);
        p.Property<pt::TMoneyTypeId>("MoneyType", &TMoneyTransferBase::MoneyType, &TMoneyTransferBase::SetMoneyType);
        p.Field<pt::TOrganizationId>("Organization", &TMoneyTransferBase::Organization);
        p.Property<pt::TAccountId>("Source", &TMoneyTransferBase::Source, &TMoneyTransferBase::SetSource);
    }
    static void InitAttrInfo(TAttrInfo *info);

private:
    void FeeFromPercent();
    void FeeFromDestPercent();
    void PercentFromFee();
    void DestPercentFromFee();
    void Recalc();
    // Figures copied from another transfer or a plan stand as they are: neither refused as
    // computed nor computed again.
    bool TakesFiguresAsTheyStand() const { return IsFullAssignInProgress() || (AssignFromKind() != 0 && m_fromTransfer); }

    bool m_fromTransfer = false;
    TId m_moneyType = 0;
    TId m_source = 0;
    int m_moneyFromSource = 0;
    int m_clearingSource = 0;
    int m_recalc = 0; // the computed figure is being set
};

// Refuses a save whose accounts hold different money types.
void CheckSameAccountMoneyTypes(TId source, TId dest);
// A computed fee that only a figure left empty makes (the whole amount taken as the fee) is
// that figure missing: the first empty one of Figures is named before the fee's article is asked.
void RequireFiguresOfComputedFee(TStoredObject *object, double fee, const QStringList &figures);
// Raises the error a computed figure typed by the user gives.
[[noreturn]] void RaiseCalcFieldEdit();
bool IsAttr(const QString &name, const char *attr);


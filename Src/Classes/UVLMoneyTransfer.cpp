/*
 * Adds to the shared transfer logic the checks a dated transfer needs on save, and registers the
 * class. The base compares the accounts' money types first; then a computed fee is checked for the
 * figures behind it, and only after that does a nonzero fee require its article and organization.
 */
#include "UVLMoneyTransfer.h"

#include "UKAttrInfoTypes.h"
#include "UKCoatedObjectRegistry.h"
#include "UKStorageException.h"
#include "UKUtil.h"
#include "UVLAccountAdjust.h"
#include "UVLRefBookUtil.h"

void TMoneyTransfer::InitAttrInfo(TAttrInfo *info)
{
    TMoneyTransferBase::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Remarks")}, {512});
}

void TMoneyTransfer::DoBeforeSave()
{
    TMoneyTransferBase::DoBeforeSave();
    // Must come before the fee check below: Amount 100 with DestAmount empty computes a fee of
    // 100, and FeeComm would be demanded for it.
    if (CalcField == mtcfFee)
        RequireFiguresOfComputedFee(this, Fee.ToDouble(), {QStringLiteral("Amount"), QStringLiteral("DestAmount")});
    // Whoever takes the fee and what it is filed under.
    if (!SameFloat(Fee.ToDouble(), 0, 0.00001)) {
        if (FeeComm == 0)
            throw EFieldRequired(GetTableName(), this, QStringLiteral("FeeComm"));
        if (Organization == 0)
            throw EFieldRequired(GetTableName(), this, QStringLiteral("Organization"));
    }
}

void TMoneyTransfer::BeforeAssignFrom(const TCoatedObject &source, TBitArray &values, TBitArray &collections)
{
    TMoneyTransferBase::BeforeAssignFrom(source, values, collections);
    values.SetBit(AttrIndex(QStringLiteral("TransferDate")), true);
    values.SetBit(AttrIndex(QStringLiteral("UserVL")), true);
}

namespace {
const bool UVLMoneyTransferRegistered = [] {
    const TCoatedClassRegistrar<TMoneyTransfer> reg;
    RegisterReferenceType(TypeInfoOf<pt::TMoneyTransferId>(), TMoneyTransfer::StoredClass());
    // Dest counts DestAmount and Source counts Amount, so 100 sent with a fee of 2 is 100 at
    // Source but 98 at Dest.
    GetAccountAdjust().Add(TMoneyTransfer::StoredClass(), QStringLiteral("Dest"), false, {}, {},
                           QStringLiteral("TransferDate"), QStringLiteral("DestAmount"));
    GetAccountAdjust().Add(TMoneyTransfer::StoredClass(), QStringLiteral("Source"), true, {}, {},
                           QStringLiteral("TransferDate"), QStringLiteral("Amount"));
    return true;
}();
} // namespace

#pragma once
// Transfers between two accounts of one money type: Amount leaves Source,
// DestAmount reaches Dest, the difference being the fee.

#include "UKSysTypes.h"
#include "UVLMoneyTransferBase.h"

class TMoneyTransfer : public TMoneyTransferBase
{
    K_STORED_RECORD(TMoneyTransfer, TMoneyTransferBase)
public:
    QString Remarks;
    TDateTime TransferDate;
    TId UserVL = 0;

    void DoBeforeSave() override;
    void BeforeAssignFrom(const TCoatedObject &source, TBitArray &values, TBitArray &collections) override;

    static void Published(TPublisher<TMoneyTransfer> &p)
    {
        p.Field("Remarks", &TMoneyTransfer::Remarks);
        p.Field<pt::TDate>("TransferDate", &TMoneyTransfer::TransferDate);
        p.Field<pt::TUserVLId>("UserVL", &TMoneyTransfer::UserVL);
    }
    static void InitAttrInfo(TAttrInfo *info);
    static QString GetTableName() { return QStringLiteral("MoneyTransfer"); }
};

/*
 * Gives the transfer card its own object name and registers the form class under the Id IncomeCard
 * during static initialization.
 */
#include "UVLIncomeCard.h"

TfrmIncomeCard::TfrmIncomeCard(const TFormContext &context, QWidget *parent)
    : TfrmTransferCard(context, parent)
{
    setObjectName(QStringLiteral("frmIncomeCard"));
}

namespace {
const bool UVLIncomeCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("IncomeCard");
    info.FormClass = FormClassOf<TfrmIncomeCard>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLIncomeCard.cpp"

/*
 * Names the account group card and registers it under its id during static initialisation; the
 * card's behaviour comes from its base class.
 */
#include "UVLAccountGroupCard.h"

TfrmAccountGroupCard::TfrmAccountGroupCard(const TFormContext &context, QWidget *parent)
    : TfrmClassifiedGroupCard(context, parent)
{
    setObjectName(QStringLiteral("frmAccountGroupCard"));
}

namespace {
const bool UVLAccountGroupCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("AccountGroupCard");
    info.FormClass = FormClassOf<TfrmAccountGroupCard>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLAccountGroupCard.cpp"

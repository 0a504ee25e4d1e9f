/*
 * Registers the commodity group card under the id "CommGroupCard" during static initialisation;
 * the card's behaviour comes from its base class.
 */
#include "UVLCommGroupCard.h"

TfrmCommGroupCard::TfrmCommGroupCard(const TFormContext &context, QWidget *parent)
    : TfrmClassifiedGroupCard(context, parent)
{
    setObjectName(QStringLiteral("frmCommGroupCard"));
}

namespace {
const bool UVLCommGroupCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("CommGroupCard");
    info.FormClass = FormClassOf<TfrmCommGroupCard>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLCommGroupCard.cpp"

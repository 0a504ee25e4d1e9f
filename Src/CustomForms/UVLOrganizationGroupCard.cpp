#include "UVLOrganizationGroupCard.h"

TfrmOrganizationGroupCard::TfrmOrganizationGroupCard(const TFormContext &context, QWidget *parent)
    : TfrmClassifiedGroupCard(context, parent)
{
    setObjectName(QStringLiteral("frmOrganizationGroupCard"));
}

namespace {
const bool UVLOrganizationGroupCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("OrganizationGroupCard");
    info.FormClass = FormClassOf<TfrmOrganizationGroupCard>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLOrganizationGroupCard.cpp"

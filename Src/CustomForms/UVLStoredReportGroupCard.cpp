/*
 * Adds the stored report group card to the form registry under the id "StoredReportGroupCard"
 * during static initialisation; the constructor itself sets nothing beyond the object name.
 */
#include "UVLStoredReportGroupCard.h"

TfrmStoredReportGroupCard::TfrmStoredReportGroupCard(const TFormContext &context, QWidget *parent)
    : TfrmClassifiedGroupCard(context, parent)
{
    setObjectName(QStringLiteral("frmStoredReportGroupCard"));
}

namespace {
const bool UVLStoredReportGroupCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("StoredReportGroupCard");
    info.FormClass = FormClassOf<TfrmStoredReportGroupCard>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLStoredReportGroupCard.cpp"

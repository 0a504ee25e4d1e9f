/*
 * Builds one selection list with an entry for each kind of plan: incomes, expenses and transfers.
 * The entries are created unbound, get dsModule as their source on each module change and are
 * released from it in the destructor.
 */
#include "UVLInfoPlanSettingsFrame.h"

#include "UKObjectSelectList.h"

#include <QVBoxLayout>
#include <utility>

TfrInfoPlanSettings::TfrInfoPlanSettings(QWidget *owner)
    : TfrInfoWindowModuleSettings(owner)
{
    setObjectName(QStringLiteral("frInfoPlanSettings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pnlFilter = new QWidget(this);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    auto *filterLayout = new QVBoxLayout(pnlFilter);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    oslFIlter = new TObjectSelectList(pnlFilter);
    oslFIlter->setObjectName(QStringLiteral("oslFIlter"));
    const std::pair<const char *, const char *> lists[] = {{"IncomePlans", "IncomePlanMultiPickList"},
                                                           {"ExpensePlans", "ExpensePlanMultiPickList"},
                                                           {"MoneyTransferPlans", "MoneyTransferPlanMultiPickList"}};
    // The first name of a pair equals a field published by TInfoPlanModule, so renaming a field
    // there means renaming it here.
    for (const auto &[attr, pickList] : lists) {
        TObjectSelectListItem *item = oslFIlter->Items().Add();
        item->SetBlankSelectionMode(bsmNone);
        item->SetPickListRegInfoId(QLatin1String(pickList));
        item->SetName(QLatin1String(attr));
    }
    filterLayout->addWidget(oslFIlter);
    layout->addWidget(pnlFilter);
}

TfrInfoPlanSettings::~TfrInfoPlanSettings()
{
    // The list is a child widget and outlives this destructor body, so its entries must drop
    // dsModule now.
    for (int i = 0; i < oslFIlter->Items().Count(); ++i)
        oslFIlter->Items().Item(i)->SetDataSource(nullptr);
}

void TfrInfoPlanSettings::ModuleChanged()
{
    TfrInfoWindowModuleSettings::ModuleChanged();
    // The base class handles the new module first; the entries are bound after that.
    for (int i = 0; i < oslFIlter->Items().Count(); ++i)
        oslFIlter->Items().Item(i)->SetDataSource(dsModule);
}

#include "moc_UVLInfoPlanSettingsFrame.cpp"

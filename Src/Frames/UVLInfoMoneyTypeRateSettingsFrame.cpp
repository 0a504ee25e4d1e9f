/*
 * Builds the editor of one exchange rates module: the rate filter frame on top and a radio group
 * for text or chart below it. The radio group works on the module through dsModule and a field
 * name, while the filter is handed to its frame as a pointer whenever the module changes.
 */
#include "UVLInfoMoneyTypeRateSettingsFrame.h"

#include "UDBEditors.h"
#include "UKTranslate.h"
#include "UVLInfoMoneyTypeRateFrame.h"
#include "UVLMoneyTypeRateDynamicsReportFrame.h"

#include <QVBoxLayout>

TfrInfoMoneyTypeRateSettings::TfrInfoMoneyTypeRateSettings(QWidget *owner)
    : TfrInfoWindowModuleSettings(owner)
{
    setObjectName(QStringLiteral("frInfoMoneyTypeRateSettings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frFilter = new TfrMoneyTypeRateDynamicsReport(this);
    frFilter->setObjectName(QStringLiteral("frFilter"));
    layout->addWidget(frFilter, 1);
    pnlDisplayKind = new QWidget(this);
    pnlDisplayKind->setObjectName(QStringLiteral("pnlDisplayKind"));
    auto *displayLayout = new QVBoxLayout(pnlDisplayKind);
    displayLayout->setContentsMargins(0, 0, 0, 0);
    rgDisplayKind = new TDBEditorRadioGroup(pnlDisplayKind);
    rgDisplayKind->setObjectName(QStringLiteral("rgDisplayKind"));
    rgDisplayKind->setTitle(KTr(" Отображение "));
    // Values pair with captions by position and are the enum numbers as text: "0" for text, "2"
    // for the chart.
    rgDisplayKind->SetItems({KTr("Текст"), KTr("График")}, {QString::number(gtdkText), QString::number(gtdkGraph)});
    rgDisplayKind->SetDataSource(dsModule);
    rgDisplayKind->SetDataField(QStringLiteral("DisplayKind"));
    displayLayout->addWidget(rgDisplayKind);
    layout->addWidget(pnlDisplayKind);
}

TfrInfoMoneyTypeRateSettings::~TfrInfoMoneyTypeRateSettings()
{
    // The radio group is deleted later, by the QWidget destructor, so it lets go of dsModule here
    // first.
    rgDisplayKind->SetDataSource(nullptr);
}

void TfrInfoMoneyTypeRateSettings::ModuleChanged()
{
    TfrInfoWindowModuleSettings::ModuleChanged();
    // With no module, or one of another type, the filter frame keeps what it had.
    if (auto *module = dynamic_cast<TInfoMoneyTypeRateModule *>(Module()))
        frFilter->SetFilter(module->Filter.get());
}

#include "moc_UVLInfoMoneyTypeRateSettingsFrame.cpp"

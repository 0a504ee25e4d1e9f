/*
 * Builds the settings form shared by the income and expense report modules, and the totals
 * module's version of it. The base constructor puts a choice of display kinds on top; a derived
 * constructor then makes its filter frame and hands it to SetFilterFrame. That must happen before
 * ModuleChanged runs, as it binds the module's filter to that frame.
 */
#include "UVLInfoIncomeExpenseBalanceSettingsFrame.h"

#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKCoatedDataSet.h"
#include "UKTranslate.h"
#include "UVLIncomeExpenseBalanceReportFrame.h"
#include "UVLInfoIncomeExpenseReportFrame.h"

#include <QGridLayout>
#include <QVBoxLayout>

TfrInfoIncomeExpenseReportSettings::TfrInfoIncomeExpenseReportSettings(QWidget *owner,
                                                                       const QList<std::pair<QString, int>> &kinds)
    : TfrInfoWindowModuleSettings(owner)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pnlDisplayKind = new QWidget(this);
    pnlDisplayKind->setObjectName(QStringLiteral("pnlDisplayKind"));
    m_displayLayout = new QGridLayout(pnlDisplayKind);
    m_displayLayout->setContentsMargins(0, 0, 0, 0);
    edDisplayKind = new TDBEditorRadioGroup(pnlDisplayKind);
    edDisplayKind->setObjectName(QStringLiteral("edDisplayKind"));
    edDisplayKind->setTitle(KTr(" Отображение "));
    QStringList captions, values;
    for (const auto &[caption, kind] : kinds) {
        captions << caption;
        values << QString::number(kind);
    }
    edDisplayKind->SetItems(captions, values);
    edDisplayKind->SetDataSource(dsModule);
    edDisplayKind->SetDataField(QStringLiteral("DisplayKind"));
    // Two rows high in column 0, which leaves the cells beside it to derived forms through
    // DisplayLayout.
    m_displayLayout->addWidget(edDisplayKind, 0, 0, 2, 1);
    m_displayLayout->setColumnStretch(0, 1);
    layout->addWidget(pnlDisplayKind);
}

TfrInfoIncomeExpenseReportSettings::~TfrInfoIncomeExpenseReportSettings()
{
    // The radio group outlives this destructor as a child widget, so it is detached while dsModule
    // still exists.
    edDisplayKind->SetDataSource(nullptr);
}

void TfrInfoIncomeExpenseReportSettings::SetFilterFrame(TfrIncomeExpenseReport *frame)
{
    m_filterFrame = frame;
    layout()->addWidget(frame);
    // The cast holds because the constructor installs a QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->setStretchFactor(frame, 1);
}

void TfrInfoIncomeExpenseReportSettings::ModuleChanged()
{
    TfrInfoWindowModuleSettings::ModuleChanged();
    // Without a module of this family the filter frame keeps the filter it had.
    if (auto *module = dynamic_cast<TInfoIncomeExpenseReportModule *>(Module())) {
        m_filterFrame->SetFilter(module->Filter());
        // An empty money type is shown as the main one, which LoadData of the report frame falls
        // back on.
        m_filterFrame->edMoneyType->SetNullValue(KTr("Основная валюта"));
    }
}

TfrInfoIncomeExpenseBalanceSettings::TfrInfoIncomeExpenseBalanceSettings(QWidget *owner)
    : TfrInfoIncomeExpenseReportSettings(owner, {{KTr("Текст"), gtdkText}, {KTr("Гистограмма"), gtdkHistogram}})
{
    setObjectName(QStringLiteral("frInfoIncomeExpenseBalanceSettings"));
    frIncomeExpenseBalanceReport = new TfrIncomeExpenseBalanceReport(this);
    frIncomeExpenseBalanceReport->edMoneyType->SetNullValue(KTr("Основная валюта"));
    SetFilterFrame(frIncomeExpenseBalanceReport);
}

#include "moc_UVLInfoIncomeExpenseBalanceSettingsFrame.cpp"

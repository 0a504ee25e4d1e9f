/*
 * Registers two module kinds of the info window for tests and gives them frames that are simple to
 * check. Each kind's GUI object holds a factory for its display frame and one for the settings
 * frame, whose class both kinds share. Module A's frame counts its work in static tables and fails
 * on demand according to the module's amount. MakeTestInfoSettings builds a window layout from
 * such modules, and InfoWindowTestCells turns a page back into strings for comparison.
 */
#include "InfoWindowTestModules.h"

#include "GraphTestDescription.h"
#include "UKException.h"
#include "UVLMoneyItemListGrid.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// The lambda runs during static initialisation; the constant exists only to trigger it once per
// program.
const bool UVLInfoWindowTestModulesRegistered = [] {
    RegisterInfoModuleType<TTestInfoModuleA, TTestInfoModuleGUIA>();
    RegisterInfoModuleType<TTestInfoModuleB, TTestInfoModuleGUIB>();
    return true;
}();

} // namespace

TTestInfoModuleGUIA::TTestInfoModuleGUIA()
    : TTestInfoModuleGUI(QStringLiteral("Проба А"), QStringLiteral("Модуль для проверок с числом."))
{
    FrameClass = [](QWidget *owner) -> TfrInfoWindowModule * { return new TTestGraphTextFrame(owner); };
    SettingsFrameClass = [](QWidget *owner) -> TfrInfoWindowModuleSettings * {
        return new TTestInfoSettingsFrame(owner);
    };
}

TTestInfoModuleGUIB::TTestInfoModuleGUIB()
    : TTestInfoModuleGUI(QStringLiteral("бета-проба"), QStringLiteral("Модуль для проверок с текстом."))
{
    FrameClass = [](QWidget *owner) -> TfrInfoWindowModule * { return new TTestNoteFrame(owner); };
    SettingsFrameClass = [](QWidget *owner) -> TfrInfoWindowModuleSettings * {
        return new TTestInfoSettingsFrame(owner);
    };
}

QHash<QString, int> TTestGraphTextFrame::Loads, TTestGraphTextFrame::Fills, TTestGraphTextFrame::Made;
TChartTypes TTestGraphTextFrame::AllowedTypes = {ctHistogram, ctGraph, ctPie, ctHorHistogram};

// The counters outlive a single test in the same program, so a test that reads them needs this
// call first. The chart types must match the list in the definition above.
void TTestGraphTextFrame::Reset()
{
    Loads.clear();
    Fills.clear();
    Made.clear();
    AllowedTypes = {ctHistogram, ctGraph, ctPie, ctHorHistogram};
}

void TTestGraphTextFrame::LoadData()
{
    const auto *module = static_cast<TTestInfoModuleA *>(Module());
    // Counted before the check, so a failed load with Amount -1 still adds one.
    ++Loads[module->Name];
    if (module->Amount == -1)
        RaiseKernelError(QStringLiteral("нет данных"));
}

void TTestGraphTextFrame::ModuleChanged()
{
    ++Made[Module()->Name];
    TfrInfoWindowGraphTextModule::ModuleChanged();
}

IGraphDataDescriptionPtr TTestGraphTextFrame::GetGraphDataDescription()
{
    auto description = TTestGraphDescription::Simple({1, 2, 3});
    description->Types_ = AllowedTypes;
    return description;
}

void TTestGraphTextFrame::FillTextItems(TMoneyItemListData *items)
{
    const auto *module = static_cast<TTestInfoModuleA *>(Module());
    // With Amount -2 the fill is counted and then raises before Clear, so the items are left
    // untouched. Otherwise Clear keeps repeated fills at a single line.
    ++Fills[module->Name];
    if (module->Amount == -2)
        RaiseKernelError(QStringLiteral("строки не собраны"));
    items->Clear();
    TMoneyItemData *item = items->Add();
    item->SetText(QStringLiteral("Строка модуля ") + module->Name);
    item->SetAmount(module->Amount);
}

QStringList TTestGraphTextFrame::GetNotificationIds()
{
    // OtherTable is left out of the refresh list below, so the two lists differ by one id.
    return {QStringLiteral("TestTable"), QStringLiteral("OtherTable")};
}

QStringList TTestGraphTextFrame::GetRefreshNotificationIds()
{
    return {QStringLiteral("TestTable")};
}

TTestNoteFrame::TTestNoteFrame(QWidget *owner)
    : TfrInfoWindowModule(owner)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(this));
}

void TTestNoteFrame::ModuleChanged()
{
    // Finds the label by type alone, so the constructor must keep making exactly one.
    findChild<QLabel *>()->setText(static_cast<TTestInfoModuleB *>(Module())->Note);
}

TTestInfoSettingsFrame::TTestInfoSettingsFrame(QWidget *owner)
    : TfrInfoWindowModuleSettings(owner)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(this));
}

void TTestInfoSettingsFrame::ModuleChanged()
{
    TfrInfoWindowModuleSettings::ModuleChanged();
    findChild<QLabel *>()->setText(QStringLiteral("Настройки модуля ") + Module()->Name);
}

std::unique_ptr<TInfoWindowSettings> MakeTestInfoSettings(const QList<std::pair<QString, QString>> &modules,
                                                          const QList<QStringList> &pages)
{
    auto settings = std::make_unique<TInfoWindowSettings>();
    for (const auto &[type, name] : modules) {
        TInfoWindowModuleSettings *item = settings->Modules->Add();
        item->SetAttrValue(QStringLiteral("ModuleType"), type);
        item->GetModule()->SetAttrValue(QStringLiteral("Name"), name);
    }
    // The modules exist by now, so pages can look them up by name. A list {"A", "", "B"} puts A in
    // cell 0 and B in cell 2 and places nothing in cell 1.
    for (int p = 0; p < pages.size(); ++p) {
        TInfoWindowCellsPage *page = settings->Pages->Add();
        page->SetAttrValue(QStringLiteral("PageName"), QStringLiteral("Вкладка %1").arg(p + 1));
        for (int cell = 0; cell < pages[p].size(); ++cell)
            if (!pages[p][cell].isEmpty())
                page->Cells->PlaceModule(settings->Modules->FindModule(pages[p][cell]), cell);
    }
    return settings;
}

QStringList InfoWindowTestCells(const TInfoWindowCellsPage *page)
{
    QStringList cells;
    // For that page this gives "0=A" and "2=B".
    for (int i = 0; i < page->Cells->LoadedCount(); ++i)
        cells << QStringLiteral("%1=%2").arg(page->Cells->Item(i)->CellIndex).arg(page->Cells->Item(i)->ModuleName);
    return cells;
}

#include "moc_InfoWindowTestModules.cpp"

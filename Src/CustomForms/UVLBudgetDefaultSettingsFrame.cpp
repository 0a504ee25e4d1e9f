/*
 * Edits the income and expense colour bands of the budget settings node in two grids, one per tab.
 * Each time a node is assigned, SetupSide detaches a grid, points its dataset at the node's
 * collection and then rebuilds the columns; without a node the grid stays empty. Colours are
 * edited in place by a delegate that works through the grid's data source and not through the item
 * model.
 */
#include "UVLBudgetDefaultSettingsFrame.h"

#include "UDBEditors.h"
#include "UKGridFrame.h"
#include "UKRegistryItemDM.h"
#include "UKRegistryTypes.h"
#include "UKTranslate.h"
#include "UVLBudgetDefaultSettings.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Both sides share one column layout.
const QString UVLBudgetDefaultSettingsFrameLayout = QStringLiteral("{39384637-AA2A-4A7E-A492-0F2FFDCC0BD8}");

// The colour cells: a swatch, and a colour editor in place.
class UVLBudgetDefaultSettingsColorDelegate : public TColorSwatchDelegate
{
public:
    UVLBudgetDefaultSettingsColorDelegate(QObject *parent, TDataSource *source)
        : TColorSwatchDelegate(parent, QMargins(1, 1, 1, 1), Qt::black)
        , m_source(source)
    {
    }
    // The editor is bound to the Color field of the data source, so it edits the source's current
    // record; the index passed by the view is not consulted.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *editor = new TDBEditorColor(parent);
        editor->setObjectName(QStringLiteral("BudgetColor"));
        editor->setFrame(false);
        editor->SetDataSource(m_source);
        editor->SetDataField(QStringLiteral("Color"));
        return editor;
    }
    // Both transfers are deliberately empty: the bound editor loads and stores the value itself,
    // and the default versions would copy it through the model as well.
    void setEditorData(QWidget *, const QModelIndex &) const override {}
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}

private:
    TDataSource *m_source;
};

} // namespace

TfrBudgetDefaultSettings::TfrBudgetDefaultSettings(QWidget *parent)
    : TfrDefaultSettingsNode(parent)
{
    setObjectName(QStringLiteral("frBudgetDefaultSettings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pcBudget = new QTabWidget(this);
    pcBudget->setObjectName(QStringLiteral("pcBudget"));
    layout->addWidget(pcBudget);
    frIncomeColors = new TfrGrid(pcBudget);
    frIncomeColors->setObjectName(QStringLiteral("frIncomeColors"));
    frExpenseColors = new TfrGrid(pcBudget);
    frExpenseColors->setObjectName(QStringLiteral("frExpenseColors"));
    pcBudget->addTab(frIncomeColors, KTr("Доходы"));
    pcBudget->addTab(frExpenseColors, KTr("Расходы"));
    m_incomeData = new TCoatedColDataSet(this);
    m_expenseData = new TCoatedColDataSet(this);
}

// The grids let go of their data sources before the datasets close under them.
TfrBudgetDefaultSettings::~TfrBudgetDefaultSettings()
{
    for (TfrGrid *grid : {frIncomeColors, frExpenseColors})
        grid->ugGrid->SetDataSource(nullptr);
    m_incomeData->Close();
    m_expenseData->Close();
}

const TClass *TfrBudgetDefaultSettings::NodeClass() const
{
    return TBudgetDefaultSettings::StaticClass();
}

QString TfrBudgetDefaultSettings::NodeName() const
{
    return TBudgetDefaultSettings::GetNodeName();
}

void TfrBudgetDefaultSettings::NodeAssigned()
{
    auto *node = static_cast<TBudgetDefaultSettings *>(Node());
    // With no node both sides get a null collection, which SetupSide takes as a request to empty
    // the grid.
    SetupSide(frIncomeColors, m_incomeData, node ? node->IncomeColors.get() : nullptr);
    SetupSide(frExpenseColors, m_expenseData, node ? node->ExpenseColors.get() : nullptr);
}

// Can be run again for every new node, so it first undoes the previous setup: the grid is detached
// before the dataset closes and changes its collection. Null bands stop right after that.
void TfrBudgetDefaultSettings::SetupSide(TfrGrid *grid, TCoatedColDataSet *data, TBudgetProgressColors *bands)
{
    grid->ugGrid->SetDataSource(nullptr);
    data->Close();
    if (!bands)
        return;
    data->SetCollection(bands);
    data->Open();
    const QString money = dmRegistryTypes()->rfMoney->GetDisplayFormat();
    // The formats are set on the fields of the dataset just opened, before the grid is attached
    // and shows them.
    for (const char *name : {"LowBorder", "HighBorder"})
        data->FieldByName(QLatin1String(name))->DisplayFormat = money;
    grid->dsGrid->SetDataSet(data);
    grid->ugGrid->SetDataSource(grid->dsGrid);
    grid->ugGrid->SetColumnFields({QStringLiteral("LowBorder"), QStringLiteral("HighBorder"), QStringLiteral("Color")});
    const struct
    {
        const char *Field, *Caption;
        int Width;
    } columns[] = {{"LowBorder", "От, %", 30}, {"HighBorder", "До, %", 30}, {"Color", "Цвет", 40}};
    // A column the grid does not have is skipped.
    for (const auto &c : columns)
        if (TGridColumn *column = FindGridColumn(grid->ugGrid, QLatin1String(c.Field))) {
            column->SetTitleCaption(KTr(c.Caption));
            column->SetWidth(c.Width);
        }
    grid->Setup(nullptr, UVLBudgetDefaultSettingsFrameLayout, nullptr, nullptr, QString());
    // The columns share the grid's width.
    grid->ugGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // A Qt view does not take ownership of a column delegate, so the grid is made its parent and
    // deletes it.
    if (TGridColumn *color = FindGridColumn(grid->ugGrid, QStringLiteral("Color")))
        grid->ugGrid->setItemDelegateForColumn(color->Section(),
                                               new UVLBudgetDefaultSettingsColorDelegate(grid->ugGrid, grid->dsGrid));
}

namespace {
// The comma expression discards the result of the registration and yields true, so the call runs
// during static initialization.
const bool UVLBudgetDefaultSettingsFrameRegistered =
    (GetDefaultSettingsNodeFrameRegistry().RegisterFrameClass<TfrBudgetDefaultSettings>(), true);
} // namespace

#include "moc_UVLBudgetDefaultSettingsFrame.cpp"

/*
 * Lets the user edit one report filter through two kinds of binding. The lookup, the check boxes
 * and the object lists work on fields of codFilter through dsFilter, while the date range gets its
 * own object from the filter and the commodity tree is carried over by hand in LoadTreeSelection
 * and UpdateFilterFromTree. The constructor builds the editors with no filter behind them;
 * SetFilter then supplies it and opens the dataset. Both tree methods read m_filter unchecked, so
 * neither may run before SetFilter.
 */
#include "UVLIncomeExpenseReportFrame.h"

#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKClassifier.h"
#include "UKCoatedDataSet.h"
#include "UKDateRangeFilter.h"
#include "UKDelayedCursor.h"
#include "UKKernelImages.h"
#include "UKObjectSelectList.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLDM.h"
#include "UVLIncomeExpenseReportData.h"
#include "UVLItemSelectTree.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

TfrIncomeExpenseReport::TfrIncomeExpenseReport(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("frIncomeExpenseReport"));
    // Made before the editors because they are bound to dsFilter as they are created. The dataset
    // stays without an object until SetFilter.
    codFilter = new TCoatedObjDataSet(this);
    codFilter->setObjectName(QStringLiteral("codFilter"));
    dsFilter = new TDataSource(this);
    dsFilter->setObjectName(QStringLiteral("dsFilter"));
    dsFilter->SetDataSet(codFilter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    pnlHeader = new QWidget(this);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    m_headerLayout = new QGridLayout(pnlHeader);
    m_headerLayout->setContentsMargins(4, 4, 4, 4);
    lblMoneyType = new QLabel(KTr("Отображать в:"), pnlHeader);
    lblMoneyType->setObjectName(QStringLiteral("lblMoneyType"));
    edMoneyType = new TDBEditorLookup(pnlHeader);
    edMoneyType->setObjectName(QStringLiteral("edMoneyType"));
    edMoneyType->SetDataSource(dsFilter);
    edMoneyType->SetDataField(QStringLiteral("MoneyType"));
    lblMoneyType->setBuddy(edMoneyType);
    m_headerLayout->addWidget(lblMoneyType, 0, 0);
    m_headerLayout->addWidget(edMoneyType, 0, 1);
    m_headerLayout->setColumnStretch(1, 1);
    gbPeriod = new QGroupBox(KTr(" Период "), pnlHeader);
    gbPeriod->setObjectName(QStringLiteral("gbPeriod"));
    auto *periodLayout = new QVBoxLayout(gbPeriod);
    periodLayout->setContentsMargins(4, 2, 4, 4);
    frDateRange = new TfrDateRangeFilter(gbPeriod);
    frDateRange->setObjectName(QStringLiteral("frDateRange"));
    periodLayout->addWidget(frDateRange);
    // A column span of -1 reaches to the last column, so the box also covers columns that a
    // derived frame adds through HeaderLayout.
    m_headerLayout->addWidget(gbPeriod, 1, 0, 1, -1);
    layout->addWidget(pnlHeader);

    pcFilter = new QTabWidget(this);
    pcFilter->setObjectName(QStringLiteral("pcFilter"));
    pcFilter->setTabPosition(QTabWidget::East);
    pcFilter->setStyleSheet(QStringLiteral("QTabBar::tab { width: 24px; }"));
    layout->addWidget(pcFilter, 1);

    tsFilter = new QWidget(pcFilter);
    tsFilter->setObjectName(QStringLiteral("tsFilter"));
    auto *filterLayout = new QVBoxLayout(tsFilter);
    filterLayout->setContentsMargins(2, 2, 2, 2);
    splFilter = new QSplitter(Qt::Horizontal, tsFilter);
    splFilter->setObjectName(QStringLiteral("splFilter"));
    splFilter->setChildrenCollapsible(false);
    frCommGroups = new TfrItemSelectTree(splFilter);
    frCommGroups->setObjectName(QStringLiteral("frCommGroups"));
    frCommGroups->setMinimumWidth(200);
    oslFilters = new TObjectSelectList(splFilter);
    oslFilters->setObjectName(QStringLiteral("oslFilters"));
    splFilter->addWidget(frCommGroups);
    splFilter->addWidget(oslFilters);
    // Stretch 0 against 1: when the frame widens, the object list takes the extra room and the
    // tree keeps its width.
    splFilter->setStretchFactor(0, 0);
    splFilter->setStretchFactor(1, 1);
    filterLayout->addWidget(splFilter);
    struct TSelectEntry
    {
        const char *Name, *PickList;
        QString Caption;
        TBlankSelectionMode Blank;
    };
    // Comms alone has a caption and bsmNone. It lists commodities in addition to the tree's
    // groups, so leaving it blank must not mean all of them, as it does for the other three.
    const TSelectEntry entries[] = {
        {"Accounts", "AccountMultiPickList", QString(), bsmAll},
        {"Comms", "CommodityMultiPickList", KTr("Доп. статьи"), bsmNone},
        {"Organizations", "OrganizationMultiPickList", QString(), bsmAll},
        {"UsersVL", "UserVLMultiPickList", QString(), bsmAll},
    };
    for (const TSelectEntry &e : entries) {
        TObjectSelectListItem *item = oslFilters->Items().Add();
        item->SetCaption(e.Caption);
        item->SetBlankSelectionMode(e.Blank);
        item->SetPickListRegInfoId(QLatin1String(e.PickList));
        item->SetName(QLatin1String(e.Name));
    }

    tsData = new QWidget(pcFilter);
    tsData->setObjectName(QStringLiteral("tsData"));
    auto *dataLayout = new QVBoxLayout(tsData);
    // Boxes land on the page in the order of the calls below. The field argument has to match an
    // attribute name of the filter, since the binding is by text and a misspelling still compiles.
    auto check = [&](const char *name, const QString &text, const char *field) {
        auto *box = new TDBEditorCheckBox(tsData);
        box->setObjectName(QLatin1String(name));
        box->setText(text);
        box->SetDataSource(dsFilter);
        box->SetDataField(QLatin1String(field));
        dataLayout->addWidget(box);
        return box;
    };
    cbIncludeTransferFee = check("cbIncludeTransferFee", KTr("Комиссия переводов"), "IncludeTransferFee");
    cbIncludeExchangeFee = check("cbIncludeExchangeFee", KTr("Комиссия обменов валюты"), "IncludeExchangeFee");
    cbIncludeIncome = check("cbIncludeIncome", KTr("Доходы"), "IncludeIncome");
    cbIncludeExpenses = check("cbIncludeExpenses", KTr("Расходы"), "IncludeExpenses");
    cbIncludeTransfers = check("cbIncludeTransfers", KTr("Переводы"), "IncludeTransfers");
    cbIncludeExchanges = check("cbIncludeExchanges", KTr("Обмены валюты"), "IncludeExchanges");
    cbIncludeCreditPrincipal =
        check("cbIncludeCreditPrincipal", KTr("Основной долг кредитов и займов"), "IncludeCreditPrincipal");
    cbIncludeCreditInterest =
        check("cbIncludeCreditInterest", KTr("Обслуживание кредитов и займов"), "IncludeCreditInterest");
    dataLayout->addStretch(1);

    // The pages are told apart by their pictures only.
    const TdmKernelImages &images = GetKernelImages();
    pcFilter->addTab(tsFilter, ImageListIcon(images.siFolder), QString());
    pcFilter->addTab(tsData, ImageListIcon(images.siChecked), QString());
}

// Qt deletes child objects in the order they were added, so codFilter and dsFilter would go before
// the editors that point to them. The bindings are therefore cut here, while both sides still
// exist.
TfrIncomeExpenseReport::~TfrIncomeExpenseReport()
{
    frDateRange->SetDateRange(nullptr);
    edMoneyType->SetDataSource(nullptr);
    // The search is recursive, which it has to be: the boxes are children of tsData, not of the
    // frame.
    for (TDBEditorCheckBox *box : findChildren<TDBEditorCheckBox *>())
        box->SetDataSource(nullptr);
    for (int i = 0; i < oslFilters->Items().Count(); ++i)
        oslFilters->Items().Item(i)->SetDataSource(nullptr);
    dsFilter->SetDataSet(nullptr);
}

// The filter must not be null and has to stay alive while the frame is bound to it, as only the
// pointer is kept.
void TfrIncomeExpenseReport::SetFilter(TIncomeExpenseReportFilter *filter)
{
    const ICursorHolderPtr cursor = GetDelayedCursor();
    m_filter = filter;
    // Without a data module the lookup gets no list of money types, but the rest of the frame is
    // still bound.
    if (TDM *dm = DM()) {
        edMoneyType->LookupParams().SetDataSource(dm->dsMoneyTypes);
        edMoneyType->LookupParams().SetKeyField(QStringLiteral("Id"));
        edMoneyType->LookupParams().SetLookupField(QStringLiteral("Name"));
    }
    edMoneyType->SetNullValue(KTr("Исходная валюта"));
    frCommGroups->LoadTree(filter->GetCommGroupClassifier(), false, true,
                           {ImageListIcon(GetKernelImages().siFolder)});
    // The handler may capture the frame because the tree is its descendant and dies with it.
    frCommGroups->OnChange = [this](TfrItemSelectTree *) { UpdateFilterFromTree(); };
    LoadTreeSelection();
    // Reading the selection straight back makes the filter agree with what the tree really shows.
    // It happens before codFilter opens, so the dataset starts from the settled values.
    UpdateFilterFromTree();
    frDateRange->SetDateRange(filter->DateRange.get());
    // The object goes in before Open, and the object lists are attached last, to a dataset that is
    // already open.
    codFilter->SetObject(filter);
    codFilter->Open();
    for (int i = 0; i < oslFilters->Items().Count(); ++i)
        oslFilters->Items().Item(i)->SetDataSource(dsFilter);
}

void TfrIncomeExpenseReport::LoadTreeSelection()
{
    // The filter stores the unclassified commodities as a flag, the tree as id 0. Groups 5 and 8
    // with the flag set become the selection 5, 8, 0.
    TIdArray ids = TextToIds(m_filter->CommGroups);
    if (m_filter->ShowUnclassifiedComms)
        ids << 0;
    frCommGroups->SetSelection(ids, 0);
}

void TfrIncomeExpenseReport::UpdateFilterFromTree()
{
    TIdArray ids;
    frCommGroups->GetSelectedIdList(ids);
    // The reverse of LoadTreeSelection: a selection of 0, 5, 8 sets the flag and leaves 5 and 8
    // for the text. The flag must be read before the 0 is removed, and the 0 must not get into
    // CommGroups.
    const bool unclassified = ids.contains(0);
    ids.removeAll(0);
    const QString groups = IdsToText(ids);
    // Only a change: showing a filter is no edit of it.
    if (m_filter->ShowUnclassifiedComms != unclassified)
        m_filter->SetAttrValue(QStringLiteral("ShowUnclassifiedComms"), unclassified);
    // A null CommGroups can compare equal to the text of an empty selection, so the null is tested
    // separately and replaced by a written value.
    if (m_filter->CommGroups != groups || m_filter->IsAttrNull(QStringLiteral("CommGroups")))
        m_filter->SetAttrValue(QStringLiteral("CommGroups"), groups);
}

#include "moc_UVLIncomeExpenseReportFrame.cpp"

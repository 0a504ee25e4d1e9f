/*
 * Shows one side of a budget as a tree of lines, lets the user add, edit and delete them, and
 * shows the sum of commodities no line covers in a strip below. Load builds the lines over a fact
 * and a constraint calculator and binds them to the grid through a dataset; until then there are
 * no lines, and the methods that need them return early. Windows opened from a line are registered
 * with Adopt, and the dialogs among them call Refresh back. Refresh recalculates first, then
 * rebuilds the lines, and finally closes the windows whose line has gone. The wrapper at the top
 * stands between the add dialog and the line, and settles clashes with items placed elsewhere
 * before the line gets its new ones.
 */
#include "UVLBudgetLinesFrame.h"

#include "UKApplication.h"
#include "UKDefaultSettingsManager.h"
#include "UKFormManager.h"
#include "UKGUIUtils.h"
#include "UKGenericMDIDlg.h"
#include "UKKernelImages.h"
#include "UKRegistryBinding.h"
#include "UKRegistryTypes.h"
#include "UKStoredImage.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLBudgetCalculator.h"
#include "UVLBudgetConsolidatedReportDlg.h"
#include "UVLBudgetLineReport.h"
#include "UVLBudgetNodeChildAddCard.h"
#include "UVLBudgetNodeChildEditCard.h"
#include "UVLBudgetNodeItemsAddDlg.h"
#include "UVLBudgetRegistry.h"
#include "UVLCardUtils.h"
#include "UVLRefBookRegistry.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Kept apart because the reactions differ: a settings change only recolours the bars, a change of
// commodities or groups refreshes the whole tree.
const QStringList UVLBudgetLinesFrameSettingsIds = {QStringLiteral("DefaultSettings"),
                                                    QStringLiteral("DefaultSettingsItem")};
const QStringList UVLBudgetLinesFrameReferenceIds = {QStringLiteral("Commodity"), QStringLiteral("CommGroup")};

QIcon UVLBudgetLinesFrameIcon(const QString &name)
{
    return ImageListIcon(GetKernelImages().Find(name));
}

// The kind becomes the first character and the id follows in decimal, so a group 42 and a
// commodity 42 get different keys. AddChildComms takes keys apart again with at(0) and mid(1); a
// change of this layout has to be made there too.
QString UVLBudgetLinesFrameKey(TBudgetNodeItemType kind, TId id)
{
    return QChar(ushort(kind)) + QString::number(id);
}

// The reports over the commodities with facts that no line covers.
class UVLBudgetLinesFrameUnplannedGetter : public IBudgetLineReportParamsGetter
{
public:
    explicit UVLBudgetLinesFrameUnplannedGetter(TfrBudgetLines *frame)
        : m_frame(frame)
    {
    }
    void GetParams(TBudgetLineReportParams &params) override
    {
        // The lines are fetched from the frame at each call and not kept, because the getter is
        // created before the first Load and each Load replaces them.
        KernelAssert(m_frame->Lines(), QStringLiteral("The budget lines frame is not loaded"));
        TBudgetUnplannedParamsGetter(m_frame->Lines()).GetParams(params);
    }

private:
    TfrBudgetLines *m_frame;
};

} // namespace

// ---------------------------------------------------------------------------
// Conflicts of placed commodities

void TBudgetLineAddChildCommsWrapper::AddChildComms(const TIdArray &commGroupIds, const TIdArray &commIds)
{
    // Works in four steps: collect what the selection covers, work out which item covers each
    // element on this side, ask about the overlaps, then clear old items and hand the remaining
    // ids to the target.
    TBudgetPartData *part = m_lines->PartData();
    TBudget *budget = part->Budget;
    const TBudgetCommIndex &index = part->CommIndex();
    // S: the selection and everything below its groups.
    QSet<QString> selection;
    // Adds the group, its subgroups and their commodities. The recursion relies on the groups
    // forming a tree without cycles.
    std::function<void(TId)> coverGroup = [&](TId id) {
        selection.insert(UVLBudgetLinesFrameKey(bnitCommGroup, id));
        for (TId g : index.ChildGroups(id))
            coverGroup(g);
        for (TId c : index.ChildComms(id))
            selection.insert(UVLBudgetLinesFrameKey(bnitComm, c));
    };
    // A group id without a reference adds nothing to the selection; 0 and -12345 are let through
    // without that lookup.
    for (TId id : commGroupIds)
        if (part->FindReference(false, id) || id == 0 || id == -12345)
            coverGroup(id);
    for (TId id : commIds)
        if (part->FindReference(true, id))
            selection.insert(UVLBudgetLinesFrameKey(bnitComm, id));

    // Budget items hold both sides, so the other side is filtered out here. Deleted items stay in
    // the list on purpose: they are sorted out separately below.
    QList<TBudgetNodeItem *> items;
    for (int i = 0; i < budget->Items->Count(); ++i) {
        auto *item = static_cast<TBudgetNodeItem *>(budget->Items->GetItem(i));
        if (item->IsIncome == part->IsIncome)
            items << item;
    }
    // P: what each placed item covers, down to the descendants placed on their own.
    QHash<QString, TBudgetNodeItem *> placement;
    // Gives the owner everything below the group, but stops at a descendant with an item of its
    // own, whose subtree belongs to that item. Example: group 1 is placed in A, its subgroup 2 in
    // B, and commodity 5 lies in group 2. The walk from 1 skips 2, so 5 is recorded for the item
    // in B, whatever the order of the items.
    std::function<void(TId, TBudgetNodeItem *)> coverPlaced = [&](TId id, TBudgetNodeItem *owner) {
        for (TId g : index.ChildGroups(id)) {
            TBudgetNodeItem *own = part->FindNodeItem(bnitCommGroup, g);
            if (own && own != owner)
                continue;
            placement.insert(UVLBudgetLinesFrameKey(bnitCommGroup, g), owner);
            coverPlaced(g, owner);
        }
        for (TId c : index.ChildComms(id)) {
            TBudgetNodeItem *own = part->FindNodeItem(bnitComm, c);
            if (own && own != owner)
                continue;
            placement.insert(UVLBudgetLinesFrameKey(bnitComm, c), owner);
        }
    };
    // Only live items cover anything. Each records its own element, and a group also its
    // descendants.
    for (TBudgetNodeItem *item : std::as_const(items))
        if (!item->Deleted) {
            placement.insert(UVLBudgetLinesFrameKey(item->ItemType, item->Item), item);
            if (item->ItemType == bnitCommGroup)
                coverPlaced(item->Item, item);
        }
    // C and M.
    QList<QPair<QString, TBudgetNodeItem *>> conflicts, stale;
    // First direction: an item whose element lies within the selection. A live one is a conflict
    // to ask about, a deleted one is only a leftover to clear away.
    for (TBudgetNodeItem *item : std::as_const(items)) {
        const QString key = UVLBudgetLinesFrameKey(item->ItemType, item->Item);
        if (selection.contains(key))
            (item->Deleted ? stale : conflicts) << qMakePair(key, item);
    }
    // Second direction: a selected element that lies under a group placed elsewhere. If group 1 is
    // placed and the user picks its commodity 7, the owner found is the item of group 1, so 7 is
    // listed with that item. An element that is its own owner is skipped, as the loop above deals
    // with placed elements of the selection.
    auto checkSelected = [&](TBudgetNodeItemType kind, const TIdArray &ids) {
        for (TId id : ids) {
            const QString key = UVLBudgetLinesFrameKey(kind, id);
            TBudgetNodeItem *owner = placement.value(key);
            if (owner && !(owner->ItemType == kind && owner->Item == id))
                conflicts << qMakePair(key, owner);
        }
    };
    checkSelected(bnitCommGroup, commGroupIds);
    checkSelected(bnitComm, commIds);

    // Copies, because the answer below may take ids out of them.
    TIdArray groups = commGroupIds, comms = commIds;
    if (!conflicts.isEmpty()) {
        QString list;
        // Names at most five conflicts: seven of them give five rows and a row of dots. An item
        // without a parent node is shown under "Все".
        for (int i = 0; i < conflicts.size() && i < 5; ++i) {
            const auto &[key, item] = conflicts.at(i);
            const TBudgetNode *node = item->GetParentNode();
            const bool isComm = key.at(0).unicode() == ushort(bnitComm);
            list += Format(QStringLiteral("%s - %s"), {node ? node->Name : KTr("Все"), part->ItemName(isComm, key.mid(1).toLongLong())})
                    + QStringLiteral("\r\n");
        }
        if (conflicts.size() > 5)
            list += QStringLiteral("...\r\n");
        const int answer = AskYesNoCancel(
            Format(KTr("Некоторые из выбранных статей доходов/расходов уже использованы в других бюджетных "
                       "группах:\r\n%sВы хотите исключить их из указанных групп?"),
                   {list}));
        // Cancelling leaves here, before anything in the budget has changed.
        if (answer == 0)
            Abort();
        for (const auto &[key, item] : std::as_const(conflicts)) {
            const TBudgetNodeItemType kind = TBudgetNodeItemType(key.at(0).unicode());
            const TId id = key.mid(1).toLongLong();
            // Answer 1 keeps the placed items and takes the clashing ids out of the new selection.
            // This touches only ids picked directly: if group 3 was picked and its commodity 9 is
            // placed elsewhere, group 3 is still added and 9 keeps its own item. Any other answer
            // deletes the element's own item; an element that was only covered by a higher group
            // has none, so nothing is deleted for it.
            if (answer == 1) {
                (kind == bnitComm ? comms : groups).removeAll(id);
            } else if (TBudgetNodeItem *own = part->FindNodeItem(kind, id))
                budget->Items->Delete(own->Index());
        }
    }
    // Leftovers of deleted items go without a question, whichever answer let the code get this
    // far.
    for (const auto &[key, item] : std::as_const(stale))
        if (TBudgetNodeItem *own = part->FindNodeItem(TBudgetNodeItemType(key.at(0).unicode()), key.mid(1).toLongLong()))
            budget->Items->Delete(own->Index());
    // Comes last, so that the target adds its items to a budget already cleared of the old ones.
    m_target->AddChildComms(groups, comms);
}

// ---------------------------------------------------------------------------

TfrBudgetLines::TfrBudgetLines(QWidget *parent)
    : QWidget(parent)
    , m_unplanned(std::make_unique<TUnplannedComms>())
{
    // Builds the controls, datasets and connections without a budget; Load supplies that later and
    // may do so repeatedly.
    setObjectName(QStringLiteral("frBudgetLines"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    tbLines = new QToolBar(this);
    tbLines->setObjectName(QStringLiteral("tbLines"));
    tbLines->setIconSize(QSize(16, 16));
    layout->addWidget(tbLines);

    auto makeAction = [this](const char *name, const QString &hint, const QIcon &icon, const QKeySequence &key) {
        auto *a = new QAction(icon, hint, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            // Only the frame whose tab is shown hears its keys.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        // The shortcut context above works through the widget an action belongs to, so the action
        // has to be added to the frame and not just to the toolbar.
        addAction(a);
        return a;
    };
    const auto *commGroups = DataModule<TdmCommGroupRegistry>()->riRepository.get();
    aAddChildNode = makeAction("aAddChildNode", KTr("Добавить бюджетную группу"),
                               UVLBudgetLinesFrameIcon(TdmBudgetRegistry::siBudget16), QKeySequence(Qt::Key_Insert));
    aAddChildComm = makeAction("aAddChildComm", KTr("Добавить папку/статью"),
                               UVLBudgetLinesFrameIcon(commGroups->ObjectSmallIcon),
                               QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    aEdit = makeAction("aEdit", KTr("Редактировать элемент"), ImageListIcon(GetKernelImages().siEdit16), {});
    aDelete = makeAction("aDelete", KTr("Удалить элемент"), ImageListIcon(GetKernelImages().siDelete16),
                         QKeySequence(Qt::Key_Delete));
    aCustomize = makeAction("aCustomize", KTr("Выбрать столбцы..."), ImageListIcon(GetKernelImages().siCustomize), {});
    aExcelExport = makeAction("aExcelExport", KTr("Экспорт в Excel"), ImageListIcon(GetKernelImages().siExcelExport), {});
    aConsolidatedReport = makeAction("aConsolidatedReport", KTr("Сводный отчет по бюджету"),
                                     UVLBudgetLinesFrameIcon(TdmBudgetRegistry::siBudgetReport), {});
    auto addTool = [this](QAction *a, const char *name) {
        tbLines->addAction(a);
        // The toolbar creates the button for an action itself, so it can be named only after
        // addAction.
        tbLines->widgetForAction(a)->setObjectName(QLatin1String(name));
    };
    addTool(aAddChildNode, "tlbAddChildNode");
    addTool(aAddChildComm, "tlbAddChildComm");
    tbLines->addSeparator();
    addTool(aEdit, "tlbEdit");
    tbLines->addSeparator();
    addTool(aDelete, "tlbDelete");
    tbLines->addSeparator();
    addTool(aCustomize, "tlbCustomize");
    tbLines->addSeparator();
    addTool(aExcelExport, "tlbExcelExport");
    pmReport = new QMenu(this);
    pmReport->setObjectName(QStringLiteral("pmReport"));
    tlbReport = new QToolButton(tbLines);
    tlbReport->setObjectName(QStringLiteral("tlbReport"));
    tlbReport->setIcon(ImageListIcon(GetKernelImages().siReport));
    tlbReport->setToolTip(KTr("Отчет по выбранному элементу"));
    tlbReport->setMenu(pmReport);
    tlbReport->setPopupMode(QToolButton::InstantPopup);
    tbLines->addWidget(tlbReport);
    addTool(aConsolidatedReport, "tlbConsolidatedReport");
    tbLines->addSeparator();
    edHideZeroLines = new QCheckBox(KTr("Скрывать нулевые позиции"), tbLines);
    edHideZeroLines->setObjectName(QStringLiteral("edHideZeroLines"));
    tbLines->addWidget(edHideZeroLines);

    dsLinesData = new TCoatedColDataSet(this);
    dsLines = new TDataSource(this);
    dsLines->SetDataSet(dsLinesData);
    Grid = new TBudgetGrid(this);
    layout->addWidget(Grid, 1);

    pnlUnplannedComms = new QFrame(this);
    pnlUnplannedComms->setObjectName(QStringLiteral("pnlUnplannedComms"));
    auto *strip = new QHBoxLayout(pnlUnplannedComms);
    strip->setContentsMargins(4, 2, 4, 2);
    m_unplannedData = std::make_unique<TCoatedObjDataSet>();
    m_unplannedData->SetObject(m_unplanned.get());
    m_unplannedSource = std::make_unique<TDataSource>();
    m_unplannedSource->SetDataSet(m_unplannedData.get());
    m_budgetData = std::make_unique<TCoatedObjDataSet>();
    // Has no object yet; Load sets the budget and opens it.
    m_budgetSource = std::make_unique<TDataSource>();
    m_budgetSource->SetDataSet(m_budgetData.get());
    lblUnplannedCommsFact = new QLabel(pnlUnplannedComms);
    lblUnplannedCommsFact->setObjectName(QStringLiteral("lblUnplannedCommsFact"));
    auto *fact = NewNumericEditor(pnlUnplannedComms, "edUnplannedCommsFact", m_unplannedSource.get(),
                                  QStringLiteral("Fact"), nullptr);
    fact->SetReadOnly(true);
    fact->SetShowButton(false);
    SetComputedLook(fact, true);
    edUnplannedCommsFact = fact;
    edUnplannedCommsMoneyType =
        NewMoneyTypeView(pnlUnplannedComms, "edUnplannedCommsMoneyType", m_budgetSource.get(), QStringLiteral("MoneyType"));
    btnReport = new QToolButton(pnlUnplannedComms);
    btnReport->setObjectName(QStringLiteral("btnReport"));
    btnReport->setText(KTr("Отчет"));
    btnReport->setArrowType(Qt::DownArrow);
    btnReport->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The arrow says it opens a menu; the style's second one would repeat it.
    btnReport->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    pmReportUnplanned = new QMenu(this);
    pmReportUnplanned->setObjectName(QStringLiteral("pmReportUnplanned"));
    btnReport->setMenu(pmReportUnplanned);
    btnReport->setPopupMode(QToolButton::InstantPopup);
    strip->addWidget(lblUnplannedCommsFact);
    strip->addWidget(fact);
    strip->addWidget(edUnplannedCommsMoneyType);
    strip->addWidget(btnReport);
    strip->addStretch(1);
    layout->addWidget(pnlUnplannedComms);
    // Opened once over an object that lives as long as the frame; Load and Refresh afterwards only
    // set its Fact.
    m_unplannedData->Open();
    m_unplannedData->FieldByName(QStringLiteral("Fact"))->DisplayFormat = dmRegistryTypes()->rfMoney->GetDisplayFormat();

    AddBudgetLineReportItems(pmReport, Grid->ReportParamsGetter());
    AddBudgetLineReportItems(pmReportUnplanned, std::make_shared<UVLBudgetLinesFrameUnplannedGetter>(this));

    connect(aAddChildNode, &QAction::triggered, this, Guarded([this] { AddChildNode(); }));
    connect(aAddChildComm, &QAction::triggered, this, Guarded([this] { AddChildComm(); }));
    connect(aEdit, &QAction::triggered, this, Guarded([this] { EditLine(); }));
    connect(aDelete, &QAction::triggered, this, Guarded([this] { DeleteLine(); }));
    connect(aCustomize, &QAction::triggered, this, Guarded([this] { Grid->CustomizeColumns(); }));
    connect(aExcelExport, &QAction::triggered, this, Guarded([this] { Grid->ExportToExcel(); }));
    connect(aConsolidatedReport, &QAction::triggered, this,
            Guarded([this] { ShowBudgetConsolidatedReport(ReportLines(), this); }));
    connect(edHideZeroLines, &QCheckBox::toggled, this, [this](bool checked) {
        QFont f = edHideZeroLines->font();
        f.setBold(checked);
        edHideZeroLines->setFont(f);
        // Before the first Load there is nothing to refresh; Load then reads the state of the box
        // itself.
        if (m_lines)
            RunGuarded(nullptr, [this, checked] {
                m_lines->HideZeroLines = checked;
                Refresh();
            });
    });
    connect(Grid, &TBudgetGrid::LineActivated, this, Guarded([this] { EditLine(); }));
    // The grid has already moved the line when this arrives, so the frame only has to catch up.
    connect(Grid, &TBudgetGrid::LineDropped, this, Guarded([this] { Refresh(); }));
    connect(Grid, &TBudgetGrid::CurrentLineChanged, this, [this] { UpdateActions(); });
    // Including or excluding a line changes figures but not the tree, so a recalculation and a
    // repaint do without the full Refresh.
    connect(Grid, &TBudgetGrid::IncludedChanged, this, Guarded([this] {
                Recalculate();
                Grid->viewport()->update();
            }));
    UpdateActions();
}

TfrBudgetLines::~TfrBudgetLines()
{
    // Notifications stop first, so that none reaches a frame being taken down. The grid then lets
    // go of the dataset, and the dataset closes while the lines it reads still exist, as members
    // are destroyed only after this body.
    Subscribe(false);
    Grid->SetDataSource(nullptr);
    dsLinesData->Close();
}

void TfrBudgetLines::Subscribe(bool on)
{
    // Makes repeated calls harmless: the first Load and the destructor of a frame never loaded
    // both unsubscribe without having subscribed.
    if (on == m_subscribed)
        return;
    // Built anew for each call, so unsubscribing depends on the notifier matching handlers by
    // object and method.
    const auto settings = TNotificationHandler::Of(this, &TfrBudgetLines::SettingsChanged);
    const auto references = TNotificationHandler::Of(this, &TfrBudgetLines::ReferencesChanged);
    if (on) {
        GetNotifier().SubscribeMany(UVLBudgetLinesFrameSettingsIds, settings);
        GetNotifier().SubscribeMany(UVLBudgetLinesFrameReferenceIds, references);
    } else {
        GetNotifier().UnsubscribeMany(UVLBudgetLinesFrameSettingsIds, settings);
        GetNotifier().UnsubscribeMany(UVLBudgetLinesFrameReferenceIds, references);
    }
    m_subscribed = on;
}

void TfrBudgetLines::SettingsChanged(const TNotification &)
{
    ApplyProgressColors();
}

void TfrBudgetLines::ReferencesChanged(const TNotification &)
{
    RunGuarded(nullptr, [this] { Refresh(); });
}

void TfrBudgetLines::Load(TBudget *budget, bool isIncome, TBudgetCalcData *todayData, TBudgetCalcData *calendarData,
                          TBudgetCalcData *factData)
{
    // The old state is taken down from the outside in: notifications, grid, dataset, and only then
    // the lines, so that nothing still reads them when they are freed.
    Subscribe(false);
    Grid->SetDataSource(nullptr);
    dsLinesData->Close();
    m_lines.reset();
    auto constraints = std::make_shared<TBudgetConstraintCalculator>(calendarData, todayData, isIncome);
    auto facts = std::make_shared<TBudgetFactCalculator>(factData, isIncome);
    m_lines = std::make_unique<TBudgetLines>(budget, facts, constraints, isIncome);
    // Set before Reset, so that the lines are built with the filter already in force.
    m_lines->HideZeroLines = edHideZeroLines->isChecked();
    m_lines->Reset();
    Recalculate();
    m_unplanned->SetAttrValue(QStringLiteral("Fact"), m_lines->FactCalculator->GetUnplannedSum());
    lblUnplannedCommsFact->setText((isIncome ? KTr("Неучтенные доходы") : KTr("Неучтенные расходы"))
                                   + QLatin1Char(':'));
    dsLinesData->SetCollection(m_lines.get());
    dsLinesData->Open();
    Grid->SetLinesSource(dsLines);
    // Closed first, because a second Load finds it open on the previous budget.
    m_budgetData->Close();
    m_budgetData->SetObject(budget);
    m_budgetData->Open();
    // The money type shows as its sign.
    ApplyRegistryToDataSetFields(m_budgetData.get(), DataModule<TdmBudgetRegistry>()->riRepository.get());
    ApplyProgressColors();
    // Subscribes only when everything is in place, so no notification meets a half-loaded frame.
    // If an earlier step throws, the frame stays unsubscribed.
    Subscribe(true);
    UpdateActions();
}

void TfrBudgetLines::Recalculate()
{
    if (!m_lines)
        return;
    ++m_refreshCounter;
    const IBudgetLineSourcePtr root = m_lines->GetLine(0)->Source;
    m_lines->ConstraintCalculator->SetRoot(root);
    m_lines->FactCalculator->SetRoot(root);
}

void TfrBudgetLines::Refresh()
{
    if (!m_lines)
        return;
    // Runs before the lines are refreshed, so that they are rebuilt over current sums.
    Recalculate();
    m_unplanned->SetAttrValue(QStringLiteral("Fact"), m_lines->FactCalculator->GetUnplannedSum());
    // Keeps the grid from following the dataset while the lines change. The controls are enabled
    // again on both ways out, as the grid would otherwise stay frozen after an exception.
    dsLinesData->DisableControls();
    try {
        TBudgetLine *root = m_lines->GetLine(0);
        root->Refresh(root->Source);
    } catch (...) {
        dsLinesData->EnableControls();
        throw;
    }
    dsLinesData->EnableControls();
    // The windows of lines that are gone close without asking, before the others recompute: their
    // sources hold the elements that went.
    QSet<QString> keys;
    // Walks the sources down from the root and not the rows of the grid, so whether an element
    // still exists does not depend on what is shown.
    std::function<void(const IBudgetLineSourcePtr &)> collect = [&](const IBudgetLineSourcePtr &s) {
        keys.insert(s->GetKey());
        TBudgetLineSourceArray children;
        s->GetChildren(children);
        for (const auto &c : std::as_const(children))
            collect(c);
    };
    collect(m_lines->GetLine(0)->Source);
    // The loop runs over a copy and refills the emptied list, so a window that calls back into the
    // frame while closing cannot disturb the iteration.
    const QList<TChild> children = m_children;
    m_children.clear();
    for (const TChild &c : children) {
        // Windows already gone are dropped from the list here.
        if (!c.Window)
            continue;
        // An empty key means the window was opened without a line, so it is never closed for a
        // missing one.
        if (!c.Key.isEmpty() && !keys.contains(c.Key))
            c.Window->ForceClose();
        else
            m_children << c;
    }
    // Only cards of nodes show figures to recompute; the dialog for adding items is registered
    // without that mark and left alone.
    for (const TChild &c : std::as_const(m_children))
        if (auto *card = dynamic_cast<IBudgetNodeChildWindow *>(c.Window.data()); card && c.NodeCard)
            card->RefreshCard();
    Grid->viewport()->update();
    // The current row may now stand for another line, or for none.
    UpdateActions();
}

void TfrBudgetLines::ApplyProgressColors()
{
    if (!m_lines)
        return;
    const auto *settings = GetDefaultSettingsManager()->GetNode<TBudgetDefaultSettings>();
    // The bands depend on the side of the budget. A null result is passed on, which leaves the
    // bars without bands.
    const TBudgetProgressColors *bands = settings ? settings->Colors(m_lines->GetIsIncome()) : nullptr;
    SetGridProgressColors(Grid, bands);
    // Open cards have grids of their own, which would otherwise keep the old colours until
    // reopened.
    for (const TChild &c : std::as_const(m_children))
        if (auto *card = dynamic_cast<IBudgetNodeChildWindow *>(c.Window.data()))
            if (TBudgetGrid *grid = card->CardGrid())
                SetGridProgressColors(grid, bands);
}

void TfrBudgetLines::UpdateActions()
{
    const TBudgetLine *line = Grid->CurrentLine();
    const IBudgetLineSourcePtr source = line ? line->Source : nullptr;
    // What a line allows is decided by the interfaces its source implements. Without a current
    // line the source is null, the casts give null as well, and all four actions are disabled.
    aAddChildNode->setEnabled(std::dynamic_pointer_cast<IBudgetNodeCreate>(source) != nullptr);
    aAddChildComm->setEnabled(std::dynamic_pointer_cast<IBudgetLineAddChildComms>(source) != nullptr);
    aEdit->setEnabled(source != nullptr);
    aDelete->setEnabled(source && source->CanDelete());
}

TBudgetReportLines TfrBudgetLines::ReportLines() const
{
    TBudgetReportLines result;
    if (m_lines)
        for (int i = 0; i < m_lines->Count(); ++i) {
            const TBudgetLine *l = m_lines->GetLine(i);
            result << TBudgetReportLine{l->Source, l->GetLevel(), l->GetIncluded()};
        }
    return result;
}

QList<TfrmUnique *> TfrBudgetLines::OpenChildWindows() const
{
    QList<TfrmUnique *> result;
    for (const TChild &c : m_children)
        if (c.Window)
            result << c.Window.data();
    return result;
}

TFormManager &TfrBudgetLines::Forms() const
{
    // The frame's own manager wins, then that of the owner form, then the global one.
    if (Manager)
        return *Manager;
    return OwnerForm && OwnerForm->Manager() ? *OwnerForm->Manager() : GetFormManager();
}

void TfrBudgetLines::Adopt(TfrmUnique *window, const IBudgetLineSourcePtr &line, bool nodeCard)
{
    // Callers pass on whatever the open function returned, which may be no window.
    if (!window)
        return;
    if (auto *dialog = dynamic_cast<TfrmGenericMDIDlg *>(window)) {
        // The dialog may outlive the frame; the guarded pointer then reads null and the refresh is
        // skipped.
        QPointer<TfrBudgetLines> self(this);
        dialog->AddActionHandler(std::make_shared<TEventDialogActionHandler>(
            nullptr,
            [self](TfrmGenericMDIDlg *) {
                if (self)
                    self->Refresh();
            },
            nullptr, nullptr));
    }
    // Keeps the key and not the line, as lines are rebuilt by Refresh while the key can still be
    // compared with those of the new tree.
    m_children << TChild{window, line ? line->GetKey() : QString(), nodeCard};
}

void TfrBudgetLines::AddChildNode()
{
    const TBudgetLine *line = Grid->CurrentLine();
    if (!line || !std::dynamic_pointer_cast<IBudgetNodeCreate>(line->Source))
        return;
    TfrmUnique *form = OpenBudgetNodeChildAddCard(m_lines->ConstraintCalculator, line->Source, OwnerForm, Forms());
    Adopt(form, line->Source, true);
}

void TfrBudgetLines::AddChildComm()
{
    const TBudgetLine *line = Grid->CurrentLine();
    const auto target = line ? std::dynamic_pointer_cast<IBudgetLineAddChildComms>(line->Source) : nullptr;
    if (!target)
        return;
    // The dialog gets the wrapper in place of the line, so its choice passes the conflict check
    // before it reaches the line.
    auto wrapper = std::make_shared<TBudgetLineAddChildCommsWrapper>(target, m_lines.get());
    Adopt(OpenBudgetNodeItemsAddDlg(wrapper, OwnerForm, Forms()), line->Source, false);
}

void TfrBudgetLines::EditLine()
{
    const TBudgetLine *line = Grid->CurrentLine();
    if (!line)
        return;
    bool created = false;
    TfrmUnique *form = OpenBudgetNodeChildEditCard(m_lines->ConstraintCalculator, m_lines->FactCalculator, OwnerForm,
                                                   line->Source, created, Forms());
    // Without a newly created window there is nothing to adopt; adopting a card already open would
    // list it twice and give it a second refresh handler.
    if (!created)
        return;
    Adopt(form, line->Source, true);
    // Has to follow Adopt, because the colours reach a card through the list of child windows.
    ApplyProgressColors();
}

void TfrBudgetLines::DeleteLine()
{
    const TBudgetLine *line = Grid->CurrentLine();
    if (!line || !line->Source->CanDelete())
        return;
    if (!AskYesNo(KTr("Вы действительно хотите удалить выбранный элемент?")))
        return;
    // The copy keeps the source alive through its own deletion, when the line may no longer hold
    // it. The Refresh after it removes the row and closes the windows opened for it.
    const IBudgetLineSourcePtr source = line->Source;
    source->Delete();
    Refresh();
}

#include "moc_UVLBudgetLinesFrame.cpp"

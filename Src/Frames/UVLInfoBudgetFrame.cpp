/*
 * Turns the chosen lines of one budget into rows of name, fact, plan and progress bar.
 * ModuleChanged takes the budget id and the line keys from the module, LoadBudget loads the budget
 * and hands it to the calculation manager, and FillLines walks the budget's line tree and gives
 * finished figures to the grid, which only draws them. The manager's OnChange runs FillLines again
 * when its data change. A notification about the budget makes the frame load it anew, while one
 * about default settings only repaints. The manager works on a plain pointer to the budget, so it
 * must be given null before the budget is freed.
 */
#include "UVLInfoBudgetFrame.h"

#include "UDBEditors.h"
#include "UKApplication.h"
#include "UKCard.h"
#include "UKCoatedObjectRegistry.h"
#include "UKDefaultSettings.h"
#include "UKDefaultSettingsManager.h"
#include "UKGUIUtils.h"
#include "UKNotifier.h"
#include "UKRegistry.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLBudget.h"
#include "UVLBudgetCalculator.h"
#include "UVLBudgetDefaultSettings.h"
#include "UVLBudgetGrid.h"
#include "UVLBudgetLine.h"
#include "UVLBudgetLineSource.h"
#include "UVLExpense.h"
#include "UVLIcons.h"
#include "UVLIncome.h"
#include "UVLInfoBudgetSettingsFrame.h"
#include "UVLInfoWindowGraphTextModuleFrame.h"
#include "UVLRefBookRegistry.h"

#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace {
// The registering is done by this constant's initialiser, during static initialisation; its value
// is not read.
const bool UVLInfoBudgetFrameRegistered = [] {
    RegisterInfoModuleType<TInfoBudgetModule, TInfoBudgetModuleGUI>();
    GetCoatedObjectRegistry().Register(TInfoBudgetElement::StaticClass());
    return true;
}();
} // namespace

// ---- module

QStringList TInfoBudgetElements::PersistentIdList() const
{
    QStringList ids;
    for (int i = 0; i < Count(); ++i)
        ids << BudgetLineKeyOfStored(Item(i)->PersistentId);
    return ids;
}

// The set drops the order and any duplicates; use PersistentIdList where the order matters.
QSet<QString> TInfoBudgetElements::PersistentIds() const
{
    const QStringList ids = PersistentIdList();
    return QSet<QString>(ids.begin(), ids.end());
}

// The keys are converted to their stored form here and back in PersistentIdList, so callers handle
// target keys only.
void TInfoBudgetElements::SetPersistentIds(const QStringList &ids)
{
    Clear();
    for (const QString &id : ids)
        static_cast<TInfoBudgetElement *>(Add())->PersistentId = StoredBudgetLineKey(id);
}

// ---- grid

TInfoBudgetGrid::TInfoBudgetGrid(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("InfoBudgetGrid"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
}

// A row is a gap of 6, the text line, a gap of 2 and a bar of 17, all but the text scaled to the
// screen. Unscaled, with a font 16 high, that is 6 + 16 + 2 + 17 = 41. DrawRow and BarRect lay the
// row out from the same numbers, so change all three together.
int TInfoBudgetGrid::RowHeight() const
{
    return ScaleToScreenDPI(6) + ScaleToScreenDPI(17) + ScaleToScreenDPI(2) + QFontMetrics(font()).height();
}

void TInfoBudgetGrid::SetLines(const TInfoBudgetLines &income, const TInfoBudgetLines &expense, double passedShare,
                               const QString &moneySign)
{
    m_income = income;
    m_expense = expense;
    m_passed = passedShare;
    m_sign = moneySign;
    UpdateScrollRange();
    viewport()->update();
}

void TInfoBudgetGrid::UpdateScrollRange()
{
    verticalScrollBar()->setPageStep(viewport()->height());
    // Scrolling is in pixels, not rows: 10 rows of 41 in a viewport 300 high give a range of 0 to
    // 110. When the rows fit, the range is empty and the bar stays hidden.
    verticalScrollBar()->setRange(0, qMax(0, RowCount() * RowHeight() - viewport()->height()));
}

void TInfoBudgetGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

// The tooltip is looked up among the texts recorded by the last paint; what is not answered there
// goes on to the base class.
bool TInfoBudgetGrid::viewportEvent(QEvent *event)
{
    return AnswerInfoTileToolTip(event, viewport(), m_texts) || QAbstractScrollArea::viewportEvent(event);
}

// Rows take their place from the scroll bar's value when painted, so a repaint is enough and no
// pixels are moved.
void TInfoBudgetGrid::scrollContentsBy(int, int)
{
    viewport()->update();
}

QRect TInfoBudgetGrid::ContentRect(const QRect &cell) const
{
    QRect r = cell.adjusted(ScaleToScreenDPI(4), 0, -ScaleToScreenDPI(4), 0);
    // Leaves room on the left for the plus or minus picture: 16 pixels, not scaled, and a scaled
    // gap.
    r.setLeft(r.left() + ScaleToScreenDPI(4) + 16);
    return r;
}

QRect TInfoBudgetGrid::BarRect(int row) const
{
    const int h = RowHeight();
    QRect r = ContentRect(QRect(0, row * h - verticalScrollBar()->value(), viewport()->width(), h));
    r.setTop(r.top() + ScaleToScreenDPI(6) + QFontMetrics(font()).height() + ScaleToScreenDPI(2));
    r.setHeight(ScaleToScreenDPI(17));
    return r;
}

void TInfoBudgetGrid::paintEvent(QPaintEvent *)
{
    // DrawRow records the texts again as it draws them; without clearing, tooltips would still
    // answer for rows that have moved or scrolled away.
    m_texts.Clear();
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    const int h = RowHeight();
    for (int row = 0; row < RowCount(); ++row) {
        const QRect cell(0, row * h - verticalScrollBar()->value(), viewport()->width(), h);
        if (cell.bottom() >= 0 && cell.top() < viewport()->height()) {
            painter.save();
            DrawRow(painter, row, cell);
            painter.restore();
        }
    }
}

void TInfoBudgetGrid::DrawRow(QPainter &painter, int row, const QRect &cell)
{
    painter.fillRect(cell, palette().color(QPalette::Base));
    const bool income = row < m_income.size();
    // Row numbers run on from income to expense: with 3 income rows, row 4 is the expense line at
    // index 1.
    const TInfoBudgetLine &line = income ? m_income.at(row) : m_expense.at(row - m_income.size());
    QRect r = ContentRect(cell);
    // A share of 0 means no budget or no current period, and 1 is the period's last day; neither
    // gets a mark. The mark is drawn first, so the texts and the bar come over it.
    if (m_passed > 0 && m_passed < 1) {
        const int x = r.left() + int(std::lround((r.right() - r.left()) * m_passed));
        painter.setPen(QPen(QColor(128, 128, 128), 1, Qt::DotLine));
        painter.drawLine(x, cell.top(), x, cell.bottom());
    }
    r.setTop(r.top() + ScaleToScreenDPI(6));
    const QFontMetrics fm(font());
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    // The sums keep their room; the line's name takes the rest, shortened when longer.
    const auto money = [this](double amount) {
        const QString text = TfrInfoWindowGraphTextModule::MoneyDisplayText(amount);
        return m_sign.isEmpty() ? text : text + u' ' + m_sign;
    };
    // The sums go first because the width of the text drawn here decides how much room is left for
    // the name. The two leading spaces keep the name off the figures.
    const QString amounts = m_texts.DrawLine(painter, r.adjusted(0, 0, -1, 0), Qt::AlignRight | Qt::AlignTop,
                                             Format(u"  %s (%s)", {money(line.Fact), money(line.Plan)}));
    m_texts.DrawLine(painter, r.adjusted(0, 0, -1 - InfoTileTextWidth(fm, amounts), 0), Qt::AlignLeft | Qt::AlignTop,
                     line.Name);
    r.setTop(r.top() + fm.height() + ScaleToScreenDPI(2));
    r.setHeight(ScaleToScreenDPI(17));
    painter.drawPixmap(r.left() - ScaleToScreenDPI(4) - 16, r.top(),
                       TdmIcons::Pixmap(income ? TdmIcons::siPlus : TdmIcons::siMinus));
    // The colours are read at every paint, which is why SettingsChanged needs no more than a
    // repaint.
    const auto *settings = GetDefaultSettingsManager()->GetNode<TBudgetDefaultSettings>();
    // The bar gets fact divided by plan, so 50 against 200 gives 0.25. A plan of 0 gives 0 instead
    // of a division by zero.
    DrawProgressValue(&painter, this, r, false, palette().color(QPalette::Text),
                      settings ? settings->Colors(income) : nullptr, line.Plan == 0 ? 0 : line.Fact / line.Plan);
    painter.setPen(QColor(128, 128, 128));
    painter.setBrush(Qt::NoBrush);
    // With a pen one pixel wide drawRect covers one pixel more each way, so the rectangle is
    // reduced to keep the border inside the bar.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}

// ---- frame

TfrInfoBudget::TfrInfoBudget(QWidget *owner)
    : TfrInfoWindowModule(owner)
    , m_calendarLoader(std::make_unique<TBudgetCalendarDataLoader>())
    , m_factLoader(std::make_unique<TBudgetFactDataLoader>())
    , m_manager(std::make_unique<TBudgetCalcDataManager>())
    , m_settingsIds{TDefaultSettings::GetTableName(), TDefaultSettingsItem::GetTableName()}
    , m_budgetIds{TBudget::GetTableName()}
{
    setObjectName(QStringLiteral("frInfoBudget"));
    m_calendarData = TBudgetCalcData::Create(m_calendarLoader.get());
    m_todayData = TBudgetCalendarTodayData::Create(m_calendarLoader.get());
    m_factData = TBudgetCalcData::Create(m_factLoader.get());
    m_manager->AddLoader(m_calendarLoader.get());
    m_manager->AddLoader(m_factLoader.get());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new TInfoBudgetGrid(this);
    layout->addWidget(m_grid, 1);
    const TInfoWindowLinkPanel link = NewLinkPanel(KTr("Перейти в бюджет"), TdmIcons::Pixmap(TdmIcons::siReports),
                                                   [this] { lblDownloadRatesClick(); });
    pnlDownloadRates = link.Panel;
    pnlDownloadRatesAlign = link.Align;
    lblDownloadRates = link.Label;
    imgDownloadRates = link.Image;
    layout->addWidget(pnlDownloadRates);
    // The destructor unsubscribes with the same id lists and handlers, so a change here needs the
    // same change there.
    GetNotifier().SubscribeMany(m_settingsIds, TNotificationHandler::Of(this, &TfrInfoBudget::SettingsChanged));
    GetNotifier().SubscribeMany(m_budgetIds, TNotificationHandler::Of(this, &TfrInfoBudget::BudgetChanged));
}

TfrInfoBudget::~TfrInfoBudget()
{
    GetNotifier().UnsubscribeMany(m_budgetIds, TNotificationHandler::Of(this, &TfrInfoBudget::BudgetChanged));
    GetNotifier().UnsubscribeMany(m_settingsIds, TNotificationHandler::Of(this, &TfrInfoBudget::SettingsChanged));
    // Detached first, so that nothing in the teardown can call FillLines. The manager then goes
    // before the budget and the loaders it was given as plain pointers.
    m_manager->OnChange = nullptr;
    m_manager.reset();
}

void TfrInfoBudget::ModuleChanged()
{
    const auto *module = dynamic_cast<TInfoBudgetModule *>(Module());
    m_budgetId = module ? module->Budget : 0;
    m_income = module ? module->IncomeItems->PersistentIds() : QSet<QString>();
    m_expense = module ? module->ExpenseItems->PersistentIds() : QSet<QString>();
    // LoadBudget detaches OnChange while it sets the budget, so the rows are filled here
    // explicitly.
    LoadBudget();
    FillLines();
}

// Keeps a budget already loaded under the same id, but still hands it to the manager again with
// today's date. With no module or no budget chosen, m_budget ends up null and FillLines shows an
// empty grid.
void TfrInfoBudget::LoadBudget()
{
    if (m_budget && m_budget->Id() != m_budgetId) {
        m_manager->OnChange = nullptr;
        m_manager->SetBudget(nullptr, Date());
        m_budget.reset();
    }
    if (!Module() || m_budgetId == 0)
        return;
    if (!m_budget) {
        auto budget = std::make_unique<TBudget>();
        // A budget deleted since the module chose it leaves the tile empty
        // without a word; other failures pass on.
        if (!budget->LoadById(m_budgetId, false))
            return;
        m_budget = std::move(budget);
    }
    // OnChange stays off while the budget is being set and is attached afterwards, so only later
    // changes refill the rows.
    m_manager->OnChange = nullptr;
    m_manager->SetBudget(m_budget.get(), Date());
    m_manager->OnChange = [this](TBudgetCalcDataManager *) { FillLines(); };
}

void TfrInfoBudget::BudgetChanged(const TNotification &notification)
{
    if (!m_budget)
        return;
    // A notification without objects, or with an object of id 0, counts as touching every budget;
    // otherwise only the loaded budget's own id matters.
    bool drop = notification.Objects.isEmpty();
    for (const TNotificationObject &o : notification.Objects)
        drop = drop || o.Id == 0 || o.Id == m_budget->Id();
    if (!drop)
        return;
    // The budget has to be dropped before LoadBudget, which would otherwise keep the old object
    // because its id is unchanged.
    m_manager->OnChange = nullptr;
    m_manager->SetBudget(nullptr, Date());
    m_budget.reset();
    RunGuarded(nullptr, [this] { LoadBudget(); });
    FillLines();
}

void TfrInfoBudget::SettingsChanged(const TNotification &)
{
    m_grid->viewport()->update();
}

// Returns the lines in tree order, not in the order they were chosen. The set is taken by value
// because found keys are removed from it. Keys not in the tree yield no row, at the cost of
// walking the whole tree.
TInfoBudgetLines TfrInfoBudget::BuildLines(bool isIncome, QSet<QString> chosen)
{
    TInfoBudgetLines lines;
    if (chosen.isEmpty())
        return lines;
    // The root source points to this local part, so no source or calculator made here may outlive
    // the call; the result holds only copied names and numbers.
    TBudgetPartData part(m_budget.get(), isIncome);
    const IBudgetLineSourcePtr root = std::make_shared<TBudgetRootSource>(&part);
    TBudgetConstraintCalculator plans(m_calendarData, m_todayData, isIncome);
    TBudgetFactCalculator facts(m_factData, isIncome);
    plans.SetRoot(root);
    facts.SetRoot(root);
    const TRegistryItem *sideItem =
        GetRegistry().FindItem(isIncome ? TIncome::GetTableName() : TExpense::GetTableName());
    // Depth first, children in their order, until every chosen line is found.
    QList<IBudgetLineSourcePtr> stack{root};
    while (!stack.isEmpty() && !chosen.isEmpty()) {
        const IBudgetLineSourcePtr line = stack.takeLast();
        const QString id = line->GetTargetKey();
        // Removing the key gives each key at most one row and lets the loop end as soon as nothing
        // is left to find.
        if (chosen.remove(id)) {
            TInfoBudgetLine record;
            record.Name = line == root && sideItem ? sideItem->RepositoryCaption : line->GetName();
            record.Plan = plans.GetPlannedValue(line) + plans.GetCalendarSum(line);
            record.Fact = facts.GetFactValue(line);
            lines << record;
        }
        TBudgetLineSourceArray children;
        line->GetChildren(children);
        // The stack is taken from its end, so children A, B, C are pushed as C, B, A and A comes
        // out next.
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            stack << *it;
    }
    return lines;
}

void TfrInfoBudget::FillLines()
{
    TInfoBudgetLines income, expense;
    double passed = 0;
    if (m_budget) {
        TDateTime begin, end;
        const TDateTime today = Date();
        // Both end days count, so 10 April in a period of 1 to 30 April gives (9 + 1) / (29 + 1),
        // a third. The check that the end is not before the begin keeps the divisor above zero.
        if (m_budget->GetCurrentPeriod(begin, end, today) && end.Value >= begin.Value)
            passed = ((today - begin) + 1) / ((end - begin) + 1);
        income = BuildLines(true, m_income);
        expense = BuildLines(false, m_expense);
    }
    m_grid->SetLines(income, expense, passed,
                     m_budget && m_budget->MoneyType != 0 ? MoneyTypeSignText(m_budget->MoneyType) : QString());
}

void TfrInfoBudget::lblDownloadRatesClick()
{
    if (m_budgetId != 0)
        TfrmCard::OpenCard(FormManager(), QStringLiteral("BudgetCard"), m_budgetId, nullptr);
}

// ---- user-interface object

TInfoWindowModuleFrameClass TInfoBudgetModuleGUI::GetFrameClass()
{
    // The frame class is a function that makes a frame for the given owner, so nothing is built
    // until it is called.
    return [](QWidget *owner) -> TfrInfoWindowModule * { return new TfrInfoBudget(owner); };
}

TInfoWindowModuleSettingsFrameClass TInfoBudgetModuleGUI::GetSettingsFrameClass()
{
    return [](QWidget *owner) -> TfrInfoWindowModuleSettings * { return new TfrInfoBudgetSettings(owner); };
}

QString TInfoBudgetModuleGUI::GetCaption()
{
    return KTr("Бюджет");
}

QString TInfoBudgetModuleGUI::GetDescription()
{
    return KTr("Данный модуль отображает данные о выполнении выбранного бюджета с любой степенью детализации: по "
               "избранным статьям, группам статей, бюджетным группам.");
}

#include "moc_UVLInfoBudgetFrame.cpp"

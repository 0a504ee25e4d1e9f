/*
 * Runs the shared life of a module frame that shows either a text grid or a chart. The first
 * module given subscribes the frame to its notices and creates the one display; each later module
 * or matching notice leads to Refresh. A refresh loads the data and then rebuilds the chart at
 * once, or marks the grid's lines as stale so that the next paint fills them. Derived frames
 * supply the data and the notice ids and adjust the display through the virtual hooks.
 */
#include "UVLInfoWindowGraphTextModuleFrame.h"
#include "UVLRefBookRegistry.h"

#include "UKCoatedObjectRegistry.h"
#include "UKDefaultSettings.h"
#include "UKDefaultSettingsManager.h"
#include "UKGraphBuilder.h"
#include "UKGraphFrame.h"
#include "UKNotifier.h"
#include "UKRegistryTypes.h"
#include "UKSysUtils.h"
#include "UVLMoneyType.h"
#include "UVLMoneyItemListGrid.h"
#include "UVLMoneyTypeDefaultSettings.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace {
const TCoatedClassRegistrar<TInfoWindowGraphTextModule> UVLInfoWindowGraphTextModuleFrameRegistered;

// The text grid of a module frame: its painting fills the lines and looks up
// stored names, and whatever that raises goes to the guard, never out of the
// paint event.
class UVLInfoWindowGraphTextModuleFrameGrid : public TMoneyItemListGrid
{
public:
    using TGuard = std::function<void(const std::function<void()> &)>;
    UVLInfoWindowGraphTextModuleFrameGrid(QWidget *parent, TGuard guard)
        : TMoneyItemListGrid(parent)
        , m_guard(std::move(guard))
    {
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The guard has to run the callback before it returns, because the event lives only as
        // long as this call.
        m_guard([this, event] { TMoneyItemListGrid::paintEvent(event); });
    }

private:
    TGuard m_guard;
};

} // namespace

TId InfoModuleMoneyType(TId setting)
{
    if (setting != 0)
        return setting;
    return GetDefaultSettingsManager()->GetNode<TMoneyTypeDefaultSettings>()->MoneyType;
}

QString InfoModuleMainMoneyTypeNotificationId()
{
    return TDefaultSettingsItem::GetTableName();
}

TChartType InfoWindowChartTypeFor(TInfoWindowGraphTextDisplayKind kind, const TChartTypes &allowed,
                                  TChartType current)
{
    TChartType wanted = current;
    switch (kind) {
    case gtdkHistogram:
        wanted = ctHistogram;
        break;
    case gtdkGraph:
        wanted = ctGraph;
        break;
    case gtdkHorHistogram:
        wanted = ctHorHistogram;
        break;
    case gtdkPie:
        wanted = ctPie;
        break;
    case gtdkText:
        break;
    }
    // If only ctGraph is allowed, a wish for a pie ends as ctGraph. Text names no chart type, so
    // it asks for the current one.
    if (allowed.contains(wanted))
        return wanted;
    return allowed.isEmpty() ? current : FirstChartType(allowed);
}

TfrInfoWindowGraphTextModule::TfrInfoWindowGraphTextModule(QWidget *owner)
    : TfrInfoWindowModule(owner)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

TfrInfoWindowGraphTextModule::~TfrInfoWindowGraphTextModule()
{
    // Uses the stored ids: by now the derived part is gone and GetNotificationIds, pure virtual
    // here, can't be called. The handler must match the one subscribed, or the notifier would go
    // on calling a destroyed frame.
    if (m_subscribed)
        GetNotifier().UnsubscribeMany(
            m_notificationIds, TNotificationHandler::Of(this, &TfrInfoWindowGraphTextModule::NotificationReceived));
}

void TfrInfoWindowGraphTextModule::ModuleChanged()
{
    // The flag keeps a second SetModule from subscribing the same handler again.
    if (!m_subscribed) {
        m_notificationIds = GetNotificationIds();
        GetNotifier().SubscribeMany(
            m_notificationIds, TNotificationHandler::Of(this, &TfrInfoWindowGraphTextModule::NotificationReceived));
        m_subscribed = true;
    }
    // A module of another type leaves the kind as it was. A later change from one chart kind to
    // another still reaches RefreshGraph through this field; a change between text and chart does
    // not swap the widget.
    if (auto *module = dynamic_cast<TInfoWindowGraphTextModule *>(Module()))
        m_displayKind = module->DisplayKind;
    // The display is made once; a changed kind gets a new frame from the window.
    if (!m_graph && !m_grid) {
        if (m_displayKind == gtdkText) {
            m_grid = new UVLInfoWindowGraphTextModuleFrameGrid(
                this, [this](const std::function<void()> &paint) { ReportDisplayErrors(paint); });
            m_grid->OnUpdateItems = [this](TMoneyItemListGrid *grid, TMoneyItemListData *items) {
                UpdateTextItems(grid, items);
            };
            layout()->addWidget(m_grid);
        } else {
            m_graph = new TfrGraph(this);
            m_graph->setObjectName(QString());
            QChart *chart = m_graph->chChart->chart();
            chart->setBackgroundBrush(palette().color(backgroundRole()));
            // A tile's chart keeps its room for the plot and the labels: no wide margins around it (at
            // the sides enough for the chart's labels, which stand a little beyond the room it gives them).
            chart->setMargins(QMargins(8, 4, 8, 4));
            chart->layout()->setContentsMargins(0, 0, 0, 0);
            chart->setBackgroundRoundness(0);
            m_graph->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            layout()->addWidget(m_graph);
        }
        // Comes before the first Refresh, so a derived frame can copy from the module what its
        // filling needs.
        AfterDisplayCreated();
    }
    Refresh();
}

void TfrInfoWindowGraphTextModule::NotificationReceived(const TNotification &notification)
{
    if (!Module())
        return;
    // Ids are compared without case, and the first match ends the search, so one notice causes at
    // most one refresh. This list may be shorter than the subscribed one.
    for (const QString &id : GetRefreshNotificationIds())
        if (id.compare(notification.Id, Qt::CaseInsensitive) == 0) {
            // The timer has this frame as its context, so the delayed refresh is dropped if the
            // frame is deleted first.
            if (id.compare(InfoModuleMainMoneyTypeNotificationId(), Qt::CaseInsensitive) == 0) {
                // After every handler of this notice, the settings manager's reload among them; what the
                // refresh raises (no money type left to show in) goes to the tile as a set-up error does.
                QTimer::singleShot(0, this, [this] { ReportDisplayErrors([this] { Refresh(); }); });
                return;
            }
            Refresh();
            return;
        }
}

void TfrInfoWindowGraphTextModule::UpdateTextItems(TMoneyItemListGrid *, TMoneyItemListData *items)
{
    if (m_textLoaded)
        return;
    // Set before the filling, so that a fill that raises is not repeated on every paint; the next
    // Refresh clears it.
    m_textLoaded = true;
    FillTextItems(items);
}

void TfrInfoWindowGraphTextModule::FillTextItems(TMoneyItemListData *items)
{
    items->Clear();
}

void TfrInfoWindowGraphTextModule::Refresh()
{
    if (!Module())
        return;
    LoadData();
    if (m_graph) {
        RefreshGraph();
    } else if (m_grid) {
        // Nothing is filled here: update() only schedules a paint, and the lines come with it.
        // AfterTextRefreshed therefore runs while the grid still holds the old lines, and should
        // set up the grid rather than read them.
        m_textLoaded = false;
        m_grid->viewport()->update();
        AfterTextRefreshed(m_grid);
    }
    AfterRefresh();
}

void TfrInfoWindowGraphTextModule::RefreshGraph()
{
    const IGraphDataDescriptionPtr description = GetGraphDataDescription();
    // The default GetGraphDataDescription answers null, so a module that can be shown as a chart
    // must override it.
    KernelAssert(description != nullptr, QStringLiteral("A chart module describes no chart"));
    m_graph->Build(description);
    TGraphBuilder *builder = m_graph->Builder();
    const TGraphColors palette({});
    // A single graph may colour its points instead of itself: point 0 takes palette colour 0,
    // point 1 colour 1, and so on.
    if (builder->GetGraphCount() == 1 && description->ColorsByPoint()) {
        TGraph *g = builder->GetGraph(0);
        g->BeginUpdate();
        for (int i = 0; i < g->PointCount(); ++i)
            g->SetAutoPointColor(i, palette.GetColor(i));
        g->SetColoredByPoint(true);
        g->EndUpdate();
        g->SetActive(g->EnabledByDefault());
    } else {
        for (int i = 0; i < builder->GetGraphCount(); ++i) {
            TGraph *g = builder->GetGraph(i);
            // The colour follows the graph's index, inactive graphs included, so switching one on
            // or off does not shift the colours of the others.
            g->SetAutoColor(palette.GetColor(i));
            g->SetActive(g->EnabledByDefault());
        }
    }
    // Follows Build because the builder's own chart type is the fallback when the wanted one is
    // not allowed.
    builder->SetChartType(InfoWindowChartTypeFor(m_displayKind, description->GetChartTypes(), builder->ChartType()));
    // Last, so that an override can still change the colours, active graphs and chart type set
    // above.
    AfterGraphBuilt(m_graph);
}

QString TfrInfoWindowGraphTextModule::MoneyDisplayText(double amount)
{
    return FormatFloat(dmRegistryTypes()->rfMoney->GetDisplayFormat(), amount);
}

QString TfrInfoWindowGraphTextModule::MoneyTypeSign(TId moneyType)
{
    // Through the registry's reference type: the grids ask it on every paint.
    return MoneyTypeSignText(moneyType);
}

#include "moc_UVLInfoWindowGraphTextModuleFrame.cpp"

#pragma once
// The base of the module kinds that show either text lines or a chart,
// chosen per module by its display kind, and of their display frames, which
// refresh when the data they show is saved.

#include "UKGraphDataDescription.h"
#include "UKType.h"
#include "UVLInfoWindowModuleFrame.h"
#include "UVLInfoWindowSettings.h"

#include <QStringList>

class TGraphBuilder;
class TMoneyItemListData;
class TMoneyItemListGrid;
class TfrGraph;
struct TNotification;

enum TInfoWindowGraphTextDisplayKind : quint8 {
    gtdkText = 0,
    gtdkHistogram = 1,
    gtdkGraph = 2,
    gtdkHorHistogram = 3,
    gtdkPie = 4,
};

class TInfoWindowGraphTextModule : public TInfoWindowModule
{
    K_COATED(TInfoWindowGraphTextModule, TInfoWindowModule)
public:
    TInfoWindowGraphTextDisplayKind DisplayKind = gtdkText;
    static void Published(TPublisher<TInfoWindowGraphTextModule> &p)
    {
        p.Field("DisplayKind", &TInfoWindowGraphTextModule::DisplayKind);
    }
};

// The chart type a display kind asks for, or the first allowed one when the
// description does not allow it; the current type when none is allowed.
TChartType InfoWindowChartTypeFor(TInfoWindowGraphTextDisplayKind kind, const TChartTypes &allowed,
                                  TChartType current);

// The money type a module shows its figures in: its own setting, else the main money type of the
// default settings as it is now (read on every call, so that a module follows its change); 0 when
// neither names one.
TId InfoModuleMoneyType(TId setting);
// The id of the notices that can change the main money type: the saved items of the default settings.
QString InfoModuleMainMoneyTypeNotificationId();

class TfrInfoWindowGraphTextModule : public TfrInfoWindowModule
{
    Q_OBJECT
public:
    // Subscribes to GetNotificationIds when it is first given a module (a
    // virtual answer, out of reach of the constructor); a frame without a
    // module ignores notifications anyway.
    explicit TfrInfoWindowGraphTextModule(QWidget *owner = nullptr);
    ~TfrInfoWindowGraphTextModule() override;

    void Refresh();

    TInfoWindowGraphTextDisplayKind DisplayKind() const { return m_displayKind; }
    TfrGraph *GraphFrame() const { return m_graph; }
    TMoneyItemListGrid *TextGrid() const { return m_grid; }

    // Texts of the modules' total panels: an amount in the money display format, a money type's sign.
    static QString MoneyDisplayText(double amount);
    static QString MoneyTypeSign(TId moneyType);

protected:
    void ModuleChanged() override;

    virtual void LoadData() = 0;
    virtual IGraphDataDescriptionPtr GetGraphDataDescription() { return nullptr; }
    virtual void FillTextItems(TMoneyItemListData *items);
    virtual void AfterGraphBuilt(TfrGraph *) {}
    virtual void AfterTextRefreshed(TMoneyItemListGrid *) {}
    virtual void AfterRefresh() {}
    virtual void AfterDisplayCreated() {}
    virtual QStringList GetNotificationIds() = 0;
    virtual QStringList GetRefreshNotificationIds() { return GetNotificationIds(); }

private:
    void NotificationReceived(const TNotification &notification);
    void UpdateTextItems(TMoneyItemListGrid *grid, TMoneyItemListData *items);
    void RefreshGraph();

    QStringList m_notificationIds;
    bool m_subscribed = false;
    TInfoWindowGraphTextDisplayKind m_displayKind = gtdkText;
    TfrGraph *m_graph = nullptr;
    TMoneyItemListGrid *m_grid = nullptr;
    bool m_textLoaded = false;
};

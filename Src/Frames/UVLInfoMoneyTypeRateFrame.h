#pragma once
// The exchange rates module of the info window: for money types bought
// against one sold, the newest rate up to the period's end with its change
// against the rate before it, or a line chart of the period's rates.

#include "UVLInfoModuleTypeGUI.h"
#include "UVLInfoWindowGraphTextModuleFrame.h"
#include "UVLMoneyTypeRateDynamicsReportData.h"

#include <memory>

class QLabel;
class QWidget;

class TInfoMoneyTypeRateModule : public TInfoWindowGraphTextModule
{
    K_COATED(TInfoMoneyTypeRateModule, TInfoWindowGraphTextModule)
public:
    TInfoMoneyTypeRateModule();
    ~TInfoMoneyTypeRateModule() override;

    std::unique_ptr<TMoneyTypeRateDynamicsReportFilter> Filter;
    // The filter's period offset, kept with the module as the user chose it.
    qint32 PeriodOffset() const;
    void SetPeriodOffset(qint32 value);
    static void Published(TPublisher<TInfoMoneyTypeRateModule> &p)
    {
        p.Field("Filter", &TInfoMoneyTypeRateModule::Filter);
        p.Property("PeriodOffset", &TInfoMoneyTypeRateModule::PeriodOffset, &TInfoMoneyTypeRateModule::SetPeriodOffset);
    }
    QString TypeName() const override { return QStringLiteral("MoneyTypeRate"); }
    // The attributes, then the period's offset.
    void AssignTo(TCoatedObject &target) const override;

private:
    std::unique_ptr<TInfoWindowEmbeddedObjectConsumer> m_consumer;
};

class TfrInfoMoneyTypeRate : public TfrInfoWindowGraphTextModule
{
    Q_OBJECT
public:
    explicit TfrInfoMoneyTypeRate(QWidget *owner = nullptr);
    ~TfrInfoMoneyTypeRate() override;

    QWidget *pnlDownloadRates;
    QWidget *pnlDownloadRatesAlign;
    QLabel *lblDownloadRates;
    QLabel *imgDownloadRates;

    TMoneyTypeRateDynamicsReportFilter *Filter() const { return m_filter.get(); }
    void lblDownloadRatesClick();
    // What a click on the line of the money type opens.
    void OpenMoneyType(TId moneyType);

protected:
    void AfterDisplayCreated() override;
    void LoadData() override {}
    void FillTextItems(TMoneyItemListData *items) override;
    IGraphDataDescriptionPtr GetGraphDataDescription() override;
    void AfterTextRefreshed(TMoneyItemListGrid *grid) override;
    void AfterGraphBuilt(TfrGraph *graph) override;
    QStringList GetNotificationIds() override;

private:
    std::unique_ptr<TMoneyTypeRateDynamicsReportFilter> m_filter;
};

class TInfoMoneyTypeRateModuleGUI : public IInfoModuleTypeGUI
{
public:
    TInfoWindowModuleFrameClass GetFrameClass() override;
    TInfoWindowModuleSettingsFrameClass GetSettingsFrameClass() override;
    QString GetCaption() override;
    QString GetDescription() override;
};

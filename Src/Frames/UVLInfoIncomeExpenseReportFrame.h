#pragma once
// The base of the info window's modules over the income and expense report
// data: a module embedding a report filter, and a frame running one report
// data object of the module's kind, shown as text lines or a chart.

#include "UVLInfoWindowGraphTextModuleFrame.h"

#include <memory>

class EFieldRequired;
class TIncomeExpenseReportData;
class TIncomeExpenseReportFilter;
class TInfoWindowEmbeddedObjectConsumer;

// The required-field error of a module's money type when the default settings name none either.
EFieldRequired InfoModuleMoneyTypeRequired(TCoatedObject *filter);

class TInfoIncomeExpenseReportModule : public TInfoWindowGraphTextModule
{
    K_COATED(TInfoIncomeExpenseReportModule, TInfoWindowGraphTextModule)
public:
    TInfoIncomeExpenseReportModule();
    ~TInfoIncomeExpenseReportModule() override;

    // A new report data of the module's kind; its filter class is the module's.
    virtual std::unique_ptr<TIncomeExpenseReportData> CreateReportData() const = 0;
    // Made on first use by the report data's CreateFilter, edits marking the module modified.
    TIncomeExpenseReportFilter *Filter() const;

    // The filter's period offset: a date range streams none of its own, and the module's
    // period chosen with the arrows is a setting to keep.
    qint32 PeriodOffset() const;
    void SetPeriodOffset(qint32 value);

    static void Published(TPublisher<TInfoIncomeExpenseReportModule> &p)
    {
        p.Property("Filter", &TInfoIncomeExpenseReportModule::Filter);
        p.Property("PeriodOffset", &TInfoIncomeExpenseReportModule::PeriodOffset,
                   &TInfoIncomeExpenseReportModule::SetPeriodOffset);
    }
    // The attributes, then the period's offset.
    void AssignTo(TCoatedObject &target) const override;

private:
    mutable std::unique_ptr<TIncomeExpenseReportFilter> m_filter;
    mutable std::unique_ptr<TInfoWindowEmbeddedObjectConsumer> m_consumer;
};

class TfrInfoIncomeExpenseReport : public TfrInfoWindowGraphTextModule
{
    Q_OBJECT
public:
    explicit TfrInfoIncomeExpenseReport(QWidget *owner = nullptr);
    ~TfrInfoIncomeExpenseReport() override;

    TIncomeExpenseReportData *ReportData() const { return m_reportData.get(); }

protected:
    QStringList GetNotificationIds() override;
    QStringList GetRefreshNotificationIds() override;
    void AfterDisplayCreated() override;
    void LoadData() override;
    void FillTextItems(TMoneyItemListData *items) override;
    void AfterGraphBuilt(TfrGraph *graph) override;
    void AfterTextRefreshed(TMoneyItemListGrid *grid) override;
    virtual void AfterReportDataCreated() {}
    // The display text of the filter's period.
    QString PeriodText() const;
    TInfoIncomeExpenseReportModule *ReportModule() const;

private:
    std::unique_ptr<TIncomeExpenseReportData> m_reportData;
};

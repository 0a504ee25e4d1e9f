#pragma once
// A chart on an A4 page: title, the chart as a vector picture fitted and
// centred, date and time, page number.

#include "UKFreeRepBasedReport.h"

class QWidget;

enum TGraphReportOrientation
{
    groPortrait,
    groLandscape,
};

// The two page layouts.
class TdmGraphReport
{
public:
    TdmGraphReport();
    TReportTemplateDocument rptGraphPortrait;
    TReportTemplateDocument rptGraphLandscape;
};

// The layout of the wanted orientation with the chart put into picChart.
class TGraphReportTemplate : public IReportTemplate
{
public:
    TGraphReportTemplate(TdmGraphReport &module, TGraphReportOrientation orientation, QWidget *chart,
                         const QString &settingsKey);
    QString GetSettingsKey() override { return m_settingsKey; }
    TReportTemplateDocument *GetReport() override { return m_report; }

private:
    TReportTemplateDocument *m_report;
    QString m_settingsKey;
};

// Puts the chart, drawn as a picture, into the picture item: Algorithms of the
// page, the item keeping its place centred when the picture is narrower.
void PutChartIntoPicture(QWidget *chart, TReportItem &picture);

class TGraphReport : public TFreeRepBasedReport
{
public:
    TGraphReport(QWidget *chart, TGraphReportOrientation orientation, const QString &settingsKey,
                 const QString &title);
    ~TGraphReport() override;

protected:
    void GetValue(const QString &name, TVariant &value) override;

private:
    QString m_title;
};

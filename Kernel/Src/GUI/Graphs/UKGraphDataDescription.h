#pragma once
// What a chart shows: the query to run and which of its columns make series,
// values, labels and the X axis. Report dialogs hand it to the chart window.

#include "UKStorage.h"

#include <QColor>
#include <QSet>
#include <QStringList>

class TGraphBuilder;

enum TChartType
{
    ctHistogram,
    ctGraph,
    ctPie,
    ctHorHistogram,
};
using TChartTypes = QSet<TChartType>;

// The platform's "no colour" value: a series gets its colour from the palette.
const quint32 clGraphNone = 0x1FFFFFFF;

class IGraphDataDescription : public IInterface
{
public:
    // The title of the series with these key values and this value column; may
    // set its colour (given as clGraphNone) and narrow its chart types.
    virtual void GetGraphInfo(const TVariantDynArray &keyValues, const QString &valueField, QString &title,
                              quint32 &color, TChartTypes &chartTypes) = 0;
    // Columns whose values split the rows into series (may be none).
    virtual void GetKeyFields(QStringList &names) = 0;
    // Value columns, at least one; each makes its own series per key.
    virtual void GetValueFields(QStringList &names) = 0;
    // Columns whose texts, joined by ", ", label each point.
    virtual void GetLabelFields(QStringList &names) = 0;
    // The X column, when there is one.
    virtual bool GetXField(QString &name, bool &isNumeric) = 0;
    // A number format per value column, in the same order.
    virtual void GetValueFormats(QStringList &formats) = 0;
    virtual QString GetCaption() = 0;
    // Keys the user's chart settings of this kind of chart.
    virtual QString GetSettingsId() = 0;
    virtual bool AllowColors() = 0;
    virtual bool AllowGraphSelection() = 0;
    virtual TChartTypes GetChartTypes() = 0; // not empty
    virtual void GetQuery(IQueryPtr &query) = 0;
    // One series whose points are coloured one by one (pie-like data).
    virtual bool ColorsByPoint() = 0;
    // The legend of a single series shows each point's percentage, else its value.
    virtual bool LegendShowsPercent() = 0;
    virtual bool StackedBars() = 0;
    // After building: descendants add trend lines.
    virtual void GraphsBuilt(TGraphBuilder *builder) = 0;
};
using IGraphDataDescriptionPtr = std::shared_ptr<IGraphDataDescription>;

class TQueryBuilder;

// The answers most descriptions share.
class TGraphDataDescriptionBasic : public IGraphDataDescription
{
public:
    explicit TGraphDataDescriptionBasic(const QString &caption = QString())
        : m_caption(caption)
    {
    }
    bool GetXField(QString &, bool &) override { return false; }
    QString GetCaption() override { return m_caption; }
    bool AllowColors() override { return true; }
    bool AllowGraphSelection() override { return true; }
    bool ColorsByPoint() override { return false; }
    bool LegendShowsPercent() override { return true; }
    bool StackedBars() override { return false; }
    void GraphsBuilt(TGraphBuilder *) override {}

private:
    QString m_caption;
};

// A chart of a report's data: the report data is asked for the columns the
// chart needs and read as a query.
class TGraphReportDataDescription : public TGraphDataDescriptionBasic
{
public:
    // The report data is not owned; the caller keeps it alive.
    TGraphReportDataDescription(const QString &caption, TQueryBuilder *reportData);
    void GetQuery(IQueryPtr &query) override;
    TQueryBuilder *ReportData() const { return m_reportData; }

protected:
    virtual void BeforeCreateQuery() {}
    virtual IQueryPtr CreateGraphQuery(TQueryBuilder *reportData);

private:
    TQueryBuilder *m_reportData;
};

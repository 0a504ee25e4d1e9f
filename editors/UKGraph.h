#pragma once
// The chart window: the user picks the chart type, the value axis, legend and
// marks, the series shown and their colours, prints the chart, and finds the
// same choices again next time, per user and kind of chart.

#include "UKCoatedDataSet.h"
#include "UKFormSettings.h"
#include "UKGraphFrame.h"
#include "UKGraphReport.h"

class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;
class TDBEditorCheckBox;
class TDBEditorRadioGroup;

class TChartSettings : public TCoatedObject
{
    K_COATED(TChartSettings, TCoatedObject)
public:
    TChartSettings();
    qint32 Color = 0; // Null: automatic
    bool Enabled = false;
    QString Tag; // the series key, or in by-point mode the point's label
    static void Published(TPublisher<TChartSettings> &p)
    {
        p.Field("Color", &TChartSettings::Color);
        p.Field("Enabled", &TChartSettings::Enabled);
        p.Field("Tag", &TChartSettings::Tag);
    }
};

class TChartSettingsCollection : public TCoatedCollection
{
    K_COATED_COLLECTION(TChartSettingsCollection, TCoatedCollection, TChartSettings)
public:
    TChartSettings *FindByTag(const QString &tag) const;
    TChartSettings *Item(int index) const { return static_cast<TChartSettings *>(GetItem(index)); }
};

class TGraphSettings : public TCoatedObject
{
    K_COATED(TGraphSettings, TCoatedObject)
public:
    TChartType ChartType = ctHistogram;
    TChartYScaleBase ChartYScaleBase = sbZero;
    std::unique_ptr<TChartSettingsCollection> Graphs = std::make_unique<TChartSettingsCollection>(this);
    bool ShowLabels = false;
    bool ShowLegend = true;
    static void Published(TPublisher<TGraphSettings> &p)
    {
        p.Field("ChartType", &TGraphSettings::ChartType);
        p.Field("ChartYScaleBase", &TGraphSettings::ChartYScaleBase);
        p.Field("Graphs", &TGraphSettings::Graphs);
        p.Field("ShowLabels", &TGraphSettings::ShowLabels);
        p.Field("ShowLegend", &TGraphSettings::ShowLegend);
    }
};

// Settings handed to a new chart window as its open parameter.
class TGraphSettingsParam : public IInterface
{
public:
    TGraphSettings Settings;
};

class TfrmGraph : public TfrmUnique
{
    Q_OBJECT
public:
    explicit TfrmGraph(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmGraph() override;

    // Opens a new chart window of the description; the settings (may be nil) are copied.
    static TfrmUnique *ShowGraph(const IGraphDataDescriptionPtr &description, TGraphSettings *settings,
                                 const QString &key, const QString &formId = QStringLiteral("GraphForm"));

    TfrGraph *frGraph;
    QFrame *pnlBottom;
    QPushButton *btnClose;
    QToolButton *btnPrint;
    QMenu *pmPrint;
    QAction *miPrintPortrait;
    QAction *miPrintLandscape;
    QFrame *pnlLeft;
    QFrame *pnlChartType;
    TDBEditorRadioGroup *edChartType;
    TDBEditorRadioGroup *edChartYScaleBase;
    TDBEditorCheckBox *edShowLegend;
    TDBEditorCheckBox *edShowLabels;
    QFrame *pnlColors;
    QPushButton *btnColors;
    QFrame *pnlSeries;
    QListWidget *clbSeries;
    QPushButton *btnSelectAll;
    QPushButton *btnClearAll;
    TCoatedObjDataSet *codSettings;
    TDataSource *dsSettings;

    TGraphSettings *Settings() const { return m_settings.get(); }
    IGraphDataDescription *Description() const { return m_description.get(); }
    const QString &SettingsId() const { return m_settingsId; }
    TGraphBuilder *Builder() const { return frGraph->Builder(); }
    // A series key as its stored tag: the packed key holds control characters,
    // which an XML text cannot carry, so it is kept as the hex of its bytes.
    static QString SeriesTag(const QString &key);
    // One graph whose points carry the colours.
    bool ByPointMode() const;

    // The stored choices put on the chart; the window then grows to show it whole.
    void ApplyStoredSettings();
    // Widens and heightens the window, within its area, as far as its panels and the
    // chart with its whole legend need.
    void FitToContents();
    // The chart's departures from the defaults into the settings.
    void StoreSettings();
    // The settings' type, axis, marks and legend on the chart.
    void ApplySettings();
    void FillSeriesList();
    void SetAllSeries(bool checked);
    void Print(TGraphReportOrientation orientation);
    void ShowColors();

protected:
    void InitForm() override;

private:
    void SeriesItemChanged(int row);

    std::unique_ptr<TGraphSettings> m_settings;
    IGraphDataDescriptionPtr m_description;
    QString m_settingsId;
    QList<TGraph *> m_listedGraphs;
    bool m_filling = false;
    bool m_listening = false;
};

class TGraphFormSettings : public TUniqueFormSizePosSettings
{
    K_COATED(TGraphFormSettings, TUniqueFormSizePosSettings)
public:
    std::unique_ptr<TGraphSettings> GraphSettings = std::make_unique<TGraphSettings>();
    static void Published(TPublisher<TGraphFormSettings> &p)
    {
        p.Field("GraphSettings", &TGraphFormSettings::GraphSettings);
    }
    void GetSettingsKey(QString &key) const override;
    void GetSettingsKeys(QStringList &keys) const override;
    void ApplyToForm() override;
    void ReadFromForm() override;
};

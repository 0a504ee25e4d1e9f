#pragma once
// The options of the consolidated budget report (range of periods, averages,
// columns) and the modal dialog that asks them and runs the report.

#include "UKCoatedObject.h"
#include "UKDateRange.h"
#include "UKGenericDialog.h"
#include "UVLBudgetLineIntf.h"

class QGroupBox;
class TCoatedObjDataSet;
class TDataSource;
class TDBEditorCheckBox;
class TfrDateRangeFilter;

class TBudgetConsolidatedReportSettings : public TCoatedObject
{
    K_COATED(TBudgetConsolidatedReportSettings, TCoatedObject)
public:
    std::unique_ptr<TDateRange> DateRange = std::make_unique<TDateRange>();
    bool IncludeFuturePeriod = false;
    bool ShowAverage = true;
    bool ShowDiff = true;
    bool ShowFact = true;
    bool ShowPlan = true;
    bool ShowProgress = true;

    static void Published(TPublisher<TBudgetConsolidatedReportSettings> &p)
    {
        p.Field("DateRange", &TBudgetConsolidatedReportSettings::DateRange);
        p.Field("IncludeFuturePeriod", &TBudgetConsolidatedReportSettings::IncludeFuturePeriod);
        p.Field("ShowAverage", &TBudgetConsolidatedReportSettings::ShowAverage);
        p.Field("ShowDiff", &TBudgetConsolidatedReportSettings::ShowDiff);
        p.Field("ShowFact", &TBudgetConsolidatedReportSettings::ShowFact);
        p.Field("ShowPlan", &TBudgetConsolidatedReportSettings::ShowPlan);
        p.Field("ShowProgress", &TBudgetConsolidatedReportSettings::ShowProgress);
    }
};

// The default range of periods by the budget's period type, seen from today.
void SetBudgetConsolidatedReportDefaults(TDateRange &range, const TBudget &budget, TDateTime today);

// Keeps the options but the range, which follows each budget, per user for the next time.
class TfrmBudgetConsolidatedReportDlg : public TfrmGenericDialog
{
    Q_OBJECT
public:
    explicit TfrmBudgetConsolidatedReportDlg(const TBudgetReportLines &lines, QWidget *parent = nullptr);
    ~TfrmBudgetConsolidatedReportDlg() override;

    QGroupBox *gbPeriod;
    TfrDateRangeFilter *frDateRange;
    TDBEditorCheckBox *cbIncludeFuturePeriod;
    TDBEditorCheckBox *cbShowAverage;
    QGroupBox *gbColumns;
    TDBEditorCheckBox *cbShowPlan;
    TDBEditorCheckBox *cbShowFact;
    TDBEditorCheckBox *cbShowDiff;
    TDBEditorCheckBox *cbShowProgress;
    TCoatedObjDataSet *codSettings;
    TDataSource *dsSettings;

    TBudgetConsolidatedReportSettings *Settings() const { return m_settings.get(); }

protected:
    void DoOK() override;

private:
    TBudgetReportLines m_lines;
    std::unique_ptr<TBudgetConsolidatedReportSettings> m_settings;
};

// Asks the options and shows the report of the lines; any answer but OK ends silently.
void ShowBudgetConsolidatedReport(const TBudgetReportLines &lines, QWidget *parent = nullptr);

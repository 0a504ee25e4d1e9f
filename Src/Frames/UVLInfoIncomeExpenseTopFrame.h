#pragma once
// The base of the top incomes and top expenses modules: the largest or
// smallest totals of a period by commodity, cut to the first rows, with the
// share of the kept rows in the whole.

#include "UVLIncomeExpenseByReferenceReport.h"
#include "UVLIncomeExpenseByReferenceReportData.h"
#include "UVLInfoIncomeExpenseReportFrame.h"
#include "UVLInfoModuleTypeGUI.h"

class QLabel;

enum TInfoIncomeExpenseTopSortOrder : quint8 { iietsoDESC = 0, iietsoASC = 1 };

class TInfoIncomeExpenseTopModule : public TInfoIncomeExpenseReportModule
{
    K_COATED(TInfoIncomeExpenseTopModule, TInfoIncomeExpenseReportModule)
public:
    TInfoIncomeExpenseTopSortOrder SortOrder = iietsoDESC;
    qint32 TopCount = 5;
    static void Published(TPublisher<TInfoIncomeExpenseTopModule> &p)
    {
        p.Field("SortOrder", &TInfoIncomeExpenseTopModule::SortOrder);
        p.Field("TopCount", &TInfoIncomeExpenseTopModule::TopCount);
    }
    std::unique_ptr<TIncomeExpenseReportData> CreateReportData() const override;
    // 0 incomes, 1 expenses.
    virtual int GetSide() const = 0;
};

class TInfoIncomeExpenseTopReportData : public TIncomeExpenseByCommReportData
{
    K_CLASS(TInfoIncomeExpenseTopReportData, TIncomeExpenseByCommReportData)
public:
    qint32 TopCount = 0;
    // The kept rows' share of AllTotal, 0 .. 1.
    double TopPart = 0;
    // The total of every row before the cut.
    double AllTotal = 0;

protected:
    void DoAfterExecute() override;
};

class TInfoIncomeExpenseTopGraphDataDescription : public TIncomeExpenseByCommGraphDataDescription
{
public:
    using TIncomeExpenseByCommGraphDataDescription::TIncomeExpenseByCommGraphDataDescription;
    TChartTypes GetChartTypes() override { return {ctHorHistogram, ctPie}; }
    bool ColorsByPoint() override { return true; }
};

class TfrInfoIncomeExpenseTop : public TfrInfoIncomeExpenseReport
{
    Q_OBJECT
public:
    explicit TfrInfoIncomeExpenseTop(QWidget *owner = nullptr);

    QLabel *pnlTopTotalPart;
    TInfoIncomeExpenseTopReportData *TopData() const
    {
        return static_cast<TInfoIncomeExpenseTopReportData *>(ReportData());
    }

protected:
    IGraphDataDescriptionPtr GetGraphDataDescription() override;
    void AfterReportDataCreated() override;
    void AfterRefresh() override;
};

class TInfoIncomeExpenseTopModuleGUI : public IInfoModuleTypeGUI
{
public:
    TInfoWindowModuleFrameClass GetFrameClass() override;
    TInfoWindowModuleSettingsFrameClass GetSettingsFrameClass() override;
};

#pragma once
// The dialog of the exchange-rate dynamics: a fixed-size window with the filter frame.

#include "UKReportDlg.h"

#include <memory>

class TfrMoneyTypeRateDynamicsReport;
class TMoneyTypeRateDynamicsReportFilter;

class TfrmMoneyTypeRateDynamicsReportDlg : public TfrmReportDlg,
                                           public IReportDlgReport,
                                           public IReportDlgGraph,
                                           public IReportDlgExcel
{
    Q_OBJECT
public:
    explicit TfrmMoneyTypeRateDynamicsReportDlg(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmMoneyTypeRateDynamicsReportDlg() override;

    TfrMoneyTypeRateDynamicsReport *frFilter = nullptr;

    TCoatedObject *GetFilter() override;
    TMoneyTypeRateDynamicsReportFilter *Filter() const { return m_filter.get(); }

    void GetReport(IReportPtr &report) override;
    void GetGraphData(IGraphDataDescriptionPtr &description) override;
    void FillExcelData(IExcelData &data) override;

protected:
    void InitForm() override;
    void AfterConstruction() override;

private:
    std::unique_ptr<TMoneyTypeRateDynamicsReportFilter> m_filter;
};

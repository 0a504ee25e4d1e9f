/*
 * Declares a dialog that offers one set of price data in three forms, report, graph and Excel, one
 * interface for each. It owns a TPriceDynamicsReportData and lends it out through Data().
 */
#pragma once
// The dialog of the price dynamics of one commodity.

#include "UKReportDlg.h"

#include <memory>

class QGroupBox;
class TDBEditorLookup;
class TfrDateRangeFilter;
class TObjectSelectList;
class TPriceDynamicsReportData;

class TfrmPriceDynamicsReportDlg : public TfrmReportDlg,
                                   public IReportDlgReport,
                                   public IReportDlgGraph,
                                   public IReportDlgExcel
{
    Q_OBJECT
public:
    explicit TfrmPriceDynamicsReportDlg(const TFormContext &context, QWidget *parent = nullptr);
    // Defined out of line because TPriceDynamicsReportData is only forward-declared here, and
    // unique_ptr needs the complete type to delete it.
    ~TfrmPriceDynamicsReportDlg() override;

    TDBEditorLookup *edComm = nullptr;
    TDBEditorLookup *edMoneyType = nullptr;
    QGroupBox *gbPeriod = nullptr;
    TfrDateRangeFilter *frDateRange = nullptr;
    TObjectSelectList *oslFilters = nullptr;

    TCoatedObject *GetFilter() override;
    QString GetGraphFormId() override { return QStringLiteral("PriceDynamicsGraph"); }
    // A borrowed pointer: the dialog keeps ownership, so callers must neither delete it nor hold
    // it past the dialog's life.
    TPriceDynamicsReportData *Data() const { return m_data.get(); }

    void GetReport(IReportPtr &report) override;
    void GetGraphData(IGraphDataDescriptionPtr &description) override;
    void FillExcelData(IExcelData &data) override;

protected:
    void InitForm() override;
    void AfterConstruction() override;

private:
    std::unique_ptr<TPriceDynamicsReportData> m_data;
};

#pragma once
// The dialog base of the income and expense report family: it owns the
// report data and shows its filter in the family's frame; each concrete
// dialog names the classes of its frame, report, data, chart and
// spreadsheet export. A dialog without a chart or export class shows no
// button for it.

#include "UKFreeRepBasedReport.h"
#include "UKReportDlg.h"
#include "UKReportTableExporter.h"

#include <functional>
#include <memory>

class TfrIncomeExpenseReport;
class TIncomeExpenseReportData;

class TfrmIncomeExpenseReportDlg : public TfrmReportDlg,
                                   public IReportDlgReport,
                                   public IReportDlgGraph,
                                   public IReportDlgExcel
{
    Q_OBJECT
public:
    // The class operations: each makes an object of its class over the data
    // (not owned); an empty chart or export class means none.
    using TFrameClass = std::function<TfrIncomeExpenseReport *(QWidget *parent)>;
    using TReportClass = std::function<IReportPtr(TIncomeExpenseReportData *data)>;
    using TReportDataClass = std::function<std::unique_ptr<TIncomeExpenseReportData>()>;
    using TGraphDataClass = std::function<IGraphDataDescriptionPtr(TIncomeExpenseReportData *data)>;
    using TTableExporterClass = std::function<IReportTableExporterPtr(TIncomeExpenseReportData *data)>;

    // The class operations a caller uses without opening the dialog (a budget line's report, chart).
    struct TDialogClass
    {
        TReportClass Report;
        TReportDataClass ReportData;
        TGraphDataClass GraphData; // empty: the class has no chart
    };

    explicit TfrmIncomeExpenseReportDlg(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmIncomeExpenseReportDlg() override;

    // The class of the dialog registered under the id with the program's form manager; false when the
    // id is not registered or its class is not of this family.
    static bool ClassOf(const QString &formId, TDialogClass &dialogClass);

    TCoatedObject *GetFilter() override;
    TIncomeExpenseReportData *ReportData() const { return m_data.get(); }
    TfrIncomeExpenseReport *Frame() const { return m_frame; }
    // Set by whoever opens the dialog with a filter of its own (a budget line):
    // that filter does not replace the one kept in the user's settings.
    bool OpenedWithFilter = false;

    void GetReport(IReportPtr &report) override;
    void GetGraphData(IGraphDataDescriptionPtr &description) override;
    void FillExcelData(IExcelData &data) override;

protected:
    void InitForm() override;
    void AfterConstruction() override;
    IReportDlgGraph *GraphCapability() override;
    IReportDlgExcel *ExcelCapability() override;

    virtual TFrameClass GetFrameClass() const;
    virtual TReportClass GetReportClass() const = 0;
    virtual TReportDataClass GetReportDataClass() const = 0;
    virtual TGraphDataClass GetGraphDataClass() const = 0;
    virtual TTableExporterClass GetTableExporterClass() const = 0;

    // The class operations of concrete classes: each report, chart and export class takes its data class D.
    template <class F>
    static TFrameClass FrameOf()
    {
        return [](QWidget *parent) -> TfrIncomeExpenseReport * { return new F(parent); };
    }
    template <class D>
    static TReportDataClass DataOf()
    {
        return []() -> std::unique_ptr<TIncomeExpenseReportData> { return std::make_unique<D>(); };
    }
    template <class R, class D>
    static TReportClass ReportOf()
    {
        return [](TIncomeExpenseReportData *data) -> IReportPtr {
            return TFreeRepBasedReport::Make<R>(static_cast<D *>(data));
        };
    }
    template <class G, class D>
    static TGraphDataClass GraphOf()
    {
        return [](TIncomeExpenseReportData *data) -> IGraphDataDescriptionPtr {
            return std::make_shared<G>(static_cast<D *>(data));
        };
    }
    template <class E, class D>
    static TTableExporterClass ExporterOf()
    {
        return [](TIncomeExpenseReportData *data) -> IReportTableExporterPtr {
            return std::make_shared<E>(static_cast<D *>(data));
        };
    }

private:
    std::unique_ptr<TIncomeExpenseReportData> m_data;
    TfrIncomeExpenseReport *m_frame = nullptr;
};

// Keeps the window's place and, for a new dialog only, its filter: a dialog
// with a key shows a stored report, and a prepared filter is the opener's.
class TIncomeExpenseReportDlgSettings : public TReportDlgSettings
{
    K_COATED(TIncomeExpenseReportDlgSettings, TReportDlgSettings)
public:
    static void Published(TPublisher<TIncomeExpenseReportDlgSettings> &) {}
    bool KeepsFilter() const override;
};

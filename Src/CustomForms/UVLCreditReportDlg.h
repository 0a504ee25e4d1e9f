#pragma once
// The dialog of the credit report: the target money type, closed credits
// left out or not, and lists of credits, organizations, accounts and users
// to narrow the report to; it prints the report and exports it as a table.

#include "UKReportDlg.h"

#include <memory>

class QLabel;
class TCreditReportData;
class TDBEditorCheckBox;
class TDBEditorLookup;
class TObjectSelectList;

class TfrmCreditReportDlg : public TfrmReportDlg, public IReportDlgReport, public IReportDlgExcel
{
    Q_OBJECT
public:
    explicit TfrmCreditReportDlg(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmCreditReportDlg() override;

    QLabel *lblMoneyType = nullptr;
    TDBEditorLookup *edMoneyType = nullptr;
    TDBEditorCheckBox *cbActiveOnly = nullptr;
    TObjectSelectList *oslFilters = nullptr;

    TCoatedObject *GetFilter() override;
    TCreditReportData *ReportData() const { return m_data.get(); }

    void GetReport(IReportPtr &report) override;
    void FillExcelData(IExcelData &data) override;

protected:
    void InitForm() override;
    IReportDlgGraph *GraphCapability() override { return nullptr; }

private:
    std::unique_ptr<TCreditReportData> m_data;
};

// Keeps the window's place and, for a dialog without a key, its filter.
class TCreditReportDlgSettings : public TReportDlgSettings
{
    K_COATED(TCreditReportDlgSettings, TReportDlgSettings)
public:
    static void Published(TPublisher<TCreditReportDlgSettings> &) {}
};

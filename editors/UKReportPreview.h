#pragma once
// The preview of a prepared report: a child window with zoom, pages, print
// with a dialog, save as PDF and close. It holds its report, which lives as
// long as the window; its size is kept per report template.

#include "UKFormSettings.h"
#include "UKFreeRepBasedReport.h"

#include <QPrinter>

class QAction;
class QLabel;
class QPrintPreviewWidget;
class QToolBar;

class TfrmReportPreview : public TfrmUnique
{
    Q_OBJECT
public:
    explicit TfrmReportPreview(const TFormContext &context);
    ~TfrmReportPreview() override;

    QToolBar *tbPreview;
    QAction *aPrint, *aSavePdf, *aZoomIn, *aZoomOut, *aFitWidth, *aFitPage, *aFirstPage, *aPriorPage, *aNextPage,
        *aLastPage, *aClose;
    QLabel *lblPage;
    QPrintPreviewWidget *pvReport;

    TFreeRepBasedReport *Report() const { return m_report.get(); }
    const QString &ReportSettingsKey() const { return m_reportSettingsKey; }
    // With the print dialog; no printer set up: the user is told.
    void PrintWithDialog();
    // Asks for the file name.
    void SaveAsPdf();

protected:
    void InitForm() override;

private:
    void ShowPage(int page);
    void UpdatePageLabel();

    std::shared_ptr<TFreeRepBasedReport> m_report;
    QString m_reportSettingsKey;
    QPrinter m_printer;
};

class TReportPreviewSettings : public TUniqueFormSizePosSettings
{
    K_COATED(TReportPreviewSettings, TUniqueFormSizePosSettings)
public:
    static void Published(TPublisher<TReportPreviewSettings> &) {}
    // The form's key followed by a blank and the report's settings key.
    void GetSettingsKey(QString &key) const override;
};

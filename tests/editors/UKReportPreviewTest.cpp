/*
 * Opens report previews in a test host, drives them through their actions and checks the paging,
 * zoom, closing, remembered sizes and PDF saving that result. The fixture shows the host before
 * each test and closes it after, and its Preview helper turns a report into an open window. Tests
 * build their reports with MakeLinesReport, whose line count decides how many pages there are.
 * Lifetime is tested too, so it matters who still holds a report.
 */
#include "UKReportPreview.h"

#include "CardTestClasses.h"
#include "ReportTestSupport.h"
#include "WindowTestSupport.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>

using namespace WindowTest;
using namespace ReportWindowTest;

namespace {

class ReportPreviewTest : public ::testing::Test, protected TReportWindowHost
{
protected:
    void SetUp() override { ShowReportHost(1100, 800); }
    void TearDown() override { CloseReportHost(); }
    static TfrmReportPreview *Preview(const std::shared_ptr<TFreeRepBasedReport> &report)
    {
        // Null when the report's Preview returns anything but a TfrmReportPreview. Pumping events
        // afterwards lets callers read a window that has settled.
        auto *form = dynamic_cast<TfrmReportPreview *>(report->Preview());
        PumpEvents();
        return form;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ReportPreviewTest, TwoPreviewsOfOneTemplateLiveApart)
{
    // Weak, so the test can watch the report's lifetime without prolonging it; the inner scope
    // below drops the test's own strong reference.
    std::weak_ptr<TFreeRepBasedReport> firstReport;
    TfrmReportPreview *first = nullptr;
    {
        auto report = MakeLinesReport("Reports\\Probe.frf", 80);
        firstReport = report;
        first = Preview(report);
    }
    // The same template, but 3 lines fill one page where 80 fill several, so a window showing the
    // other's report would fail the page counts.
    auto secondReport = MakeLinesReport("Reports\\Probe.frf", 3);
    TfrmReportPreview *second = Preview(secondReport);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    EXPECT_EQ(first->windowTitle(), "Предварительный просмотр");
    EXPECT_EQ(first->ReportSettingsKey(), "Reports\\Probe.frf");
    // The window keeps its report alive.
    ASSERT_FALSE(firstReport.expired());
    EXPECT_GT(firstReport.lock()->GetPageCount(), 1);
    EXPECT_EQ(first->pvReport->pageCount(), firstReport.lock()->GetPageCount());
    EXPECT_EQ(second->pvReport->pageCount(), 1);

    first->aNextPage->trigger();
    EXPECT_EQ(first->pvReport->currentPage(), 2);
    EXPECT_EQ(first->lblPage->text(), QStringLiteral("Страница 2 из %1").arg(first->pvReport->pageCount()));
    first->aLastPage->trigger();
    EXPECT_EQ(first->pvReport->currentPage(), first->pvReport->pageCount());
    const qreal zoom = first->pvReport->zoomFactor();
    first->aZoomIn->trigger();
    EXPECT_GT(first->pvReport->zoomFactor(), zoom);
    first->aFirstPage->trigger();
    EXPECT_TRUE(GrabToPng(first->SubWindow(), ShotPath("report-preview.png", dir.path())));

    first->aClose->trigger();
    // Gives deferred deletion a chance to run before the weak pointer is checked.
    PumpEvents();
    EXPECT_TRUE(firstReport.expired());
    EXPECT_EQ(GetFormManager().FindInstances("ReportPreviewer", QString()).size(), 1);
    EXPECT_EQ(second->pvReport->pageCount(), 1);
}

TEST_F(ReportPreviewTest, SizesAreKeptPerTemplate)
{
    // Both windows are closed before either is reopened, so a single size shared by all templates
    // would give A the 700 by 460 saved last for B.
    const std::pair<const char *, QSize> sizes[] = {{"Reports\\A.frf", QSize(520, 410)},
                                                     {"Reports\\B.frf", QSize(700, 460)}};
    for (const auto &[key, size] : sizes) {
        TfrmReportPreview *form = Preview(MakeLinesReport(key, 2));
        form->SubWindow()->resize(size);
        PumpEvents();
        ASSERT_TRUE(form->CloseForm());
        PumpEvents();
    }
    for (const auto &[key, size] : sizes) {
        SCOPED_TRACE(key);
        TfrmReportPreview *form = Preview(MakeLinesReport(key, 2));
        EXPECT_EQ(form->SubWindow()->size(), size);
        EXPECT_FALSE(db->Column("SELECT Id FROM UserSettings WHERE SettingsKey = ?",
                                {QStringLiteral("ReportPreviewer ") + key})
                         .isEmpty());
        form->ForceClose();
        PumpEvents();
    }
}

// A name typed without a suffix is saved as a PDF file, as the dialog's filter offers.
TEST_F(ReportPreviewTest, PdfTakesItsSuffixWhenTheNameHasNone)
{
    auto report = MakeLinesReport("Reports\\Probe.frf", 3);
    TfrmReportPreview *preview = Preview(report);
    ASSERT_NE(preview, nullptr);
    {
        // Set up before the trigger, because the dialog is answered while the trigger runs.
        TDialogAnswerer answers;
        answers.Then([&](QWidget *dialog) {
            // This is the object name of the line edit in Qt's own file dialog; a native dialog
            // has no such child.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QDir(dir.path()).filePath(QStringLiteral("Расходы за март")));
            qobject_cast<QDialog *>(dialog)->accept();
        });
        preview->aSavePdf->trigger();
        EXPECT_TRUE(answers.AllAnswered());
    }
    const QFileInfo saved(QDir(dir.path()).filePath(QStringLiteral("Расходы за март.pdf")));
    EXPECT_TRUE(saved.exists());
    EXPECT_GT(saved.size(), 0);
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("Расходы за март"))));
}

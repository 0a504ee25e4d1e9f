/*
 * Checks report templates read from XML files, the PDF that a report is saved to, and printing on
 * a machine without a printer. The PDF is judged from outside, by what pdfinfo and pdftotext print
 * about it, so both tools have to be installed.
 */
#include "ReportPdfText.h"
#include "ReportTestData.h"

#include "UKException.h"

#include <QCoreApplication>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace ReportTest;


TEST(FileFreeRepTemplate, ReadsTheXmlOfTheGivenNameAndKeysByItsTail)
{
    EXPECT_EQ(TFileFreeRepTemplate::TemplateFilePath("Reports\\Credit.frf"),
              QCoreApplication::applicationDirPath() + "/Reports/Credit.xml");
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QString(60, u'п')));
    const QString longName = dir.filePath(QString(60, u'п') + u'/' + QString(70, u'д') + ".xml");
    // 60 letters, a slash, 70 letters and ".xml" are 135 characters before the directory's own
    // path is added, so the name exceeds the 128 that the settings key keeps.
    ASSERT_GT(longName.size(), 140);
    ASSERT_TRUE(QFile::copy(SamplePath(), longName));
    TFileFreeRepTemplate t(longName);
    EXPECT_EQ(t.GetSettingsKey(), longName.right(128));
    EXPECT_EQ(t.GetReport()->Document.Name, "Образец");

    const QString bad = dir.filePath("Bad.xml");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<Report><Band type=\"Nowhere\"/></Report>");
    f.close();
    // One check serves three failures: an unknown band type, a missing file and XML that breaks
    // off. Cut.xml is written when its turn comes. The message has to name the resolved file,
    // NoSuch.xml for NoSuch.frf.
    for (const QString &name : {bad, QStringLiteral("Reports\\NoSuch.frf"), dir.filePath("Cut.xml")}) {
        if (name.endsWith("Cut.xml")) {
            QFile cut(name);
            ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
            cut.write("<Report><Band type=\"Title\">");
        }
        try {
            TFileFreeRepTemplate failing(name);
            ADD_FAILURE() << name.toStdString();
        } catch (const EKernel &e) {
            EXPECT_TRUE(e.Message().contains(QFileInfo(TFileFreeRepTemplate::TemplateFilePath(name)).fileName()))
                << e.what();
        }
    }
}

TEST_F(TReportDbTest, APdfHoldsEveryPageAndItsCyrillicText)
{
    AddLines(120);
    auto report = MakeReport();
    ASSERT_GT(report->GetPageCount(), 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.pdf");
    report->SavePreparedReport(pdf);
    EXPECT_TRUE(ReportPdfText::RunTool("pdfinfo", {pdf}).contains(QRegularExpression(
        QStringLiteral("Pages:\\s+%1\\n").arg(report->GetPageCount()))));
    const QString text = ReportPdfText::RunTool("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(text.contains("Расходы")) << text.left(500).toStdString();
    EXPECT_TRUE(text.contains("Группа Еда"));
    // arg() replaces both %1, so a report of three pages is searched for "Страница 3 из 3", the
    // numbering of its last page.
    EXPECT_TRUE(text.contains(QStringLiteral("Страница %1 из %1").arg(report->GetPageCount())));

    EXPECT_THROW(report->SavePreparedReport(dir.filePath("no/such/folder/r.pdf")), EKernel);
}

TEST_F(TReportDbTest, PrintingWithoutAPrinterTellsTheUser)
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "a printer is configured here";
    auto report = MakeReport();
    try {
        report->Print();
        ADD_FAILURE() << "printed without a printer";
    } catch (const EGUIException &e) {
        EXPECT_TRUE(e.Message().contains("Принтер")) << e.what();
    }
}

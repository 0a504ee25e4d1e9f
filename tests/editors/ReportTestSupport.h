/*
 * Produces reports with predictable contents and a main window for their previews. MakeLinesReport
 * fills a collection with numbered lines, pairs it with a fixed text template and hands both to a
 * report that owns the lines. The host points the process-wide form manager at its own MDI area,
 * so a test calls ShowReportHost before opening previews and CloseReportHost before the host is
 * destroyed.
 */
#pragma once
// Reports for window tests: a template from text over a collection in memory.

#include "CardTestClasses.h"
#include "TextReportTemplate.h"
#include "UKCoatedCollectionReport.h"
#include "UKCoatedObject.h"
#include "UKFormManager.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

namespace ReportWindowTest {

class TReportLine : public TCoatedObject
{
    K_COATED(TReportLine, TCoatedObject)
public:
    QString Name;
    double Total = 0;
    static void Published(TPublisher<TReportLine> &p)
    {
        p.Field("Name", &TReportLine::Name);
        p.Field("Total", &TReportLine::Total);
    }
};
class TReportLines : public TCoatedCollection
{
    K_COATED_COLLECTION(TReportLines, TCoatedCollection, TReportLine)
public:
    // Totals grow by 10.5 a line, so expected sums are easy to work out: three lines hold 10.5, 21
    // and 31.5, together 63. A count of zero leaves the collection empty.
    explicit TReportLines(int count)
        : TReportLines()
    {
        for (int i = 1; i <= count; ++i) {
            TCoatedObject *line = Add();
            line->SetAttrValue(QStringLiteral("Name"), QStringLiteral("Строка отчета %1").arg(i));
            line->SetAttrValue(QStringLiteral("Total"), i * 10.5);
        }
    }
};

inline IReportTemplatePtr ProbeTemplate(const QString &key)
{
    // The names in brackets, Name and Total, must match those TReportLine publishes.
    return std::make_shared<TTextReportTemplate>(QStringLiteral(R"(<Report name="Проба">
  <Band type="Title" height="12"><Text width="190" height="10" size="16" bold="true" align="center">Отчет о пробе</Text></Band>
  <Band type="PageHeader" height="7"><Frame width="190" height="6"/><Text left="1" width="120" height="6" bold="true">Название</Text><Text left="120" width="69" height="6" bold="true" align="right">Сумма</Text></Band>
  <Band type="MasterData" height="6"><Text left="1" width="120" height="6">[Name]</Text><Text left="120" width="69" height="6" align="right" floatFormat="#,##0.00">[Total]</Text></Band>
  <Band type="Summary" height="8"><Line width="190" height="0"/><Text left="120" top="1" width="69" height="6" bold="true" align="right" floatFormat="#,##0.00">[SUM(Total)]</Text></Band>
  <Band type="PageFooter" height="6"><Text width="190" height="6" align="right">Страница [PAGE#] из [TOTALPAGES]</Text></Band>
</Report>)"),
                                                 key);
}

// The lines live as long as the report.
class TLinesReport : public TCoatedCollectionReport
{
public:
    // The base is initialized first and takes the raw pointer while the argument still holds the
    // lines; the move into the member then changes the owner, not the address.
    TLinesReport(const IReportTemplatePtr &t, std::unique_ptr<TReportLines> lines)
        : TCoatedCollectionReport(t, nullptr, lines.get())
        , m_lines(std::move(lines))
    {
    }

private:
    std::unique_ptr<TReportLines> m_lines;
};

inline std::shared_ptr<TLinesReport> MakeLinesReport(const QString &key, int lines)
{
    return TFreeRepBasedReport::Make<TLinesReport>(ProbeTemplate(key),
                                                   std::make_unique<TReportLines>(lines));
}

// Reports open their previews through the process-wide form manager: its
// forms go into this main window, over a database that keeps their settings.
class TReportWindowHost
{
protected:
    void ShowReportHost(int width, int height)
    {
        // The database comes first, so it is there before any form can open and look for its
        // settings.
        db = std::make_unique<CardTest::TCardTestDb>();
        window.setObjectName("frmMain");
        area = new QMdiArea(&window);
        window.setCentralWidget(area);
        window.resize(width, height);
        window.show();
        QApplication::setActiveWindow(&window);
        // Activation is up to the window system and may come late, so it is waited for.
        WindowTest::WaitUntil([&] { return window.isActiveWindow(); });
        GetFormManager().SetMdiArea(area);
    }
    // The order matters: forms close while the database still exists, pending events are handled,
    // and only then are the area and the database let go. The manager outlives this host, so it
    // must not be left with an area that dies with the window.
    void CloseReportHost()
    {
        for (TfrmUnique *f : GetFormManager().AllInstances())
            f->ForceClose();
        WindowTest::PumpEvents();
        GetFormManager().SetMdiArea(nullptr);
        db.reset();
    }

    std::unique_ptr<CardTest::TCardTestDb> db;
    QMainWindow window;
    QMdiArea *area = nullptr;
};

} // namespace ReportWindowTest

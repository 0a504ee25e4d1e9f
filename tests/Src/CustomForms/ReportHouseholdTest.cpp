// Every report of the Отчеты menu over the household of ReportHouseholdTestEnv.h,
// whose figures are worked out there and below by hand: the printed report, the
// chart (bars found by their category labels, not their positions) and the
// spreadsheet export of each, through its dialog.

#include "ReportHouseholdTestEnv.h"
#include "ReportLayoutCheck.h"
#include "UDBEditors.h"
#include "UKBalloonHint.h"
#include "UKCoatedObjectQuery.h"
#include "UKGUIUtils.h"
#include "UKGraphBuilder.h"
#include "UVLAccountRemainsReportData.h"
#include "UVLCredit.h"
#include "UVLIncomeExpenseByReferenceReportData.h"
#include "UVLIncomeExpenseDynamicsReportData.h"

namespace {

// Texts with the non-breaking spaces of thousands as plain ones, trimmed.
QString UVLHouseholdPlain(QString text)
{
    // The parameter is a copy, so replacing in place leaves the caller's text alone. A figure
    // printed with a non-breaking space between its thousands then equals the plain "58 000,00" of
    // the expectations.
    return text.replace(QChar(0xA0), QLatin1Char(' ')).trimmed();
}

// Where Expected does not follow in the texts, in its order: the first one missing, else empty.
QString UVLHouseholdFirstMissing(const QStringList &texts, const QStringList &expected)
{
    // The position moves forward and never back, so the expected texts must come in order, with
    // other texts allowed between them. For the texts A, x, B and the expected A, B it stops at 0,
    // steps to 1, skips x and finds B at 2.
    qsizetype at = 0;
    for (const QString &e : expected) {
        // The whole text must match, not a part of it: an amount and its "р." are listed as two
        // expected texts because they stand as two on the page.
        while (at < texts.size() && UVLHouseholdPlain(texts.at(at)) != e)
            ++at;
        // An empty result means success, so an expected list must not hold an empty text: its
        // absence could not be told from a full match.
        if (at == texts.size())
            return e;
        // Stepping past the match keeps one printed text from answering two expectations. "Итого
        // по группе:", "58 000,00", "58 000,00" needs the amount twice on the pages.
        ++at;
    }
    return QString();
}

// The texts of all pages in one list, page after page, so that a sequence of expected texts may
// run across a page break.
QStringList UVLHouseholdPageTexts(const TFreeRepBasedReport &report)
{
    // The list is a copy of the texts, so a test can still show it in a failure message whatever
    // becomes of the pages.
    QStringList texts;
    for (const TPreparedPage &page : report.Pages())
        texts << page.Texts();
    return texts;
}

// The caption comes from MonthCaption, not from a text spelled here; the first day stands for its
// month. The year is fixed at 2026, where the household's operations lie.
QString UVLHouseholdMonth(int month)
{
    return MonthCaption(EncodeDate(2026, month, 1));
}

} // namespace

// The fixture for the tests that compare figures. It adds to the household a way to read a bar
// chart back as texts, and the user's name, which the reports show but the expectations cannot
// spell out.
class ReportHouseholdFigures : public ReportHousehold
{
protected:
    // Per series title, "label = value" of each bar in category order, the value its hint and
    // mark tell (a small one is drawn taller, to be seen).
    static QMap<QString, QStringList> BarTexts(TfrmGraph *graph)
    {
        // The map is keyed by title, so comparing two of them does not depend on the order in
        // which the series were added. Within a series the bars keep the order of the axis.
        QMap<QString, QStringList> texts;
        TGraphBuilder *builder = graph->Builder();
        // The cast gives null for an axis of another kind and the loop assigns it on each pass, so
        // the break is needed: without it, a value axis standing after the category axis would
        // wipe the pointer again.
        QBarCategoryAxis *axis = nullptr;
        for (QAbstractAxis *a : builder->Chart()->axes())
            if ((axis = qobject_cast<QBarCategoryAxis *>(a)))
                break;
        // A chart without categories, such as a line chart, gives an empty map; compared with
        // expected bars, that fails as a plain mismatch.
        if (!axis)
            return texts;
        // The labels are cleaned in a copy, so the chart keeps its own. Zero-width spaces go
        // first, then line breaks become spaces, which leaves a label like "Зарплата (проба)" as
        // the expectations write it.
        QStringList labels = axis->categories();
        for (QString &l : labels) {
            l.remove(QChar(0x200B));
            l.replace(QStringLiteral("<br>"), QStringLiteral(" ")); // a long label breaks into lines
        }
        // The builder was taken from the window above; from here on the inner "graph" is a series
        // and hides the window of the same name.
        for (int g = 0; g < builder->GetGraphCount(); ++g) {
            const TGraph *graph = builder->GetGraph(g);
            // With a set per point, a series covers just some of the categories, and a negative
            // entry in BarPoints marks a category without a bar of it. With a single set each
            // category has its bar, zeros included.
            const bool perPoint = graph->BarSets().size() > 1; // a set per point holds its bar only
            const QList<double> &values = graph->BarValues();
            // The loop ends at the shorter of the two lists, so neither is read past its end. The
            // number is written in its short form: 58000 gives "58000" and 236.4 gives "236.4",
            // without padding zeros.
            for (qsizetype c = 0; c < labels.size() && c < values.size(); ++c)
                if (!perPoint || graph->BarPoints().at(c) >= 0)
                    texts[graph->Title()] << QStringLiteral("%1 = %2").arg(labels.at(c)).arg(values.at(c));
        }
        // A series that has no bar to tell is missing from the map altogether, as its key is made
        // when the first bar is added.
        return texts;
    }
    // Read from the database by the household's user id, so the expectations hold whatever the
    // user is called.
    QString UserName() { return Cell("SELECT Name FROM UserVL WHERE Id = ?", {User}).AsString(); }
};

// Each case opens its dialog, prints, flattens the pages to texts and looks for the case's
// sequence in them. Headings and other texts between the expected ones do no harm, but a figure
// under the wrong row breaks the order.
TEST_F(ReportHouseholdFigures, EveryPrintedReportGivesTheFiguresWorkedOutByHand)
{
    const QString user = UserName();
    // One report with one setting of its filter. The same dialog may stand in several cases, so
    // Name, not FormId, tells them apart in the traces and picture files.
    struct TCase
    {
        // Kept to plain Latin characters, because the id is widened through QLatin1String before
        // the dialog is looked up.
        const char *FormId;
        const char *Name;
        // Left empty where a case changes nothing in the filter; otherwise it is given the filter
        // to set the grouping, the article or the money type.
        std::function<void(TCoatedObject *)> Setup;
        QStringList Ordered; // texts that follow one another on the pages
    };
    // Two closing figures recur. By operations, 58 000 - 2 910 = 55 090. By balances, 56 090: the
    // purse holds 48 980 - 5 000 = 43 980 after the transfer, the card 5 000 - 90 = 4 910, the
    // dollars 7 200. The difference of 1 000 is the 100 $ held while the rate rose from 80 to 90.
    const TCase cases[] = {
        // By month: January 50 000 + 100 $ x 80 = 58 000 in, 900 + 120 = 1 020 out, 56 980 left;
        // February nothing in, 20 $ x 90 + 90 = 1 890 out.
        {"IncomeExpenseDynamicsReportDlg", "Dynamics",
         [](TCoatedObject *f) { f->SetAttrValue("Groupping", qint32(iedrgMonth)); },
         {UVLHouseholdMonth(1), "58 000,00", "1 020,00", "56 980,00", "р.", UVLHouseholdMonth(2), "0,00", "1 890,00",
          "-1 890,00", "р.", "Итого:", "58 000,00", "2 910,00", "55 090,00", "р."}},
        // Incomes first; the items group by group: Еда holds Батон (3 + 2 шт, 120 + 90) and
        // Говядина (2 кг, 900); Разное has no group.
        {"IncomeExpenseByCommReportDlg", "ByComm", {},
         {"Работа (проба)", "Зарплата (проба)", "58 000,00", "р.", "Итого по группе:", "58 000,00", "58 000,00",
          "Еда (проба)", "Батон (проба)", "5", "шт", "210,00", "Говядина (проба)", "2", "кг", "900,00",
          "Итого по группе:", "1 110,00", "Неклассифицированные", "Разное (проба)", "1 800,00", "2 910,00"}},
        {"IncomeExpenseByCommReportDlg", "ByCommGroup",
         [](TCoatedObject *f) { f->SetAttrValue("Groupping", qint32(ierrgGroup)); },
         {"Работа (проба)", "58 000,00", "58 000,00", "Еда (проба)", "1 110,00", "Неклассифицированные", "1 800,00",
          "2 910,00"}},
        {"IncomeExpenseByUserVLReportDlg", "ByUser", {},
         {user, "58 000,00", "2 910,00", "55 090,00", "р.", "Итого:", "58 000,00", "2 910,00", "55 090,00"}},
        // The salaries at the bank; every expense at the shop.
        {"IncomeExpenseByOrganizationReportDlg", "ByOrganization", {},
         {"Банк", "58 000,00", "Итого по группе:", "58 000,00", "Магазин (проба)", "2 910,00", "2 910,00"}},
        // By date, then the larger amount first.
        {"IncomeExpenseDetailedReportDlg", "Detailed", {},
         {"10.01.2026", "Зарплата (проба)", "50 000,00", "Кошелек", "Банк", "15.01.2026", "Говядина (проба)",
          "900,00", "15.01.2026", "Батон (проба)", "120,00", "20.01.2026", "Зарплата (проба)", "8 000,00", "Валютный",
          "10.02.2026", "Разное (проба)", "1 800,00", "12.02.2026", "Батон (проба)", "90,00", "Карта", "Итого:",
          "58 000,00", "2 910,00"}},
        {"IncomeExpenseByAccountReportDlg", "ByAccount", {},
         {"Валютный", "8 000,00", "1 800,00", "6 200,00", "Карта", "0,00", "90,00", "-90,00", "Кошелек", "50 000,00",
          "1 020,00", "48 980,00", "Итого:", "58 000,00", "2 910,00", "55 090,00"}},
        // Today's rate, 90: 80 $ are 7 200 р.; 43 980 + 4 910 + 7 200 = 56 090.
        {"AccountBalanceReportDlg", "Balance", {},
         {"Валютный", "7 200,00", "р.", "Карта", "4 910,00", "Кошелек", "43 980,00", "Итого:", "56 090,00"}},
        // January: 0 before the first salary, 50 000, 48 980, then 100 $ at 80: 56 980. February:
        // 80 $ at 90 = 7 200 (56 180), -90 (56 090), the transfer moves nothing in all.
        {"AccountRemainsReportDlg", "Remains",
         [](TCoatedObject *f) { f->SetAttrValue("GroupType", qint32(argtMonths)); },
         {"Минимум", "Максимум", UVLHouseholdMonth(1), "0,00", "56 980,00", UVLHouseholdMonth(2), "56 090,00",
          "56 980,00"}},
        // In roubles: 20 $ of February 10 are 1 800, while the 100 $ held are worth 9 000 now,
        // 1 000 more than the 8 000 they were booked at: the rate difference.
        {"CashFlowReportDlg", "CashFlow", {},
         {"Остаток на начало периода:", "0,00", "10.01.2026", "Доход", "Кошелек", "50 000,00", "р.", "50 000,00",
          "15.01.2026", "Расход", "-1 020,00", "48 980,00", "20.01.2026", "Доход", "Валютный", "8 000,00",
          "56 980,00", "10.02.2026", "Расход", "-1 800,00", "55 180,00", "10.02.2026", "Курсовая разница",
          "1 000,00", "56 180,00", "12.02.2026", "-90,00", "56 090,00", "15.02.2026", "15.02.2026", "56 090,00",
          "Остаток на конец периода:", "56 090,00"}},
        {"MoneyTypeRateDynamicsReportDlg", "Rates",
         [this](TCoatedObject *f) { f->SetAttrValue("BuyMoneyType", IdToStr(Usd)); },
         {"Продаем: Рубль", "Покупаем: Доллар", "01.01.2026", "80,0000", "0,0125", "01.02.2026", "90,0000",
          "0,0111"}},
        // Батон at 40 on January 15, at 45 on February 12: 12,5 % up.
        {"PriceDynamicsReportDlg", "Prices", [this](TCoatedObject *f) { f->SetAttrValue("Comm", Loaf); },
         {"15.01.2026", "40,00", "р.", "Магазин (проба)", "0,00", "0,00", "12.02.2026", "45,00", "12,50",
          "12,50"}},
    };
    for (const TCase &c : cases) {
        // Names the case in each failure below, since all cases share the same lines of code.
        SCOPED_TRACE(c.Name);
        TfrmReportDlg *dlg = OpenReport(QLatin1String(c.FormId), c.Setup);
        // A fatal check, so a dialog that does not open ends the whole test; a report that fails
        // to build, below, costs its own case and the rest still run.
        ASSERT_NE(dlg, nullptr);
        TFreeRepBasedReport *report = PrintedReport(dlg, QStringLiteral("Household-%1-Report.png").arg(c.Name));
        // The messages caught so far say why nothing was printed. They are cleared and the dialog
        // closed before going on, so the next case starts without this one's messages or window.
        if (!report) {
            ADD_FAILURE() << "no report: " << caught->Messages.join("; ").toStdString();
            caught->Messages.clear();
            dlg->ForceClose();
            continue;
        }
        // The texts are taken while the dialog is still open, before anything of the report can go
        // with it.
        const QStringList texts = UVLHouseholdPageTexts(*report);
        // On a mismatch the left side is the first expected text not found after the ones before
        // it, and the joined list shows what was printed in its place.
        EXPECT_EQ(UVLHouseholdFirstMissing(texts, c.Ordered), QString()) << texts.join(" | ").toStdString();
        dlg->ForceClose();
        // Lets the events left by the closing run before the next dialog opens in the same host.
        WindowTest::PumpEvents();
    }
}

// The charts are held to the same household figures as the printed reports. Here the whole chart
// is compared, so a series or a bar too many fails as well as a missing one.
TEST_F(ReportHouseholdFigures, EveryChartShowsTheFiguresUnderTheirOwnLabels)
{
    const QString user = UserName();
    // The month labels are built once, by the helper the printed report's test uses, and joined
    // with the values in the expectations.
    const QString jan = UVLHouseholdMonth(1), feb = UVLHouseholdMonth(2);
    struct TCase
    {
        const char *FormId;
        const char *Name;
        std::function<void(TCoatedObject *)> Setup;
        // Keyed by series title, as BarTexts returns it; a chart whose one series has no title is
        // expected under the empty key.
        QMap<QString, QStringList> Bars; // per series, "label = value" in category order
    };
    // An item with nothing on one side is still expected there as 0, so both series have the same
    // labels in the same places. The cash flow's bars add up to the closing balance: 58000 + 1000
    // - 5000 + 5000 - 2910 = 56090.
    const TCase cases[] = {
        {"IncomeExpenseDynamicsReportDlg", "Dynamics",
         [](TCoatedObject *f) { f->SetAttrValue("Groupping", qint32(iedrgMonth)); },
         {{"Доходы", {jan + " = 58000", feb + " = 0"}},
          {"Расходы", {jan + " = 1020", feb + " = 1890"}},
          {"Баланс", {jan + " = 56980", feb + " = -1890"}}}},
        // The one income stands under its own item, not under the first expense's.
        {"IncomeExpenseByCommReportDlg", "ByComm", {},
         {{"Доходы",
           {"Зарплата (проба) = 58000", "Батон (проба) = 0", "Говядина (проба) = 0", "Разное (проба) = 0"}},
          {"Расходы",
           {"Зарплата (проба) = 0", "Батон (проба) = 210", "Говядина (проба) = 900", "Разное (проба) = 1800"}}}},
        {"IncomeExpenseByCommReportDlg", "ByCommGroup",
         [](TCoatedObject *f) { f->SetAttrValue("Groupping", qint32(ierrgGroup)); },
         {{"Доходы", {"Работа (проба) = 58000", "Еда (проба) = 0", "Неклассифицированные = 0"}},
          {"Расходы", {"Работа (проба) = 0", "Еда (проба) = 1110", "Неклассифицированные = 1800"}}}},
        // The salaries at the bank, every expense at the shop.
        {"IncomeExpenseByOrganizationReportDlg", "ByOrganization", {},
         {{"Доходы", {"Банк = 58000", "Магазин (проба) = 0"}}, {"Расходы", {"Банк = 0", "Магазин (проба) = 2910"}}}},
        {"IncomeExpenseByUserVLReportDlg", "ByUser", {},
         {{"Доходы", {user + " = 58000"}}, {"Расходы", {user + " = 2910"}}, {"Баланс", {user + " = 55090"}}}},
        {"IncomeExpenseByAccountReportDlg", "ByAccount", {},
         {{"Доходы", {"Валютный = 8000", "Карта = 0", "Кошелек = 50000"}},
          {"Расходы", {"Валютный = 1800", "Карта = 90", "Кошелек = 1020"}},
          {"Баланс", {"Валютный = 6200", "Карта = -90", "Кошелек = 48980"}}}},
        {"AccountBalanceReportDlg", "Balance", {},
         {{"Счета", {"Валютный = 7200", "Карта = 4910", "Кошелек = 43980"}}}},
        {"AccountRemainsReportDlg", "Remains",
         [](TCoatedObject *f) { f->SetAttrValue("GroupType", qint32(argtMonths)); },
         {{"Минимум", {jan + " = 0", feb + " = 56090"}}, {"Максимум", {jan + " = 56980", feb + " = 56980"}}}},
        // Kind totals over the period in roubles: 50 000 + 8 000 in, 1 020 + 1 800 + 90 out, the
        // transfer's two sides (one bar each under one text) and the rate difference of 1 000.
        {"CashFlowReportDlg", "CashFlow", {},
         {{"", {"Доход = 58000", "Курсовая разница = 1000", "Перевод = -5000", "Перевод = 5000",
                "Расход = -2910"}}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TfrmReportDlg *dlg = OpenReport(QLatin1String(c.FormId), c.Setup);
        ASSERT_NE(dlg, nullptr);
        TfrmGraph *graph = GraphWindow(dlg, QStringLiteral("Household-%1-Graph.png").arg(c.Name));
        // As with the printed reports, a chart that does not open fails its own case, with the
        // caught messages as the reason, and the loop goes on.
        if (!graph) {
            ADD_FAILURE() << "no chart: " << caught->Messages.join("; ").toStdString();
            caught->Messages.clear();
            dlg->ForceClose();
            continue;
        }
        // With the marks on, as a user looks the values up.
        graph->edShowLabels->click();
        // The click has to take effect before the picture is taken, or the marks could be missing
        // from it.
        WindowTest::PumpEvents();
        Shot(graph, QStringLiteral("Household-%1-Graph-Marks.png").arg(c.Name));
        // Read as texts before the window closes, so the comparison does not touch the chart's own
        // objects.
        QMap<QString, QStringList> bars = BarTexts(graph);
        // Sorting the bars frees this case from their order, so its expected list must be written
        // sorted: "Перевод = -5000" stands before "Перевод = 5000" because the minus sign sorts
        // before a digit. The other charts stay unsorted, and their order is checked too.
        if (QLatin1String(c.Name) == QLatin1String("CashFlow"))
            for (QStringList &b : bars)
                b.sort(); // the kinds stand in the order of their adjusters
        EXPECT_EQ(bars, c.Bars);
        // The chart goes before the dialog that opened it, and both before the next case looks for
        // a chart of its own.
        graph->ForceClose();
        dlg->ForceClose();
        WindowTest::PumpEvents();
    }
}

// The operation is saved before the dialog opens, so the report and the chart both read it. One
// dialog gives both outputs, which makes them answer for the same filter.
TEST_F(ReportHouseholdFigures, TheChartNamesTheOperationsWithoutAnOrganizationAsTheReportDoes)
{
    // 350 р. of the card spent on 20.02.2026 on an item never bought at an organization, at none:
    // the printed report lists it under the group "Неклассифицированные", and the chart's bar
    // takes that name.
    SaveItems<TExpense>(B, Day(2026, 2, 20), {{NewComm("Подарок соседям на новоселье", 0), 1, 350}});
    TfrmReportDlg *dlg = OpenReport(QStringLiteral("IncomeExpenseByOrganizationReportDlg"));
    ASSERT_NE(dlg, nullptr);
    // Without a loop there are no further cases to save, so a missing report or chart simply ends
    // the test with the caught messages.
    TFreeRepBasedReport *report = PrintedReport(dlg, QStringLiteral("Household-NoOrganization-Report.png"));
    ASSERT_NE(report, nullptr) << caught->Messages.join("; ").toStdString();
    const QStringList texts = UVLHouseholdPageTexts(*report);
    // 3 260 is the household's 2 910 of expenses plus these 350. Starting the sequence at
    // "Расходы" passes over the incomes, which the new operation leaves as they were.
    EXPECT_EQ(UVLHouseholdFirstMissing(texts, {"Расходы", "Неклассифицированные", "350,00", "3 260,00"}), QString())
        << texts.join(" | ").toStdString();
    TfrmGraph *graph = GraphWindow(dlg, QStringLiteral("Household-NoOrganization-Graph.png"));
    ASSERT_NE(graph, nullptr) << caught->Messages.join("; ").toStdString();
    graph->edShowLabels->click();
    WindowTest::PumpEvents();
    Shot(graph, QStringLiteral("Household-NoOrganization-Graph-Marks.png"));
    // The new group is expected among the incomes as well, at 0, because the two series share one
    // set of categories.
    EXPECT_EQ(BarTexts(graph),
              (QMap<QString, QStringList>{
                  {"Доходы", {"Банк = 58000", "Магазин (проба) = 0", "Неклассифицированные = 0"}},
                  {"Расходы", {"Банк = 0", "Магазин (проба) = 2910", "Неклассифицированные = 350"}}}));
    graph->ForceClose();
    dlg->ForceClose();
    WindowTest::PumpEvents();
}

// A line left without an article is named as its group is, wherever its row shows: in the printed
// reports by article and in detail (beside the group "Неклассифицированные" of the first), in their
// spreadsheets and in the chart.
TEST_F(ReportHouseholdFigures, ALineWithoutAnArticleHasOneNameInEveryReport)
{
    // 236,40 р. spent from the card on 20.02.2026 on a line left without an article.
    SaveItems<TExpense>(B, Day(2026, 2, 20), {{0, 1, 236.40}}, Shop);
    // The one spelling that all outputs are held to; the helpers below capture it or read whatever
    // name the output gives.
    const QString name = "Неклассифицированные";
    // One output of one report. The cases differ in how the name is fetched, so each carries a
    // function for it, and the loop below stays the same for pages, spreadsheets and chart.
    struct TCase
    {
        const char *FormId;
        const char *Place;
        std::function<QStringList(TfrmReportDlg *)> Names; // what names the row of 236,40 there
        int Count;                                           // how many times the name shows there
    };
    // The printed texts that are the name alone, spaces around it left out.
    const auto printed = [this, name](TfrmReportDlg *dlg) {
        // Counts the texts equal to the name wherever they stand on the pages, without looking at
        // the amount beside them; that is why a group's header counts along with the row.
        QStringList names;
        // A report that was not built leaves the list empty, which the count in the loop below
        // then reports as a failure.
        if (TFreeRepBasedReport *report = PrintedReport(dlg, QString("Household-NoArticle-%1.png").arg(dlg->objectName())))
            for (const QString &text : UVLHouseholdPageTexts(*report))
                if (text.trimmed() == name)
                    names << text.trimmed();
        return names;
    };
    // The article's cell of each spreadsheet row of 236,40.
    const auto spreadsheet = [this](int articleColumn, int totalColumn) {
        // The inner function outlives this call, so it takes the two column numbers by value;
        // references to the parameters would dangle by the time a case runs it.
        return [this, articleColumn, totalColumn](TfrmReportDlg *dlg) {
            QStringList names;
            const std::unique_ptr<XlsxTest::TWorkbook> book = Export(dlg);
            // No workbook gives no names, and the expected count of 1 then fails with the caught
            // messages.
            if (!book)
                return names;
            // Headers stand in row 3 and data from row 4, while MaxRow counts from zero, so the
            // last row is MaxRow + 1. Columns count from zero as well: 4 becomes E, the amount by
            // article, and 3 becomes D, the expense in detail. Reading "236.4" gives the same
            // double as the literal, so the exact comparison holds.
            for (int r = 4; r <= book->MaxRow + 1; ++r)
                if (book->Cell(QChar(char16_t(u'A' + totalColumn)) + QString::number(r)).Value.toDouble() == 236.4)
                    names << book->Cell(QChar(char16_t(u'A' + articleColumn)) + QString::number(r)).Value;
            return names;
        };
    };
    const auto chart = [this](TfrmReportDlg *dlg) {
        QStringList names;
        if (TfrmGraph *graph = GraphWindow(dlg, "Household-NoArticle-Graph.png")) {
            // value() returns a list of its own, so the loop does not depend on the temporary map,
            // and a chart without this series gives an empty list. The bar is known by its amount,
            // and what is left after cutting off " = 236.4" is its label.
            for (const QString &bar : BarTexts(graph).value("Расходы"))
                if (bar.endsWith(" = 236.4"))
                    names << bar.chopped(int(QString(" = 236.4").size()));
            graph->ForceClose();
        }
        return names;
    };
    // The two arguments of spreadsheet() are the columns of the article and of the amount: A and E
    // in the export by article, B and D in the detailed one, where the date comes first.
    const TCase cases[] = {
        {"IncomeExpenseByCommReportDlg", "printed by article", printed, 2}, // the group's header and the row
        {"IncomeExpenseDetailedReportDlg", "printed in detail", printed, 1},
        {"IncomeExpenseByCommReportDlg", "spreadsheet by article", spreadsheet(0, 4), 1},
        {"IncomeExpenseDetailedReportDlg", "spreadsheet in detail", spreadsheet(1, 3), 1},
        {"IncomeExpenseByCommReportDlg", "chart by article", chart, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Place);
        TfrmReportDlg *dlg = OpenReport(QLatin1String(c.FormId));
        ASSERT_NE(dlg, nullptr);
        // The right side is a list of Count copies of the name, so a different name, a missing row
        // and a repeated one all fail here.
        EXPECT_EQ(c.Names(dlg), QStringList(c.Count, name)) << caught->Messages.join("; ").toStdString();
        // Cleared after a success too, so that a message caught in this case cannot turn up in the
        // next one's failure text.
        caught->Messages.clear();
        dlg->ForceClose();
        WindowTest::PumpEvents();
    }
}

// A quantity of 0,125 as the printed report shows it: the spreadsheet by article holds 0.125, not
// a figure rounded to hundredths. 0,125 x 7 200,00 = 900,00 р.
TEST_F(ReportHouseholdFigures, TheSpreadsheetByArticleHoldsAQuantitysDecimals)
{
    // The quantity is chosen so that rounding to hundredths would show, while its product, 900, is
    // exact and tells that the amount came from the unrounded quantity.
    SaveItems<TExpense>(B, Day(2026, 2, 20), {{NewComm("Гвозди строительные оцинкованные", 0), 0.125, 7200}}, Shop);
    TfrmReportDlg *dlg = OpenReport(QStringLiteral("IncomeExpenseByCommReportDlg"));
    ASSERT_NE(dlg, nullptr);
    const std::unique_ptr<XlsxTest::TWorkbook> book = Export(dlg);
    ASSERT_TRUE(book);
    QStringList rows; // the row of the nails, its cells parted by " | "
    // The row is found by the article's name in column A, as its place among the household's other
    // articles does not matter here.
    for (int r = 4; r <= book->MaxRow + 1; ++r)
        if (book->Cell("A" + QString::number(r)).Value == "Гвозди строительные оцинкованные") {
            // Reading A to H goes beyond the six columns of this export, so the checks below do
            // not depend on which column holds the quantity.
            QStringList cells;
            for (char c = 'A'; c <= 'H'; ++c)
                cells << book->Cell(QChar(c) + QString::number(r)).Value;
            rows << cells.join(" | ");
        }
    // Fatal, because first() below needs a row; it also refuses a second row for the same article.
    ASSERT_EQ(rows.size(), 1) << rows.join(" / ").toStdString();
    // Splitting the row again compares whole cells: "0.125" must be a cell by itself, and a longer
    // number that contains these digits does not pass.
    EXPECT_TRUE(rows.first().split(" | ").contains("0.125")) << rows.first().toStdString();
    EXPECT_TRUE(rows.first().split(" | ").contains("900")) << rows.first().toStdString();
    dlg->ForceClose();
    WindowTest::PumpEvents();
}

// Line charts have points instead of categories, so BarTexts does not serve here: the series is
// found by its title and its points are compared one by one.
TEST_F(ReportHouseholdFigures, TheLineChartsFollowThePricesAndTheRates)
{
    struct TCase
    {
        const char *FormId;
        const char *Name;
        std::function<void(TCoatedObject *)> Setup;
        QString Series;
        // The values in point order, which for both charts is the order of dates; the count is
        // checked as well.
        QList<double> Values;
    };
    const TCase cases[] = {
        // Батон at 40, then at 45.
        {"PriceDynamicsReportDlg", "Prices", [this](TCoatedObject *f) { f->SetAttrValue("Comm", Loaf); },
         "Все места покупок", {40, 45}},
        // Roubles for a dollar: 80, then 90.
        {"MoneyTypeRateDynamicsReportDlg", "Rates",
         [this](TCoatedObject *f) { f->SetAttrValue("BuyMoneyType", IdToStr(Usd)); }, "Доллар", {80, 90}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TfrmReportDlg *dlg = OpenReport(QLatin1String(c.FormId), c.Setup);
        ASSERT_NE(dlg, nullptr);
        TfrmGraph *graph = GraphWindow(dlg, QStringLiteral("Household-%1-Graph.png").arg(c.Name));
        if (!graph) {
            ADD_FAILURE() << "no chart: " << caught->Messages.join("; ").toStdString();
            caught->Messages.clear();
            dlg->ForceClose();
            continue;
        }
        // Found by title rather than by index, so other series in the same chart may stand before
        // or after it. Null is left when no title matches.
        const TGraph *line = nullptr;
        for (int g = 0; g < graph->Builder()->GetGraphCount(); ++g)
            if (graph->Builder()->GetGraph(g)->Title() == c.Series)
                line = graph->Builder()->GetGraph(g);
        // Both checks are fatal: the first guards the pointer used next, the second keeps the loop
        // from reading past the end of the expected values.
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->PointCount(), c.Values.size());
        // The values are doubles that may come out of a division, so they are compared with a tiny
        // tolerance instead of exactly; the index tells which point is off.
        for (int i = 0; i < line->PointCount(); ++i)
            EXPECT_NEAR(line->Point(i).Value, c.Values.at(i), 1e-9) << i;
        graph->ForceClose();
        dlg->ForceClose();
        WindowTest::PumpEvents();
    }
}

// Each export is checked on two levels: the type and number format of each cell, and then its
// value, row by row in the order of the sheet.
TEST_F(ReportHouseholdFigures, EveryExportWritesDatesAsDatesMoneyAsNumbersAndTextsAsTexts)
{
    const QString user = UserName();
    // Dates are days after 30.12.1899: 01.01.2026 is 46023 (45292 for 2024, + 366 + 365),
    // so 10.01 is 46032, 15.01 46037, 20.01 46042, 10.02 46063, 12.02 46065, 15.02 46068.
    // Kinds: D a date cell, M money (a number shown with two decimals), N a number, T a text.
    struct TCase
    {
        const char *FormId;
        const char *Name;
        std::function<void(TCoatedObject *)> Setup;
        QStringList Headers;
        // One letter per column, so it must be as long as Headers and as each of the Rows: "DMMMT"
        // reads a date, three amounts and a text.
        QString Kinds;
        // The values as text: numbers without spaces or trailing zeros, dates as their day
        // numbers, so 50 000,00 is "50000" and 10.01.2026 is "46032".
        QList<QStringList> Rows;
    };
    // Without a grouping the dynamics go by day, so the two purchases of 15.01 make one row of 900
    // + 120 = 1020. In the cash flow the balance runs from row to row: the transfer first adds
    // 5000 to 56090, giving 61090, and its other side brings it back.
    const TCase cases[] = {
        {"IncomeExpenseDynamicsReportDlg", "Dynamics", {},
         {"Дата", "Доход", "Расход", "Баланс", "Валюта"}, "DMMMT",
         {{"46032", "50000", "0", "50000", "р."}, {"46037", "0", "1020", "-1020", "р."},
          {"46042", "8000", "0", "8000", "р."}, {"46063", "0", "1800", "-1800", "р."},
          {"46065", "0", "90", "-90", "р."}}},
        {"IncomeExpenseDetailedReportDlg", "Detailed", {},
         {"Дата", "Статья", "Доход", "Расход", "Валюта", "Счет", "Организация", "Пользователь"}, "DTMMTTTT",
         {{"46032", "Зарплата (проба)", "50000", "0", "р.", "Кошелек", "Банк", user},
          {"46037", "Говядина (проба)", "0", "900", "р.", "Кошелек", "Магазин (проба)", user},
          {"46037", "Батон (проба)", "0", "120", "р.", "Кошелек", "Магазин (проба)", user},
          {"46042", "Зарплата (проба)", "8000", "0", "р.", "Валютный", "Банк", user},
          {"46063", "Разное (проба)", "0", "1800", "р.", "Валютный", "Магазин (проба)", user},
          {"46065", "Батон (проба)", "0", "90", "р.", "Карта", "Магазин (проба)", user}}},
        // Two salaries of quantity 1; 3 + 2 loaves.
        {"IncomeExpenseByCommReportDlg", "ByComm", {},
         {"Статья", "Доход / Расход", "Кол-во", "Ед. изм.", "Сумма", "Валюта"}, "TTNTMT",
         {{"Зарплата (проба)", "Доход", "2", "", "58000", "р."},
          {"Батон (проба)", "Расход", "5", "шт", "210", "р."},
          {"Говядина (проба)", "Расход", "2", "кг", "900", "р."},
          {"Разное (проба)", "Расход", "1", "", "1800", "р."}}},
        {"IncomeExpenseByOrganizationReportDlg", "ByOrganization", {},
         {"Организация", "Доход / Расход", "Сумма", "Валюта"}, "TTMT",
         {{"Банк", "Доход", "58000", "р."}, {"Магазин (проба)", "Расход", "2910", "р."}}},
        {"IncomeExpenseByUserVLReportDlg", "ByUser", {}, {"Пользователь", "Доход", "Расход", "Баланс", "Валюта"},
         "TMMMT", {{user, "58000", "2910", "55090", "р."}}},
        {"IncomeExpenseByAccountReportDlg", "ByAccount", {}, {"Счет", "Доход", "Расход", "Баланс", "Валюта"},
         "TMMMT",
         {{"Валютный", "8000", "1800", "6200", "р."}, {"Карта", "0", "90", "-90", "р."},
          {"Кошелек", "50000", "1020", "48980", "р."}}},
        {"AccountBalanceReportDlg", "Balance", {}, {"Название", "Остаток", "Валюта"}, "TMT",
         {{"Валютный", "7200", "Рубль"}, {"Карта", "4910", "Рубль"}, {"Кошелек", "43980", "Рубль"}}},
        // Days from the first checkpoint (10.01, 0 before the salary) to the end, 12.01.
        {"AccountRemainsReportDlg", "Remains",
         [](TCoatedObject *f) {
             // The period is an object inside the filter, so its dates are set on it and not on
             // the filter itself.
             auto *range = static_cast<TDateRange *>(f->ObjectByName("DateRange"));
             // The period starts a day before the first operation, yet no row is expected for the
             // 9th; the last day is included, which makes three rows, 46032 to 46034.
             range->SetAttrValue("BeginDate", Day(2026, 1, 9));
             range->SetAttrValue("EndDate", Day(2026, 1, 12));
         },
         {"Период", "Минимум", "Максимум"}, "DMM",
         {{"46032", "0", "50000"}, {"46033", "50000", "50000"}, {"46034", "50000", "50000"}}},
        {"CashFlowReportDlg", "CashFlow", {}, {"Дата", "Тип", "Счет", "Сумма", "Валюта", "Остаток", "Валюта"},
         "DTTMTMT",
         {{"46032", "Доход", "Кошелек", "50000", "р.", "50000", "р."},
          {"46037", "Расход", "Кошелек", "-1020", "р.", "48980", "р."},
          {"46042", "Доход", "Валютный", "8000", "р.", "56980", "р."},
          {"46063", "Расход", "Валютный", "-1800", "р.", "55180", "р."},
          {"46063", "Курсовая разница", "", "1000", "р.", "56180", "р."},
          {"46065", "Расход", "Карта", "-90", "р.", "56090", "р."},
          {"46068", "Перевод", "Карта", "5000", "р.", "61090", "р."},
          {"46068", "Перевод", "Кошелек", "-5000", "р.", "56090", "р."}}},
        {"MoneyTypeRateDynamicsReportDlg", "Rates",
         [this](TCoatedObject *f) { f->SetAttrValue("BuyMoneyType", IdToStr(Usd)); },
         {"Продаем", "Покупаем", "Дата", "Курс"}, "TTDN",
         {{"Рубль", "Доллар", "46023", "80"}, {"Рубль", "Доллар", "46054", "90"}}},
        {"PriceDynamicsReportDlg", "Prices", [this](TCoatedObject *f) { f->SetAttrValue("Comm", Loaf); },
         {"Дата", "Цена", "Валюта", "Место покупки"}, "DMTT",
         {{"46037", "40", "р.", "Магазин (проба)"}, {"46065", "45", "р.", "Магазин (проба)"}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TfrmReportDlg *dlg = OpenReport(QLatin1String(c.FormId), c.Setup);
        ASSERT_NE(dlg, nullptr);
        const std::unique_ptr<XlsxTest::TWorkbook> book = Export(dlg);
        // A failed export is reported with its messages and skipped, as the cells below cannot be
        // read without a workbook.
        if (!book) {
            ADD_FAILURE() << "no export: " << caught->Messages.join("; ").toStdString();
            caught->Messages.clear();
            dlg->ForceClose();
            continue;
        }
        QStringList headers;
        // The column number is added to the letter A, which serves for up to 26 columns; the
        // widest export here has eight.
        for (qsizetype col = 0; col < c.Headers.size(); ++col)
            headers << book->Cell(QChar(char16_t(u'A' + col)) + QStringLiteral("3")).Value;
        EXPECT_EQ(headers, c.Headers);
        // MaxRow counts from zero: with five data rows the last one is sheet row 8, so MaxRow is 7
        // = 2 + 5. A totals row or an empty row too many fails here.
        EXPECT_EQ(book->MaxRow, 2 + int(c.Rows.size()));
        QList<QStringList> rows;
        // Goes by the rows in the sheet, not by the expected ones, so surplus rows show up in the
        // comparison. With MaxRow 7, r runs from 0 to 4 and reads sheet rows 4 to 8.
        for (int r = 0; r <= book->MaxRow - 3; ++r) {
            QStringList row;
            for (qsizetype col = 0; col < c.Kinds.size(); ++col) {
                const QString name = QChar(char16_t(u'A' + col)) + QString::number(r + 4);
                const XlsxTest::TCell cell = book->Cell(name);
                const QChar kind = c.Kinds.at(col);
                // "s" is the workbook format's type for a shared string. An empty cell, such as
                // the account of a rate difference, may have any type.
                if (kind == u'T') {
                    EXPECT_TRUE(cell.Value.isEmpty() || cell.Type == "s") << name.toStdString();
                    row << cell.Value;
                    continue;
                }
                // In the workbook format a cell without a type is a number, the same as one marked
                // "n". A date is a number too and differs by its format alone.
                EXPECT_TRUE(cell.Type.isEmpty() || cell.Type == "n") << name.toStdString() << " " << cell.Type.toStdString();
                // Twelve significant digits drop the tail of binary arithmetic, and whole amounts
                // of this size come out without an exponent, as the expected rows write them.
                row << QString::number(cell.Value.toDouble(), 'g', 12);
                const QString format = book->StyleOf(name).NumFmt;
                // A plain number, a quantity or a rate, has no format prescribed here; dates and
                // amounts must carry exactly theirs.
                if (kind != u'N') {
                    EXPECT_EQ(format, kind == u'D' ? "dd.mm.yyyy" : "#,0.00") << name.toStdString();
                }
            }
            rows << row;
        }
        // Compared as a whole, so the order of the rows counts, and a failure shows both tables.
        EXPECT_EQ(rows, c.Rows);
        dlg->ForceClose();
        WindowTest::PumpEvents();
    }
}

// Looks at where the texts stand, not at what they say: ReportLayout examines each page, and a
// case passes when it has nothing to list. Groupings are varied because they bring different
// templates into use.
TEST_F(ReportHouseholdFigures, EveryPrintedReportLaysItsFieldsOutApartAndWhole)
{
    // Every template of the menu's reports, with the household's longest texts: both money
    // types unconverted, quantities, groups, and a credit for the credit report.
    auto credit = NewCredit("Ипотека", A, 10000, Day(2026, 1, 10));
    // The payment is added before the credit is saved, and both before any dialog opens, so the
    // credit report at the end of the cases has something to lay out.
    AddPayment(*credit, Day(2026, 2, 10), 1000, 100, cpsExecuted);
    credit->Save();
    // Makes a Setup that sets one attribute. The value is copied into it; the name is kept as a
    // pointer, which is sound for string literals but would not be for a temporary string.
    const auto set = [](const char *attr, const TVariant &value) {
        return [attr, value](TCoatedObject *f) { f->SetAttrValue(QLatin1String(attr), value); };
    };
    // Null takes away the common money type, so the amounts stay in roubles and dollars side by
    // side, giving the pages more to fit than a converted report has.
    const auto noMoneyType = [](TCoatedObject *f) { f->SetAttrValue("MoneyType", TVariant::Null()); };
    struct TCase
    {
        const char *FormId;
        const char *Name;
        std::function<void(TCoatedObject *)> Setup;
    };
    // A case without a Setup, such as the converted cash flow, keeps the filter as the dialog was
    // opened with it, beside its twin with the money type taken away.
    const TCase cases[] = {
        {"IncomeExpenseDynamicsReportDlg", "DynamicsDays", noMoneyType},
        {"IncomeExpenseDynamicsReportDlg", "DynamicsWeeks", set("Groupping", qint32(iedrgWeek))},
        {"IncomeExpenseDynamicsReportDlg", "DynamicsMonths", set("Groupping", qint32(iedrgMonth))},
        {"IncomeExpenseDetailedReportDlg", "Detailed", noMoneyType},
        {"IncomeExpenseDetailedReportDlg", "DetailedWQty", set("ShowQty", true)},
        {"IncomeExpenseByOrganizationReportDlg", "ByOrganization", noMoneyType},
        {"IncomeExpenseByOrganizationReportDlg", "ByOrganizationGroup", set("Groupping", qint32(ierrgGroup))},
        {"IncomeExpenseByUserVLReportDlg", "ByUser", noMoneyType},
        {"IncomeExpenseByCommReportDlg", "ByComm", noMoneyType},
        {"IncomeExpenseByCommReportDlg", "ByCommGroup", set("Groupping", qint32(ierrgGroup))},
        {"IncomeExpenseByAccountReportDlg", "ByAccount", noMoneyType},
        {"IncomeExpenseByAccountReportDlg", "ByAccountGroup", set("Groupping", qint32(ierrgGroup))},
        {"AccountBalanceReportDlg", "Balance", noMoneyType},
        {"AccountBalanceReportDlg", "BalanceGroup", set("Groupping", qint32(1))},
        {"AccountRemainsReportDlg", "RemainsWeeks", set("GroupType", qint32(argtWeeks))},
        {"CashFlowReportDlg", "CashFlow", noMoneyType},
        {"CashFlowReportDlg", "CashFlowConverted", {}},
        {"CashFlowReportDlg", "CashFlowMonths", set("GroupType", qint32(3))},
        {"MoneyTypeRateDynamicsReportDlg", "Rates", {}},
        {"PriceDynamicsReportDlg", "Prices", [this](TCoatedObject *f) { f->SetAttrValue("Comm", Loaf); }},
        {"CreditReportDlg", "Credits", {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TfrmReportDlg *dlg = OpenReport(QLatin1String(c.FormId), c.Setup);
        ASSERT_NE(dlg, nullptr);
        TFreeRepBasedReport *report = PrintedReport(dlg, QStringLiteral("Household-%1-Layout.png").arg(c.Name));
        // A report without pages counts as a failure too: with no page to examine, the list of
        // problems would stay empty and the case would pass.
        if (!report || report->Pages().isEmpty()) {
            ADD_FAILURE() << "no report: " << caught->Messages.join("; ").toStdString();
            caught->Messages.clear();
            dlg->ForceClose();
            continue;
        }
        // Problems of all pages are gathered first, so one run names each of them instead of
        // stopping at the first bad page.
        QStringList problems;
        for (const TPreparedPage &page : report->Pages())
            problems << ReportLayout::Problems(page);
        EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
        dlg->ForceClose();
        WindowTest::PumpEvents();
    }
}

// The fixture for what a dialog says when it cannot or need not ask for something. It presses the
// buttons without expecting a window, unlike the helpers that hand back a report or a chart.
class ReportHouseholdChecks : public ReportHousehold
{
protected:
    // The dialog's Отчет (0), График (1) or В Excel (2) as the user presses it.
    void Press(TfrmReportDlg *dlg, int output)
    {
        // The dialog is brought to the front first, because a window opened before may have taken
        // the keyboard, and the tests look at where the focus ends up.
        Activate(dlg);
        // The report has one action in all dialogs. The chart and the export sit either on the
        // extra button and in its menu or on two buttons of their own, and visibility of the extra
        // button tells which. Any output besides 0 and 1 means the export.
        if (output == 0)
            dlg->aOK->trigger();
        else if (dlg->abExtra->isVisible())
            output == 1 ? dlg->abExtra->click() : dlg->miExcel->trigger();
        else
            output == 1 ? dlg->btnGraph->click() : dlg->btnExcel->click();
        // The caller checks balloons, focus and windows right after the press, so the events it
        // raised must have run by then.
        WindowTest::PumpEvents();
    }
};

// Each case takes the money type away, presses one output and expects the refusal to show in the
// dialog itself, at the empty field.
TEST_F(ReportHouseholdChecks, AReportWithoutItsMoneyTypePointsAtTheMoneyTypeEditor)
{
    // No money type where one is needed: the balloon at the editor, the keyboard in it, no
    // message box and no window.
    struct TCase
    {
        const char *FormId;
        int Output;
    };
    // The account remains and the prices refuse all three outputs. The cash flow and the report by
    // article are listed with the chart alone: printed, they do without a common money type.
    const TCase cases[] = {{"AccountRemainsReportDlg", 0}, {"AccountRemainsReportDlg", 1},
                           {"AccountRemainsReportDlg", 2}, {"PriceDynamicsReportDlg", 0},
                           {"PriceDynamicsReportDlg", 1},  {"PriceDynamicsReportDlg", 2},
                           {"CashFlowReportDlg", 1},       {"IncomeExpenseByCommReportDlg", 1}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.FormId << " " << c.Output);
        // The article is filled in where the filter has one, so that the money type is the field
        // that is missing. FindAttr gives a negative index for an attribute the filter lacks, and
        // setting it unasked could raise an error.
        TfrmReportDlg *dlg = OpenReport(QLatin1String(c.FormId), [this](TCoatedObject *f) {
            f->SetAttrValue("MoneyType", TVariant::Null());
            if (f->FindAttr("Comm") >= 0)
                f->SetAttrValue("Comm", Loaf);
        });
        ASSERT_NE(dlg, nullptr);
        // Counted with the dialog already open, over the program's manager and the test's own,
        // since a preview or a chart may belong to either. The same sum after the press means no
        // window was added.
        const qsizetype windows = GetFormManager().AllInstances().size() + manager.AllInstances().size();
        Press(dlg, c.Output);
        // The editor is looked up by the field it edits, so the test does not depend on the
        // control's name, which may differ between the dialogs.
        QWidget *editor = FindControlByFieldNames(dlg, {QStringLiteral("MoneyType")}, false, dlg->GetFilter());
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(dlg->bhError->isVisible());
        // The refusal speaks of the report: nothing is being saved.
        EXPECT_EQ(dlg->bhError->lblHeader->text(), "Невозможно построить отчет");
        EXPECT_EQ(dlg->bhError->lblText->text(), "Требуется указать значение поля");
        // The keyboard must be in the very editor the balloon points at, so the user can choose a
        // money type at once.
        EXPECT_EQ(QApplication::focusWidget(), editor);
        // Where every output needs a money type, the empty field reads as nothing chosen,
        // not as a choice of the documents' own money types.
        const bool alwaysRequired = QLatin1String(c.FormId) == QLatin1String("AccountRemainsReportDlg")
                                    || QLatin1String(c.FormId) == QLatin1String("PriceDynamicsReportDlg");
        if (alwaysRequired) {
            EXPECT_EQ(qobject_cast<QLineEdit *>(editor)->text(), "");
        }
        // The refusal ends the command by an abort, which the test's handler records; any second
        // message would mean that a box was shown as well.
        EXPECT_EQ(caught->Messages, QStringList{"Operation aborted"}) << "the silent abort only";
        EXPECT_EQ(GetFormManager().AllInstances().size() + manager.AllInstances().size(), windows);
        if (c.Output == 0 && QLatin1String(c.FormId) == QLatin1String("AccountRemainsReportDlg"))
            Shot(dlg, "Household-RemainsWithoutMoneyType.png");
        caught->Messages.clear();
        // The hint is taken down before its dialog closes, so it is not left over when the next
        // case opens.
        dlg->bhError->CancelHint();
        dlg->ForceClose();
        WindowTest::PumpEvents();
    }
}

// Two halves on the same month: with nothing to convert the missing rate must go unnoticed, and a
// single dollar expense must then bring up an error that names the report, both money types and
// the day.
TEST_F(ReportHouseholdChecks, ARateIsAskedForOnlyWhereAnAmountIsConvertedAndAMissingOneNamesItsReport)
{
    // December 2025 lies before the first rate, and nothing moved: every report runs in roubles
    // without a rate, the dollar account's 0 $ needing none.
    const auto december = [](TCoatedObject *f) {
        // Shared by both halves, so the expense added later is the one thing that differs between
        // the runs.
        auto *range = static_cast<TDateRange *>(f->ObjectByName("DateRange"));
        range->SetAttrValue("BeginDate", Day(2025, 12, 1));
        range->SetAttrValue("EndDate", Day(2025, 12, 31));
    };
    for (const char *formId : {"CashFlowReportDlg", "AccountRemainsReportDlg", "IncomeExpenseByCommReportDlg"}) {
        SCOPED_TRACE(formId);
        TfrmReportDlg *dlg = OpenReport(QLatin1String(formId), december);
        ASSERT_NE(dlg, nullptr);
        TFreeRepBasedReport *report = PrintedReport(dlg, QStringLiteral("Household-December-%1.png").arg(formId));
        EXPECT_NE(report, nullptr);
        // Checked beside the report itself, because a report could come out and still have raised
        // a message about the rate.
        EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
        caught->Messages.clear();
        dlg->ForceClose();
        WindowTest::PumpEvents();
    }
    // 5 $ spent on 20.12.2025 must be converted, and no rate is known before 01.01.2026.
    SaveItems<TExpense>(U, Day(2025, 12, 20), {{Misc, 1, 5}});
    // Opened after the expense is saved, with the same December period, which contains the 20th.
    TfrmReportDlg *dlg = OpenReport(QStringLiteral("IncomeExpenseByCommReportDlg"), december);
    ASSERT_NE(dlg, nullptr);
    // Pressed directly instead of through PrintedReport, as here the message is the expected
    // outcome and not a report.
    Press(dlg, 0);
    // The date in the message is the day of the expense, not the end of the period or today: the
    // rate is sought for the day of the operation.
    EXPECT_EQ(caught->Messages, QStringList{"Для отчета \"Доходы и расходы по статьям\" не найден курс обмена валют "
                                            "\"Доллар\" и \"Рубль\" на 20.12.2025"});
    caught->Messages.clear();
}


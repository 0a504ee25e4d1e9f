/*
 * Prints the detailed report and checks its layout as well as its content. The first test hands
 * both templates to ExpectPages; the second looks through the items of a prepared page, picks out
 * the header, the date cells and the remark by their text, and measures the distances between
 * them. One date cell stands for one row, which is why dates are enough to follow the row spacing.
 */
#include "IncomeExpenseReportsTestEnv.h"
#include "ReportLayoutCheck.h"
#include "UVLIncomeExpenseDetailedReport.h"
#include "UVLIncomeExpenseDetailedReportData.h"
#include "UVLExpense.h"
#include "UVLIncome.h"

#include <QRegularExpression>

namespace {

TEST_F(IncomeExpenseReports, DetailedTemplatesPrintTheHousehold)
{
    struct TCase
    {
        const char *Name;
        bool ShowQty, ShowRemarks;
    };
    // Each case switches both options together; the mixed settings are covered by the layout test
    // below.
    const TCase cases[] = {{"IncomeExpenseDetailed", false, false}, {"IncomeExpenseDetailedWQty", true, true}};
    for (const TCase &c : cases) {
        TIncomeExpenseDetailedReportData data;
        SetPeriod(*data.Filter());
        data.Filter()->SetAttrValue("ShowQty", c.ShowQty);
        data.Filter()->SetAttrValue("ShowRemarks", c.ShowRemarks);
        ExpectPages(c.Name, *TFreeRepBasedReport::Make<TIncomeExpenseDetailedReport>(&data));
    }
}

// The household's lines and a salary of seven digits, one row each: in the header's type size and
// one text line apart, but for a line whose remarks are shown, which takes a line of its own below;
// every text whole and apart from the next.
TEST_F(IncomeExpenseReports, DetailedRowsPrintInTheHeadersSizeAndTakeALineOnlyForTheirRemarks)
{
    // A seven-digit sum makes the widest amount on the page, the one most likely to touch its
    // neighbour.
    SaveItems<TIncome>(B, Day(2026, 3, 15), {{Salary, 1, 1234567.89}});
    const QString remark = QStringLiteral("Мраморная, с рынка у Петровых");
    // Written straight to the table, so the saved expense need not be loaded and saved again. It
    // reaches each line of beef; the household has one.
    Exec(QStringLiteral("UPDATE %1 SET Remarks = ? WHERE Comm = ?").arg(TExpenseItem::GetTableName()),
         {remark, Beef});
    // Anchored at both ends, so a date inside a longer text, such as a period in a heading, is not
    // counted as a row.
    const QRegularExpression date(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}$"));
    for (const bool qty : {false, true})
        for (const bool remarks : {false, true}) {
            SCOPED_TRACE(testing::Message() << (qty ? "with quantities" : "sums only")
                                            << (remarks ? ", remarks" : ", no remarks"));
            TIncomeExpenseDetailedReportData data;
            SetPeriod(*data.Filter());
            data.Filter()->SetAttrValue("ShowQty", qty);
            data.Filter()->SetAttrValue("ShowRemarks", remarks);
            const auto report = TFreeRepBasedReport::Make<TIncomeExpenseDetailedReport>(&data);
            // Fatal, because first() needs a page to exist and positions can be compared only
            // within one page.
            ASSERT_EQ(report->Pages().size(), 1);
            const TPreparedPage &page = report->Pages().first();
            const TPreparedItem *header = nullptr, *remarkItem = nullptr;
            QList<const TPreparedItem *> dates;
            for (const TPreparedItem &item : page.Items) {
                if (item.Text == QStringLiteral("Статья"))
                    header = &item;
                else if (date.match(item.Text).hasMatch())
                    dates << &item;
                else if (item.Text == remark)
                    remarkItem = &item;
            }
            // Also fatal: the header is dereferenced in the loop below.
            ASSERT_NE(header, nullptr);
            // 01.03 the salary, 02.03 the beef (with the remark), the misc and the loaf, 05.03, 10.03, 15.03.
            ASSERT_EQ(dates.size(), 7);
            EXPECT_EQ(remarkItem != nullptr, remarks);
            for (qsizetype i = 0; i < dates.size(); ++i) {
                EXPECT_EQ(dates.at(i)->FontSize, header->FontSize) << i;
                if (i == 0)
                    continue;
                // Measured from top to top. Rows touch, so the pitch equals the height of the
                // upper row. Beef is row 1 and its remark lies under it, so only the step from row
                // 1 to row 2 grows by the height of the remark.
                const double pitch = dates.at(i)->Rect.top() - dates.at(i - 1)->Rect.top();
                const double below = remarkItem && i == 2 ? remarkItem->Rect.height() : 0;
                EXPECT_NEAR(pitch, dates.at(i - 1)->Rect.height() + below, 0.01) << i;
            }
            if (remarkItem) {
                // The remark starts exactly where the beef row ends, with neither a gap nor an
                // overlap.
                EXPECT_NEAR(remarkItem->Rect.top(), dates.at(1)->Rect.bottom(), 0.01);
                EXPECT_GT(remarkItem->Rect.height(), 2); // a line of 7 points
            }
            EXPECT_EQ(ReportLayout::Problems(page), QStringList());
            // The two suffixes give the four combinations four different names, so no picture
            // takes the name of another.
            ShotFirstPage(QStringLiteral("IncomeExpenseDetailed%1%2").arg(qty ? "WQty" : "", remarks ? "Remarks" : ""),
                          *report);
        }
}

} // namespace

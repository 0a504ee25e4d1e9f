/*
 * Checks the detailed report, which has a row per line of a movement, on three levels: the rows of
 * the data, the choice of the print template, and the Excel export. The export tests write a
 * workbook to a temporary directory and read it back cell by cell. Columns depend on the filter,
 * so the same field has a different letter with and without quantities. In the sheet the title is
 * in row 1, the headers are in row 3 and the data starts in row 4.
 */
#include "IncomeExpenseTestEnv.h"
#include "UVLIncomeExpenseDetailedReport.h"
#include "UVLIncomeExpenseDetailedReportData.h"
#include "UKExcelData.h"
#include "UKSysUtils.h"
#include "XlsxTestReader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class IncomeExpenseDetailedData : public IncomeExpenseData
{
protected:
    // Lines of one day, one of them with a quantity, a price and a remark.
    void SaveDay()
    {
        // A small sum on an earlier day: it has to come first by date although its amount is the
        // lowest but one of the expenses and salary saved here reversed by date alone.
        SaveLines<TExpense>(A, Day(2026, 3, 1), {{Loaf, 2}});
        // Built by hand because the SaveLines calls in these tests give a commodity and a sum,
        // with no place for a quantity or a remark.
        TExpense e;
        e.SetAttrValue("Account", A);
        e.SetAttrValue("TransferDate", Day(2026, 3, 2));
        e.SetAttrValue("UserVL", User);
        const struct
        {
            TId Comm;
            double Qty, Price;
            // Misc, 2 * 15 = 30, is added before beef at 100, so the order of entry differs from
            // the expected order by amount.
            const char *Remarks;
        } lines[] = {{Misc, 2, 15, "на рынке"}, {Beef, 1, 100, ""}};
        for (const auto &l : lines) {
            auto *line = static_cast<TContentItem *>(e.Items->Add());
            line->SetAttrValue("Comm", l.Comm);
            line->SetAttrValue("Qty", l.Qty);
            line->SetAttrValue("Price", l.Price);
            line->SetAttrValue("Remarks", QString::fromUtf8(l.Remarks));
        }
        // One save on the expense stores its lines too; they are not saved one by one.
        e.Save();
        SaveLines<TIncome>(A, Day(2026, 3, 2), {{Salary, 10}});
    }
};

TEST_F(IncomeExpenseDetailedData, SameDayMovementsComeByDecreasingAmount)
{
    SaveDay();
    TIncomeExpenseDetailedReportData data;
    data.Prepare();
    data.Execute();
    QStringList rows;
    for (int i = 0; i < data.RowCount(); ++i) {
        const TAttrList *r = data.GetRow(i);
        // The id is shown as the fixture's short name for the commodity, which keeps the expected
        // rows readable.
        rows << QStringLiteral("%1 %2 %3")
                    .arg(FormatDateTime(QStringLiteral("dd.mm"), r->GetValue(data.FieldIndex("TransferDate")).AsDateTime()),
                         Names.value(r->GetValue(data.FieldIndex("Comm")).AsInt64()))
                    .arg(r->GetValue(data.FieldIndex("Total")).AsDouble(), 0, 'f', 2);
    }
    // The date sorts first, then the amount from high to low. Incomes are not set apart: the
    // salary of 10 follows the expense of 30.
    EXPECT_EQ(rows, QStringList({"01.03 loaf 2.00", "02.03 beef 100.00", "02.03 misc 30.00", "02.03 salary 10.00"}));
    // The unit's name is among the fields even though this filter did not ask for quantities.
    EXPECT_GE(data.FindFieldIndex("Comm.UnitType.ShortName"), 0);
}

TEST_F(IncomeExpenseDetailedData, TheTemplateFollowsQuantitiesAndTheKindsOfMovements)
{
    struct TCase
    {
        bool ShowQty, Income, Expenses;
        const char *Expected;
    };
    // The template with quantities needs ShowQty and at least one of incomes and expenses.
    const TCase cases[] = {
        {false, true, true, "Reports\\IncomeExpenseDetailed.frf"},
        {true, true, true, "Reports\\IncomeExpenseDetailedWQty.frf"},
        {true, false, true, "Reports\\IncomeExpenseDetailedWQty.frf"},
        {true, true, false, "Reports\\IncomeExpenseDetailedWQty.frf"},
        // Only transfers and fees: no quantities to show.
        {true, false, false, "Reports\\IncomeExpenseDetailed.frf"},
    };
    for (const TCase &c : cases) {
        TIncomeExpenseDetailedReportData data;
        data.Filter()->SetAttrValue("ShowQty", c.ShowQty);
        data.Filter()->SetAttrValue("IncludeIncome", c.Income);
        data.Filter()->SetAttrValue("IncludeExpenses", c.Expenses);
        // Neither Prepare nor Execute has run at this point: the choice rests on the filter alone.
        EXPECT_EQ(TIncomeExpenseDetailedReport::TemplateFileName(&data), c.Expected)
            << c.ShowQty << c.Income << c.Expenses;
    }
}

TEST_F(IncomeExpenseDetailedData, ExportShowsQuantitiesAndRemarksWhenAsked)
{
    SaveDay();
    // The directory is deleted with this object, so it has to outlive the reading of both
    // workbooks.
    QTemporaryDir dir;
    // Takes the data by reference and makes a new exporter and workbook for each call, so a second
    // export reflects the filter as it stands then.
    const auto exportBook = [&dir](TIncomeExpenseDetailedReportData &data, const QString &name) {
        TIncomeExpenseDetailedReportTableExporter exporter(&data);
        TExcelData excel;
        exporter.ExportTable(excel);
        const QString path = dir.filePath(name);
        excel.SaveToFile(path);
        return XlsxTest::TWorkbook(path);
    };
    TIncomeExpenseDetailedReportData data;
    const XlsxTest::TWorkbook plain = exportBook(data, "plain.xlsx");
    EXPECT_EQ(plain.Cell("A1").Value, "Доходы и расходы детально");
    // Date, commodity, income, expense, money type, account, organization, user.
    EXPECT_TRUE(plain.Has("H3"));
    EXPECT_FALSE(plain.Has("I3"));
    // Row 4 is the loaf of the 1st, so row 5 is the largest line of the 2nd.
    EXPECT_EQ(plain.Cell("B5").Value, "Говядина (проба)");

    // Quantity and price go in after the commodity and the remark goes last: 8 + 3 = 11 columns,
    // up to K. Fields after the commodity move two letters to the right, the account for example
    // from F to H.
    data.Filter()->SetAttrValue("ShowQty", true);
    data.Filter()->SetAttrValue("ShowRemarks", true);
    const XlsxTest::TWorkbook full = exportBook(data, "full.xlsx");
    EXPECT_TRUE(full.Has("K3"));
    EXPECT_FALSE(full.Has("L3"));
    // Row 6: the misc line of the 2nd, two at 15.
    EXPECT_EQ(full.Cell("B6").Value, "Разное (проба)");
    EXPECT_DOUBLE_EQ(full.Cell("C6").Value.toDouble(), 2);
    EXPECT_DOUBLE_EQ(full.Cell("D6").Value.toDouble(), 15);
    EXPECT_DOUBLE_EQ(full.Cell("F6").Value.toDouble(), 30);
    EXPECT_EQ(full.Cell("K6").Value, "на рынке");
    EXPECT_EQ(full.Cell("H6").Value, "Кошелек");
}

// A price converted into another money type is written as the printed report shows it, to the
// kopeck: 10,02 dollars at 90,75 are 909,315 roubles, which a double holds as 909,31499...; the
// print and the expense beside it say 909,32, and so does the sheet's price.
TEST_F(IncomeExpenseDetailedData, ExportWritesConvertedPricesToTheKopeckAsPrinted)
{
    // The rate is dated before the purchase, so it is in force on the day of the expense.
    SaveRate(Usd, Rub, 90.75, Day(2026, 1, 1));
    // U is a dollar account, which makes the target money type below convert the line.
    SaveLines<TExpense>(U, Day(2026, 3, 2), {{Loaf, 10.02}});
    TIncomeExpenseDetailedReportData data;
    data.Filter()->SetAttrValue("MoneyType", Rub);
    data.Filter()->SetAttrValue("ShowQty", true);
    TIncomeExpenseDetailedReportTableExporter exporter(&data);
    TExcelData excel;
    exporter.ExportTable(excel);
    QTemporaryDir dir;
    const QString path = dir.filePath("converted.xlsx");
    excel.SaveToFile(path);
    const XlsxTest::TWorkbook book(path);
    // Date, commodity, quantity, price, income, expense.
    EXPECT_EQ(book.Cell("B4").Value, "Батон (проба)");
    // Compared exactly, not within a tolerance: the cell must read back as the double written
    // 909.32. An unrounded 909.315 would fail here.
    EXPECT_EQ(book.Cell("D4").Value.toDouble(), 909.32) << book.Cell("D4").Value.toStdString();
    EXPECT_EQ(book.Cell("F4").Value.toDouble(), 909.32) << book.Cell("F4").Value.toStdString();
}

} // namespace

/*
 * Checks what the credit report prints and exports, over the same stored credits as the tests of
 * its data. One test feeds a small layout of its own to the report to see the results of the
 * functions a template can call; another prints the default template and looks for expected lines;
 * the last writes a spreadsheet and reads it back from disk. In each, the filter is set on
 * TCreditReportData before the report or exporter runs.
 */
#include "CreditReportTestEnv.h"
#include "TextReportTemplate.h"
#include "WindowTestSupport.h"
#include "XlsxTestReader.h"
#include "UKExcelData.h"
#include "UKReportPainter.h"
#include "UVLCreditReport.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

class CreditReport : public TCreditReportDbTest
{
protected:
    // Every item's text, page by page.
    static QStringList PageTexts(const TFreeRepBasedReport &report)
    {
        QStringList texts;
        for (const TPreparedPage &page : report.Pages())
            texts << page.Texts();
        return texts;
    }
    // A dollar borrowing of the bank beside its rouble ones.
    TId SaveDollarBorrowing()
    {
        // The money type follows from account U, which is kept in dollars. The bank then has
        // credits in two money types, so its totals need two lines.
        auto c = NewCredit("Долларовый", U, 300, Day(2026, 1, 12));
        AddPayment(*c, Day(2026, 2, 12), 100, 7, cpsExecuted);
        c->Save();
        return c->Id();
    }
    QTemporaryDir dir;
};

TEST_F(CreditReport, FunctionsGiveOneLinePerMoneyTypeAndTheKindsCaptions)
{
    SaveCredits();
    SaveDollarBorrowing();
    // Groups by kind (K) and inside it by organization (O), each with a footer calling the total
    // functions. The inner footer is printed first, so the organization's TotalCreditSum comes
    // before the kind's Principal in the texts. Sums and signs are separate texts whose lines have
    // to run in the same order, or a sum would stand beside the wrong sign.
    const auto layout = std::make_shared<TTextReportTemplate>(
        QStringLiteral(
            "<Report>"
            "<Band type=\"GroupHeader\" height=\"6\" name=\"K\" condition=\"[ObjType]\">"
            "<Text width=\"100\" height=\"6\">kind [GetObjTypeDisplay(ObjType)]</Text></Band>"
            "<Band type=\"GroupHeader\" height=\"6\" name=\"O\" condition=\"[Organization]\">"
            "<Text width=\"100\" height=\"6\">org [Organization.Name]</Text></Band>"
            "<Band type=\"MasterData\" height=\"6\"><Text width=\"100\" height=\"6\">[Name]</Text></Band>"
            "<Band type=\"GroupFooter\" height=\"6\" group=\"O\">"
            "<Text width=\"100\" height=\"6\">[GetOrgValue(ObjType, Organization, 'TotalCreditSum')]</Text>"
            "<Text left=\"100\" width=\"50\" height=\"6\">[GetOrgMoneyType(ObjType, Organization)]</Text>"
            "</Band>"
            "<Band type=\"GroupFooter\" height=\"6\" group=\"K\">"
            "<Text width=\"100\" height=\"6\">[GetTotalValue(ObjType, 'Principal')]</Text>"
            "<Text left=\"100\" width=\"50\" height=\"6\">[GetTotalMoneyType(ObjType)]</Text>"
            "</Band></Report>"),
        QStringLiteral("CreditReportProbe"));
    TCreditReportData data;
    const QStringList texts = PageTexts(*TFreeRepBasedReport::Make<TCreditReport>(layout, &data));
    // The second pair is the principal paid for the kind: 1 000 + 300 = 1 300 roubles and 100
    // dollars.
    const QStringList expected = {
        "kind Кредиты (я должен)", "org Банк", "Автокредит", "Долларовый", "Ипотека", "Новый", "Списанный",
        // 10 500 + 10 000 + 2 000 + 1 000 roubles, 300 dollars; rouble ids come first.
        "23 500,00\r\n300,00", "р.\r\n$",
        "1 300,00\r\n100,00", "р.\r\n$",
        "kind Займы (мне должны)", "org Фонд", "Займ другу", "500,00", "$", "500,00", "$"};
    EXPECT_EQ(texts, expected);
}

TEST_F(CreditReport, TemplatePrintsTheFilterTheGroupsAndTheirTotals)
{
    SaveCredits();
    TCreditReportData data;
    data.Filter()->SetAttrValue("Borrowings", IdsToText({Mortgage, Car}));
    data.Filter()->SetAttrValue("Organizations", IdToStr(Bank));
    const auto report = TFreeRepBasedReport::Make<TCreditReport>(&data);
    const QStringList texts = PageTexts(*report);
    // Totals of the two borrowings: 10 000 + 10 500 = 20 500 in sums and 9 000 + 10 500 = 19 500
    // still owed. The filter line names them in the order of the ids given, mortgage first. Each
    // line has to equal a whole text, the leading spaces of the name included.
    for (const char *line : {"Кредиты и займы", "Валюта: Исходная валюта", "Кредиты (я должен): Ипотека, Автокредит",
                             "Займы (мне должны): Все", "Организации и контакты: Банк", "Счета: Все", "Пользователи: Все",
                             "Кредиты (я должен)", "Банк", "   Ипотека", "10 000,00", "1 000,00", "100,00",
                             "9 000,00", "Итого по организации:", "20 500,00", "19 500,00",
                             "Итого: Кредиты (я должен)"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(line))) << line << "\n" << texts.join("|").toStdString();
    // The lending belongs to another organization, so its group must not appear. contains()
    // compares whole texts, so the filter line that begins with the same words does not match.
    EXPECT_FALSE(texts.contains("Займы (мне должны)"));

    ASSERT_FALSE(report->Pages().isEmpty());
    QImage image(QSize(794, 1123), QImage::Format_RGB32); // A4 at 96 dpi
    image.fill(Qt::white);
    {
        // The inner block destroys the painter, which ends the painting before the image is saved.
        QPainter painter(&image);
        PaintPreparedPage(painter, report->Pages().first());
    }
    EXPECT_TRUE(image.save(WindowTest::ShotPath("CreditReport.png", dir.path())));
}

TEST_F(CreditReport, ExportHasTheTitleTheColumnsAndTheirCaptions)
{
    SaveCredits();
    TCreditReportData data;
    data.Filter()->SetAttrValue("Borrowings", IdToStr(Mortgage));
    TCreditReportTableExporter exporter(&data);
    TExcelData excel;
    exporter.ExportTable(excel);
    const QString path = dir.filePath("credit.xlsx");
    excel.SaveToFile(path);
    const XlsxTest::TWorkbook book(path);
    EXPECT_EQ(book.Cell("A1").Value, "Кредиты и займы");
    const char *captions[] = {"Кредит / Займ", "Организация / Контакт",     "Название", "Сумма",
                              "Гашение долга", "Обслуживание", "Остаток долга", "Валюта"};
    // The header's row is searched for in rows 1 to 4, so the test does not depend on how many
    // lines stand between the title and the table.
    int header = -1;
    for (int row = 1; row <= 4 && header < 0; ++row)
        if (book.Cell(QStringLiteral("A%1").arg(row)).Value == "Кредит / Займ")
            header = row;
    ASSERT_GT(header, 0);
    // Eight captions in columns A to H, in the order of the array.
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(book.Cell(QStringLiteral("%1%2").arg(QChar('A' + c)).arg(header)).Value, QString::fromUtf8(captions[c]))
            << c;
    // Lets the checks address rows relative to the header found above.
    const auto cell = [&](char column, int row) { return book.Cell(QStringLiteral("%1%2").arg(column).arg(row)).Value; };
    // Borrowing first, then the lending.
    EXPECT_EQ(cell('A', header + 1), "Кредит");
    EXPECT_EQ(cell('B', header + 1), "Банк");
    EXPECT_EQ(cell('C', header + 1), "Ипотека");
    EXPECT_DOUBLE_EQ(cell('D', header + 1).toDouble(), 10000);
    EXPECT_DOUBLE_EQ(cell('E', header + 1).toDouble(), 1000);
    EXPECT_DOUBLE_EQ(cell('F', header + 1).toDouble(), 100);
    EXPECT_DOUBLE_EQ(cell('G', header + 1).toDouble(), 9000);
    EXPECT_EQ(cell('H', header + 1), "р.");
    // The filter on borrowings does not touch lendings, so the lending follows the mortgage.
    EXPECT_EQ(cell('A', header + 2), "Займ");
    EXPECT_EQ(cell('B', header + 2), "Фонд");
}

} // namespace

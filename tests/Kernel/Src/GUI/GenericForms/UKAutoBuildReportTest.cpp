#include "ReportTestData.h"

#include "UKException.h"

#include <QFile>
#include <QTemporaryDir>

using namespace ReportTest;

TEST_F(TReportDbTest, ThreeRowsMakeOnePageWithGroupsTotalsAndFormats)
{
    AddThreeLines();
    auto report = MakeReport();
    ASSERT_EQ(report->GetPageCount(), 1);
    const TPreparedPage &page = report->Pages()[0];
    EXPECT_EQ(ItemText(page, "Title"), "Расходы");
    EXPECT_EQ(ItemText(page, "Period"), "Период: март 2024");
    // A group break between the food and the transport lines, each group with its own totals.
    EXPECT_EQ(ItemText(page, "GroupCaption", 0), "Группа Еда");
    // 10 and 20,50 are the totals of the two food lines, so the group shows 30,50; the transport
    // group starts again from nothing and shows 40,00.
    EXPECT_EQ(ItemText(page, "GroupTotal", 0), "Итого по группе: 30,50");
    EXPECT_EQ(ItemText(page, "GroupCount", 0), "Строк: 2");
    EXPECT_EQ(ItemText(page, "GroupCaption", 1), "Группа Транспорт");
    EXPECT_EQ(ItemText(page, "GroupTotal", 1), "Итого по группе: 40,00");
    EXPECT_EQ(ItemText(page, "GroupCount", 1), "Строк: 1");
    // A third occurrence must be missing, which proves that three rows gave exactly two groups.
    EXPECT_EQ(ItemText(page, "GroupCaption", 2), "<none>");
    EXPECT_EQ(ItemText(page, "Total", 1), "20,50");
    EXPECT_EQ(ItemText(page, "LineDate", 2), "07.03.2024");
    // The function got its arguments evaluated: the note of each line.
    EXPECT_EQ(ItemText(page, "Remark", 0), "бx");
    EXPECT_EQ(ItemText(page, "Remark", 2), "нx");
    // Unlike the group totals, these run over the whole report: 30,50 + 40,00 = 70,50, and 70,50 /
    // 3 rows = 23,50.
    EXPECT_EQ(ItemText(page, "GrandTotal"), "Всего: 70,50; средняя: 23,50");
    EXPECT_EQ(ItemText(page, "RowCount"), "Строк: 3");
    EXPECT_EQ(ItemText(page, "Extremes"), "От 10 до 40; конец");
    EXPECT_EQ(ItemText(page, "PageNo"), "Страница 1 из 1");

    // The long name stretches its line; the next line starts below it.
    QList<QRectF> names;
    for (const TPreparedItem &item : page.Items)
        if (item.Name == u"CommName")
            names << item.Rect;
    ASSERT_EQ(names.size(), 3);
    EXPECT_GT(names[1].height(), 6);
    // names[1] ends the food group and names[2] opens the transport group, so at least 8 + 7 = 15
    // must lie between them, counted from the stretched bottom of the long name. The 1e-6 absorbs
    // floating-point rounding.
    EXPECT_GE(names[2].top() + 1e-6, names[1].bottom() + 8 + 7); // footer and header between
}

TEST_F(TReportDbTest, ATextTakesTheLinesItsTextNeedsAndNoneWhenEmpty)
{
    // A row one line high, and its note below it only where there is one.
    AddThreeLines();
    // Only the second row keeps its note, so notes[0] is an empty text and notes[1] a filled one.
    Db.Exec("UPDATE RLLine SET Note = NULL WHERE Id <> 2");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Notes.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Note starts at 5, the very bottom of a band 5 high, and has no height of its own. The row
    // grows only by what the note's text needs.
    file.write(R"(<Report name="Заметки">
  <Band type="MasterData" height="5">
    <Text name="LineDate" left="0" top="0" width="30" height="5">[LineDate]</Text>
    <Text name="Note" left="30" top="5" width="100" height="0" size="7">[Note]</Text>
  </Band>
</Report>)");
    // Closing flushes the buffered text to disk; the template reads the file by its path and could
    // otherwise find it incomplete.
    file.close();
    auto report = MakeReport(std::make_shared<TFileFreeRepTemplate>(path));
    ASSERT_EQ(report->GetPageCount(), 1);
    QList<QRectF> dates, notes;
    // Whatever is not LineDate lands in notes, so the size check below would also reveal an
    // unexpected extra item.
    for (const TPreparedItem &item : report->Pages()[0].Items)
        (item.Name == u"LineDate" ? dates : notes) << item.Rect;
    ASSERT_EQ(dates.size(), 3);
    ASSERT_EQ(notes.size(), 3);
    // An empty text is still prepared as an item, only with no height, which is why three notes
    // are counted.
    EXPECT_NEAR(notes[0].height(), 0, 1e-9);
    EXPECT_NEAR(dates[1].top() - dates[0].top(), 5, 1e-9);
    // "отборное" at 7 points: one line of about 2.5 mm.
    EXPECT_GT(notes[1].height(), 2);
    EXPECT_LT(notes[1].height(), 4);
    // The row with the note pushes the next one down by 5 plus the measured height of the note,
    // while the row before it took exactly 5.
    EXPECT_NEAR(dates[2].top() - dates[1].top(), 5 + notes[1].height(), 1e-9);
}

TEST_F(TReportDbTest, ManyRowsRunOverPagesNumberedOfTheirCount)
{
    AddLines(200);
    auto report = MakeReport();
    const int pages = report->GetPageCount();
    ASSERT_GT(pages, 3);
    for (int p = 0; p < pages; ++p) {
        const TPreparedPage &page = report->Pages()[p];
        // Page 1 must already show the final count, which is known only once the last row has been
        // placed.
        EXPECT_EQ(ItemText(page, "PageNo"), QStringLiteral("Страница %1 из %2").arg(p + 1).arg(pages));
        // Nothing but the footer below the footer's top.
        for (const TPreparedItem &item : page.Items) {
            if (item.Name != u"PageNo" && item.Kind == TReportItemKind::Text) {
                // The limit works out at 279 on a page 297 high. Items of other kinds than text
                // are left out of this check.
                EXPECT_LE(item.Rect.bottom(), 297 - 10 - 8 + 1e-6) << item.Text.toStdString();
            }
        }
    }
    EXPECT_EQ(ItemText(report->Pages()[0], "Title"), "Расходы");
    EXPECT_EQ(ItemText(report->Pages()[1], "Title"), "<none>");
    // The figures are those of totals running from 1 to 200: 200 * 201 / 2 = 20100, and 20100 /
    // 200 = 100,50. The thousands separator is a no-break space, so an ordinary space here would
    // not match.
    EXPECT_EQ(ItemText(report->Pages()[pages - 1], "GrandTotal"), "Всего: 20\u00A0100,00; средняя: 100,50");
    int lines = 0;
    for (const TPreparedPage &page : report->Pages())
        for (const TPreparedItem &item : page.Items)
            lines += item.Name == u"Total";
    // A row dropped or printed twice at a page break would change this count.
    EXPECT_EQ(lines, 200);
}

TEST_F(TReportDbTest, NamesOnlyInConditionsAndArgumentsAreFetched)
{
    AddThreeLines();
    auto report = MakeReport();
    // Making the report is what puts these fields into Data. Note, for one, is also an argument of
    // the SHORT function and has to be fetched for it.
    for (const char *name : {"Comm.Parent", "Note", "Comm.Parent.Name", "Comm.Name", "Total", "LineDate"})
        EXPECT_GE(Data.FindFieldIndex(QString::fromLatin1(name)), 0) << name;
    // Built-ins and the calc fields' names are no columns.
    for (const char *name : {"PAGE#", "TOTALPAGES", "ReportTitle"})
        EXPECT_LT(Data.FindFieldIndex(QString::fromLatin1(name)), 0) << name;
    const QStringList names = TAutoBuildReport::CollectNames(report->Working());
    EXPECT_TRUE(names.contains("Comm.Parent"));
    EXPECT_FALSE(names.contains("PAGE#"));
}

TEST_F(TReportDbTest, TheTemplatesHandlersComeAfterTheReportsAnswers)
{
    AddThreeLines();
    IReportTemplatePtr t = Template();
    QStringList texts;
    // The value arrives already filled with the report's own answer, "март 2024", so the handler
    // can add to it instead of replacing it.
    t->GetReport()->OnGetValue = [](const QString &name, TVariant &value) {
        if (name == u"Period")
            value = value.AsString() + QStringLiteral(" (проверено)");
    };
    t->GetReport()->OnUserFunction = [&](const QString &name, const QString &a1, const QString &a2, const QString &a3,
                                         TVariant &value) {
        // The arguments come as they are written in the template, not evaluated: the field name
        // Note and the literal 'x' with its quotes. Only value holds a result, "бx" for the first
        // row.
        texts << name + u':' + a1 + u'|' + a2 + u'|' + a3;
        value = value.AsString() + u'!';
    };
    auto report = MakeReport(t);
    const TPreparedPage &page = report->Pages()[0];
    EXPECT_EQ(ItemText(page, "Period"), "Период: март 2024 (проверено)");
    EXPECT_EQ(ItemText(page, "Remark", 0), "бx!");
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts[0], "SHORT:Note|1|'x'");
}

TEST_F(TReportDbTest, NoRowsStillShowTheCalcFields)
{
    auto report = MakeReport();
    ASSERT_EQ(report->GetPageCount(), 1);
    const TPreparedPage &page = report->Pages()[0];
    EXPECT_EQ(ItemText(page, "Title"), "Расходы");
    EXPECT_EQ(ItemText(page, "GroupCaption"), "<none>");
    EXPECT_EQ(ItemText(page, "Total"), "<none>");
    // Over no rows the sum is zero and still formatted, whereas the average has no value and
    // prints as nothing.
    EXPECT_EQ(ItemText(page, "GrandTotal"), "Всего: 0,00; средняя: ");
    EXPECT_EQ(ItemText(page, "RowCount"), "Строк: 0");
    EXPECT_EQ(ItemText(page, "PageNo"), "Страница 1 из 1");
}

TEST_F(TReportDbTest, TwoReportsOfOneTemplateAreIndependent)
{
    AddThreeLines();
    IReportTemplatePtr t = Template();
    // Only whether the picture is null gets tested later, so its pixels need no filling.
    auto first = TFreeRepBasedReport::Make<TLinesReport>(t, Calc, &Data, QImage(8, 8, QImage::Format_RGB32));
    Db.Exec("DELETE FROM RLLine");
    AddLines(200);
    // The second report needs a data source of its own; the template and Calc are what the two
    // share.
    TLinesData otherData;
    auto second = TFreeRepBasedReport::Make<TLinesReport>(t, Calc, &otherData);
    // The table holds 200 lines by now, yet the first report still has one page, so it does not go
    // back to the database.
    EXPECT_EQ(first->GetPageCount(), 1);
    EXPECT_GT(second->GetPageCount(), 1);
    EXPECT_EQ(ItemText(first->Pages()[0], "PageNo"), "Страница 1 из 1");
    // A picture given to one report's copy reaches neither the template nor the other report.
    EXPECT_TRUE(t->GetReport()->Document.FindItem("Logo")->Picture.isNull());
    EXPECT_TRUE(second->Working().FindItem("Logo")->Picture.isNull());
    bool pictured = false;
    for (const TPreparedItem &item : first->Pages()[0].Items)
        pictured = pictured || (item.Name == u"Logo" && !item.Picture.isNull());
    EXPECT_TRUE(pictured);
}

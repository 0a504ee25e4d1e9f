// The report layer's layout rules on small templates read from text: a short code keeps its
// word whole in a column fitted to it, a line is narrowed on a device only while it stays
// readable, and a template names no setting the layout would not honour.

#include "PaintedTextRecorder.h"
#include "ReportLayoutCheck.h"
#include "UKException.h"
#include "UKReportPainter.h"
#include "UKReportPreparer.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Rows of named values; a name is answered from the current row.
class TRows : public IReportDataSource, public IReportValueSource
{
public:
    explicit TRows(QList<QHash<QString, TVariant>> rows)
        : m_rows(std::move(rows))
    {
    }
    int RecordCount() override { return int(m_rows.size()); }
    int RecNo() override { return m_current; }
    void SetRecNo(int index) override { m_current = index; }
    bool GetFieldValue(const QString &name, TVariant &value) override
    {
        if (m_current < 0 || !m_rows.at(m_current).contains(name))
            return false;
        value = m_rows.at(m_current).value(name);
        return true;
    }
    TVariant GetVariable(const QString &name) override
    {
        TVariant value;
        GetFieldValue(name, value);
        return value;
    }
    TVariant CallUserFunction(const QString &, const TVariantDynArray &, const QStringList &) override { return {}; }

private:
    QList<QHash<QString, TVariant>> m_rows;
    int m_current = -1;
};

TReportDocument ReportPreparerTestDocument(const QString &xml)
{
    TReportDocument document;
    document.LoadFromText(xml, QStringLiteral("Test.xml"));
    return document;
}

QList<const TPreparedItem *> ReportPreparerTestItems(const TPreparedPages &pages, const QString &name)
{
    QList<const TPreparedItem *> items;
    for (const TPreparedPage &page : pages)
        for (const TPreparedItem &item : page.Items)
            if (item.Name == name)
                items << &item;
    return items;
}

} // namespace

// A sum and the sign of its money type beside it: a sign wider than its column takes the room it
// needs from the sum's column, in the rows and in the total alike, and prints on one line.
TEST(ReportPreparer, AShortCodeWiderThanItsColumnTakesTheRoomFromTheSumBeforeIt)
{
    const TReportDocument document = ReportPreparerTestDocument(QStringLiteral(R"(<Report name="Суммы">
  <Band type="MasterData" height="5">
    <Text name="Amount" left="20" top="0" width="30" height="5" align="right">[Amount]</Text>
    <Text name="Sign" left="51" top="0" width="5" height="5" fit="true">[Sign]</Text>
    <Text name="Remains" left="57" top="0" width="30" height="5" align="right">[Amount]</Text>
  </Band>
  <Band type="Summary" height="5">
    <Text name="Total" left="20" top="0" width="30" height="5" align="right">[Amount]</Text>
    <Text name="TotalSign" left="51" top="0" width="5" height="5" fit="true">[Sign]</Text>
  </Band>
</Report>)"));
    TRows rows({{{"Amount", "1 234 567,89"}, {"Sign", "руб."}}, {{"Amount", "15 000,00"}, {"Sign", "USD"}}});
    const TPreparedPages pages = TReportPreparer(document, &rows, &rows).Prepare();
    ASSERT_EQ(pages.size(), 1);
    const double left = 10; // the page's margin
    // "руб." at 10 points, unhinted DejaVu Sans: advances of 1300, 1212, 1263 and 651 of 2048 units
    // an em, 7.62 mm, less a few hundredths of kerning.
    const double rub = (1300 + 1212 + 1263 + 651) / 2048.0 * 10 * 25.4 / 72;
    const QFont font = ReportItemFont(QStringLiteral("DejaVu Sans"), 10, false, false);
    ASSERT_NEAR(ReportTextWidth(font, QStringLiteral("руб.")), rub, 0.1);
    for (const QString &sign : {QStringLiteral("Sign"), QStringLiteral("TotalSign")}) {
        const QList<const TPreparedItem *> signs = ReportPreparerTestItems(pages, sign);
        ASSERT_FALSE(signs.isEmpty()) << sign.toStdString();
        for (const TPreparedItem *item : signs) {
            EXPECT_EQ(item->Lines, QStringList{item->Text});
            EXPECT_NEAR(item->Rect.right(), left + 56, 1e-6);
            EXPECT_GE(item->Rect.width(), rub - 0.1);
            EXPECT_LT(item->Rect.width(), rub + 0.5);
        }
    }
    // The sums before the signs end where the signs now begin, less the millimetre between them;
    // the column after the signs stays where it was.
    const double signLeft = ReportPreparerTestItems(pages, QStringLiteral("Sign")).first()->Rect.left();
    for (const QString &sum : {QStringLiteral("Amount"), QStringLiteral("Total")})
        for (const TPreparedItem *item : ReportPreparerTestItems(pages, sum)) {
            EXPECT_NEAR(item->Rect.left(), left + 20, 1e-6);
            EXPECT_NEAR(item->Rect.right(), signLeft - 1, 1e-6);
        }
    for (const TPreparedItem *item : ReportPreparerTestItems(pages, QStringLiteral("Remains")))
        EXPECT_NEAR(item->Rect.left(), left + 57, 1e-6);

    // A code that fits leaves its column as the template has it.
    TRows narrow({{{"Amount", "15 000,00"}, {"Sign", "$"}}});
    const TPreparedPages fitting = TReportPreparer(document, &narrow, &narrow).Prepare();
    EXPECT_NEAR(ReportPreparerTestItems(fitting, QStringLiteral("Sign")).first()->Rect.left(), left + 51, 1e-6);
    EXPECT_NEAR(ReportPreparerTestItems(fitting, QStringLiteral("Amount")).first()->Rect.right(), left + 50, 1e-6);
}

// The painter narrows a line that comes out a little wider on its device into its box, but a line
// much wider than its box is drawn as wide as its letters are; the printed pages' check finds it
// either way, narrowed past reading or past its box.
TEST(ReportPainter, NarrowsALineIntoItsBoxOnlyAsFarAsItStaysReadable)
{
    const QFont font = ReportItemFont(QStringLiteral("DejaVu Sans"), 10, false, false);
    const double own = ReportTextWidth(font, QStringLiteral("Зарплатная"));
    const auto page = [](double boxMM) {
        TPreparedPage page;
        TPreparedItem item;
        item.Kind = TReportItemKind::Text;
        item.Rect = QRectF(10, 10, boxMM, 5);
        item.FontFamily = QStringLiteral("DejaVu Sans");
        item.FontSize = 10;
        item.Align = Qt::AlignLeft | Qt::AlignTop;
        item.Text = QStringLiteral("Зарплатная");
        item.Lines = {item.Text};
        item.LineHeight = 4.2;
        page.Items << item;
        return page;
    };
    const auto paint = [](const TPreparedPage &page) {
        const int dpi = 300;
        PaintedText::TRecorder device(dpi, QSize(int(page.Width / 25.4 * dpi), int(page.Height / 25.4 * dpi)));
        QPainter painter(&device);
        PaintPreparedPage(painter, page);
        painter.end();
        EXPECT_EQ(device.Runs.size(), 1);
        return device.Runs.value(0);
    };
    const double toPixels = 300 / 25.4;
    // Two hundredths too narrow: narrowed to the box.
    const TPreparedPage slightly = page(own * 0.98);
    EXPECT_NEAR(paint(slightly).Rect.width(), own * 0.98 * toPixels, 1.0);
    EXPECT_EQ(ReportLayout::CutTextFindings(slightly, 300), QStringList());
    // A third too narrow: the letters keep their width.
    const TPreparedPage far = page(own * 0.67);
    const PaintedText::TRun run = paint(far);
    EXPECT_NEAR(run.Rect.width(), run.Own, 0.5);
    EXPECT_GT(run.Rect.width(), own * 0.9 * toPixels);
    EXPECT_EQ(ReportLayout::CutTextFindings(far, 300).size(), 1);
}

// "stretch" and "wrap" are not settings of a text (every text breaks at words and grows to show
// its lines), so a template that writes them, or any name the reader does not know, is refused
// with the name in the message.
TEST(ReportTemplate, RefusesAnAttributeItDoesNotHonour)
{
    const QString text = QStringLiteral(R"(<Report name="Отчет"%1><Band type="MasterData" height="5"%2>)"
                                        R"(<Text left="0" top="0" width="30" height="5"%3>[Name]</Text>)"
                                        R"(<Line left="0" top="5" width="30" height="0"%4/></Band></Report>)");
    EXPECT_NO_THROW(ReportPreparerTestDocument(text.arg(QString(), QString(), QStringLiteral(R"( fit="true")"), QString())));
    const QString cases[][4] = {
        {QString(), QString(), QStringLiteral(R"( stretch="true")"), QString()},
        {QString(), QString(), QStringLiteral(R"( wrap="true")"), QString()},
        {QStringLiteral(R"( pageSize="A5")"), QString(), QString(), QString()},
        {QString(), QStringLiteral(R"( stretch="true")"), QString(), QString()},
        {QString(), QString(), QString(), QStringLiteral(R"( fit="true")")},
    };
    for (const auto &c : cases) {
        const QString xml = text.arg(c[0], c[1], c[2], c[3]);
        SCOPED_TRACE(xml.toStdString());
        try {
            ReportPreparerTestDocument(xml);
            ADD_FAILURE() << "read";
        } catch (const EKernel &e) {
            const QString attribute = QString(c[0] + c[1] + c[2] + c[3]).trimmed().section(u'=', 0, 0);
            EXPECT_TRUE(e.Message().contains(attribute)) << e.what();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Test.xml"))) << e.what();
        }
    }
}

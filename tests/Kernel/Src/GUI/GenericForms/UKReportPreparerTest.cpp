// The report layer's layout rules on small templates read from text: sums and codes keep whole
// in columns fitted to them, a line is narrowed on a device only while it stays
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

// Sums and the signs of their money types, marked to fit: each column takes the width of its widest
// value, every sum and sign prints whole on its line, the lines of a total stay beside the lines of its
// signs, and the page header's frames follow the columns. The room comes first from fitted columns
// wider than their values, then from the texts that wrap, never below their longest words.
TEST(ReportPreparer, FittedSumsAndSignsTakeTheWidthOfTheirWidestValuesFromTheTextsThatWrap)
{
    const QString xml = QStringLiteral(R"(<Report name="Суммы">
  <Band type="PageHeader" height="7">
    <Text name="NameHead" left="0" top="0" width="100" height="6" frame="true">Название</Text>
    <Text name="SumHead" left="100" top="0" width="%1" height="6" frame="true" align="right">Сумма</Text>
    <Text name="AccountHead" left="%2" top="0" width="%3" height="6" frame="true">Счет</Text>
  </Band>
  <Band type="MasterData" height="5">
    <Text name="Name" left="0" top="0" width="99" height="5">[Name]</Text>
    <Text name="Amount" left="100" top="0" width="40" height="5" align="right" fit="true">[Amount]</Text>
    <Text name="Sign" left="141" top="0" width="%4" height="5" fit="true">[Sign]</Text>
    <Text name="Account" left="%5" top="0" width="%6" height="5">[Account]</Text>
  </Band>
  <Band type="Summary" height="5">
    <Text name="TotalName" left="0" top="0" width="99" height="5">Итого по всем счетам семьи:</Text>
    <Text name="Total" left="100" top="0" width="40" height="5" align="right" fit="true">[Totals]</Text>
    <Text name="TotalSign" left="141" top="0" width="%4" height="5" fit="true">[Signs]</Text>
  </Band>
</Report>)");
    // The accounts stand after the signs, in the rest of the width.
    const auto document = [&](double signWidth) {
        const double accounts = 141 + signWidth;
        return ReportPreparerTestDocument(xml.arg(accounts - 100)
                                              .arg(accounts)
                                              .arg(190 - accounts)
                                              .arg(signWidth)
                                              .arg(accounts + 1)
                                              .arg(189 - accounts));
    };
    const auto item = [](const TPreparedPages &pages, const char *name) {
        const QList<const TPreparedItem *> items = ReportPreparerTestItems(pages, QLatin1String(name));
        return items.isEmpty() ? TPreparedItem() : *items.first();
    };
    const double left = 10; // the page's margin
    // At 10 points of DejaVu Sans, 2048 units an em: a digit 1303, a blank and a comma 651, so the
    // fourteen-digit sum is 24103 units, 41.5 mm; "МШЖЩ" 1767 + 2190 + 2206 + 2240 = 8403, 14.5 mm;
    // "Вклад" 6622, 11.4 mm.
    const double em = 10 * 25.4 / 72 / 2048;
    struct TCase
    {
        const char *Name;
        double SignWidth;
        const char *Amount, *Sign, *Totals, *Signs;
        bool SumsWider;     // whether the sums' column grew
        bool NamesNarrower; // whether the names gave up room
    };
    const TCase cases[] = {
        {"sums and signs that fit change nothing", 9, "15 000,00", "$", "15 000,00\n0,01", "$\nр.", false, false},
        {"fourteen digits and four-letter signs narrow the names", 9, "12 345 678 901 234,56", "МШЖЩ",
         "12 345 678 901 234,56\n-2 129 112,28\n340 485,89", "МШЖЩ\nГРВН\nUSD$", true, true},
        {"a sign column wider than its signs gives its room first", 30, "12 345 678 901 234,56", "МШЖЩ",
         "12 345 678 901 234,56\n-2 129 112,28\n340 485,89", "МШЖЩ\nГРВН\nUSD$", true, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto row = [&](const char *amount, const char *sign) {
            return QHash<QString, TVariant>{{"Name", "Зарплатная карта Сергея в банке Восток"},
                                            {"Amount", QString::fromUtf8(amount)},
                                            {"Sign", QString::fromUtf8(sign)},
                                            {"Account", "Вклад семьи"},
                                            {"Totals", QString::fromUtf8(c.Totals)},
                                            {"Signs", QString::fromUtf8(c.Signs)}};
        };
        TRows rows({row("15 000,00", "$"), row(c.Amount, c.Sign)});
        const TPreparedPages pages = TReportPreparer(document(c.SignWidth), &rows, &rows).Prepare();
        ASSERT_EQ(pages.size(), 1);
        // Every text whole in its box, no word broken, nothing over or against anything else.
        EXPECT_EQ(ReportLayout::Problems(pages.first()), QStringList());
        for (const char *name : {"Amount", "Sign", "Total", "TotalSign"})
            for (const TPreparedItem *i : ReportPreparerTestItems(pages, QLatin1String(name)))
                EXPECT_EQ(i->Lines, i->Text.split(u'\n')) << name;
        const TPreparedItem amount = item(pages, "Amount"), sign = item(pages, "Sign"), total = item(pages, "Total"),
                            totalSign = item(pages, "TotalSign"), account = item(pages, "Account"),
                            name = item(pages, "Name");
        // One column from the header down to the totals; the page keeps its width.
        EXPECT_NEAR(item(pages, "SumHead").Rect.left(), amount.Rect.left(), 1e-6);
        EXPECT_NEAR(item(pages, "SumHead").Rect.right(), sign.Rect.right(), 1e-6);
        EXPECT_NEAR(item(pages, "AccountHead").Rect.left(), sign.Rect.right(), 1e-6);
        EXPECT_NEAR(total.Rect.left(), amount.Rect.left(), 1e-6);
        EXPECT_NEAR(total.Rect.right(), amount.Rect.right(), 1e-6);
        EXPECT_NEAR(totalSign.Rect.left(), sign.Rect.left(), 1e-6);
        EXPECT_NEAR(account.Rect.right(), left + 190, 1e-6);
        EXPECT_NEAR(name.Rect.left(), left, 1e-6);
        // Each line of the total beside the line of its sign.
        EXPECT_NEAR(total.Rect.top(), totalSign.Rect.top(), 1e-6);
        EXPECT_NEAR(total.LineHeight, totalSign.LineHeight, 1e-6);
        if (c.SumsWider) {
            // The sum with a millimetre before it, the sign, the account's word, less a few tenths of kerning.
            EXPECT_GE(amount.Rect.width(), 24103 * em + 1 - 0.3);
            EXPECT_GE(sign.Rect.width(), 8403 * em - 0.3);
            EXPECT_GE(account.Rect.width(), 6622 * em - 0.3);
        }
        EXPECT_EQ(std::abs(amount.Rect.right() - (left + 140)) > 1e-6, c.SumsWider);
        EXPECT_EQ(name.Rect.width() < 99 - 1e-6, c.NamesNarrower);
    }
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

/*
 * Gives report tests a database with a small tree of categories, the lines that refer to it, and a
 * report built on the sample template. The fixture makes its database the default storage for the
 * length of a test; a test then adds lines, calls MakeReport and reads the prepared pages through
 * ItemText. The report works on the fixture's own Data and Calc, so it should not outlive the
 * test.
 */
#pragma once
// Lines of goods in a real database for the report tests, and the sample
// template that shows them.

#include "../../Storage/FirebirdTestDb.h"
#include "UKAutoBuildReport.h"

#include <QHash>

namespace ReportTest {

inline QString SamplePath()
{
    // The macro is joined to the file name at compile time, so the build must define it as a
    // string literal.
    return QStringLiteral(VELMORA_TEST_REPORTS "/Sample.xml");
}

class TLinesData : public TReportData
{
protected:
    void DefineParts(TQueryParts &parts) override
    {
        TQueryPart *part = parts.AddPart();
        part->Rec.Fields = QStringLiteral("Id");
        part->Rec.From = QStringLiteral("RLLine");
    }
    // SQL promises no row order without a sort, and tests that look for the n-th item need a fixed
    // one.
    void AfterPrepare() override { AddSortField("Id"); }
};

class TCalcFields : public IReportCalcFields
{
public:
    QHash<QString, TVariant> Values;
    void GetValue(const QString &name, TVariant &value) override
    {
        // An unknown name leaves the caller's value as it was.
        if (Values.contains(name))
            value = Values.value(name);
    }
};

// Short(text, length, tail): the text cut to length, with the tail.
class TLinesReport : public TAutoBuildReport
{
public:
    TLinesReport(const IReportTemplatePtr &t, const IReportCalcFieldsPtr &calc, TReportData *data,
                 const QImage &logo = QImage())
        : TAutoBuildReport(t, calc, data)
        , Logo(logo)
    {
    }
    QImage Logo;

protected:
    void BeforePrepare(TReportDocument &document) override
    {
        // Set before the base class prepares the document. A test that passes a logo needs a
        // template with an item of that name; without one the template's picture stays.
        if (!Logo.isNull())
            document.FindItem(QStringLiteral("Logo"))->Picture = Logo;
        TAutoBuildReport::BeforePrepare(document);
    }
    void DoUserFunction(const QString &name, const TVariant &arg1, const TVariant &arg2, const TVariant &arg3,
                        TVariant &value) override
    {
        // The name is compared in upper case. The tail is added whatever the length: "Хлеб", 2 and
        // "." give "Хл.", and a length of 10 gives "Хлеб.".
        if (name == u"SHORT")
            value = arg1.AsString().left(arg2.AsInteger()) + arg3.AsString();
    }
};

class TReportDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kept before it is replaced, so that TearDown can put it back while Db still exists.
        m_oldStorage = DefaultStorage();
        SetDefaultStorage(Db.Storage);
        // Created and filled ahead of what refers to it: the foreign keys demand that a parent row
        // exists first.
        Db.Exec("CREATE TABLE RLComm (Id INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(200), "
                "Parent INTEGER REFERENCES RLComm (Id))");
        Db.Exec("CREATE TABLE RLLine (Id INTEGER NOT NULL PRIMARY KEY, Comm INTEGER REFERENCES RLComm (Id), "
                "Total DOUBLE PRECISION, LineDate DATE, Note VARCHAR(20))");
        Db.Exec("INSERT INTO RLComm VALUES (1, 'Еда', NULL)");
        Db.Exec("INSERT INTO RLComm VALUES (2, 'Хлеб', 1)");
        Db.Exec("INSERT INTO RLComm VALUES (3, 'Молоко цельное пастеризованное в стеклянной бутылке с широким "
                "горлом, купленное на рынке у знакомой молочницы', 1)");
        Db.Exec("INSERT INTO RLComm VALUES (4, 'Транспорт', NULL)");
        Db.Exec("INSERT INTO RLComm VALUES (5, 'Такси', 4)");
        Calc = std::make_shared<TCalcFields>();
        Calc->Values = {{"ReportTitle", "Расходы"}, {"Period", "март 2024"}, {"Summary", "конец"}};
    }
    void TearDown() override { SetDefaultStorage(m_oldStorage); }

    // Three lines: two of the food group, one of transport.
    void AddThreeLines()
    {
        // Totals are 30.5 for food and 40 for transport, 70.5 together.
        Db.Exec("INSERT INTO RLLine VALUES (1, 2, 10, '2024-03-05', 'белый')");
        Db.Exec("INSERT INTO RLLine VALUES (2, 3, 20.5, '2024-03-06', 'отборное')");
        Db.Exec("INSERT INTO RLLine VALUES (3, 5, 40, '2024-03-07', 'ночью')");
    }
    void AddLines(int count)
    {
        // The first three fifths, rounded down, are bread and the rest taxi: of 10 lines, 1 to 6
        // and 7 to 10. Each total equals its Id, so 10 lines add up to 55. Ids start at 1, so this
        // cannot be combined with AddThreeLines.
        for (int i = 1; i <= count; ++i)
            Db.Exec("INSERT INTO RLLine VALUES (?, ?, ?, '2024-03-05', 'n')", {i, i <= count * 3 / 5 ? 2 : 5, i});
    }
    std::shared_ptr<TLinesReport> MakeReport(const IReportTemplatePtr &t = nullptr)
    {
        return TFreeRepBasedReport::Make<TLinesReport>(t ? t : Template(), Calc, &Data);
    }
    IReportTemplatePtr Template() { return std::make_shared<TFileFreeRepTemplate>(SamplePath()); }

    TTestDatabase Db;
    TLinesData Data;
    std::shared_ptr<TCalcFields> Calc;

private:
    IStoragePtr m_oldStorage;
};

// The text of the first item of that name on the page, or "<none>".
inline QString ItemText(const TPreparedPage &page, const QString &name, int occurrence = 0)
{
    // The counter drops only on a matching name, because && stops before it otherwise; occurrence
    // 1 therefore means the second match.
    for (const TPreparedItem &item : page.Items)
        if (item.Name == name && occurrence-- == 0)
            return item.Text;
    return QStringLiteral("<none>");
}

} // namespace ReportTest

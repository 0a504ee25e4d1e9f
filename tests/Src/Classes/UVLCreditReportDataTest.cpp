/*
 * Runs the credit report's data over the credits that SaveCredits() stores and compares the
 * resulting rows with hand-made tables. The first test fixes the sums and the order of rows, the
 * second the filters, the third the conversion into one money type. Each test saves its credits
 * first, then sets the filter on a TCreditReportData, and only then reads rows through the
 * fixture's Rows() or Names().
 */
#include "CreditReportTestEnv.h"
#include "RaisedMessage.h"

namespace {

using CreditReportData = TCreditReportDbTest;

TEST_F(CreditReportData, RowsSumThePaymentsThatAreNotPlanned)
{
    SaveCredits();
    TCreditReportData data;
    // ObjType is 0 for a borrowing and 1 for a lending. TotalCreditSum is CreditSum plus Increase,
    // 10 000 + 500 = 10 500 in the first row.
    struct TExpected
    {
        qint32 ObjType;
        const char *Name;
        double CreditSum, TotalCreditSum, Increase, Principal, Interest;
        const char *Sign;
    };
    // Kind, then organization, then name.
    const TExpected expected[] = {
        {0, "Автокредит", 10000, 10500, 500, 0, 0, "р."},
        {0, "Ипотека", 10000, 10000, 0, 1000, 100, "р."},
        {0, "Новый", 2000, 2000, 0, 0, 0, "р."},
        {0, "Списанный", 1000, 1000, 0, 300, 30, "р."},
        {1, "Займ другу", 500, 500, 0, 500, 20, "$"},
    };
    const QList<TRow> rows = Rows(data);
    // Has to stop the test on a mismatch, since the loop below indexes the expected table by row
    // number.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (int i = 0; i < rows.size(); ++i) {
        const TExpected &e = expected[i];
        const TRow &r = rows.at(i);
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(r.ObjType, e.ObjType);
        EXPECT_EQ(r.Name, QString::fromUtf8(e.Name));
        EXPECT_DOUBLE_EQ(r.CreditSum, e.CreditSum);
        EXPECT_DOUBLE_EQ(r.TotalCreditSum, e.TotalCreditSum);
        EXPECT_DOUBLE_EQ(r.Increase, e.Increase);
        EXPECT_DOUBLE_EQ(r.Principal, e.Principal);
        EXPECT_DOUBLE_EQ(r.Interest, e.Interest);
        EXPECT_EQ(r.Sign, QString::fromUtf8(e.Sign));
    }
}

TEST_F(CreditReportData, FiltersSelectInTheDatabaseAndAgainInMemory)
{
    SaveCredits();
    // These ids are expected to match no stored record. The text is 20 characters long, so adding
    // a separator and any id takes it over the length mentioned below.
    const QString noSuchIds = QStringLiteral("999991;999992;999993");
    struct TCase
    {
        const char *Attr;
        QString List;
        bool ActiveOnly;
        QStringList Expected;
    };
    const QStringList all = {"Автокредит", "Ипотека", "Новый", "Списанный", "Займ другу"};
    // An empty list means no filter, while a list of unknown ids selects nothing of its kind.
    // Borrowings and Lendings each narrow their own kind only, so the other kind stays in the
    // result. ActiveOnly drops the lending, whose 500 has been repaid in full.
    const TCase cases[] = {
        {"Accounts", IdToStr(A), false, {"Автокредит", "Ипотека", "Списанный"}},
        // Over 20 characters: split into several IN lists, and filtered in memory by the whole list.
        {"Accounts", IdToStr(A) + ";" + noSuchIds + ";" + noSuchIds, false, {"Автокредит", "Ипотека", "Списанный"}},
        {"Accounts", IdsToText({B, U}), false, {"Новый", "Займ другу"}},
        {"Accounts", QString(), true, {"Автокредит", "Ипотека", "Новый", "Списанный"}},
        {"Accounts", QString(), false, all},
        {"Organizations", IdToStr(Fund), false, {"Займ другу"}},
        {"Organizations", noSuchIds + ";" + IdToStr(Bank), true, {"Автокредит", "Ипотека", "Новый", "Списанный"}},
        {"UsersVL", IdToStr(User), false, all},
        {"UsersVL", noSuchIds, false, {}},
        {"Borrowings", IdsToText({Car, Fresh}), false, {"Автокредит", "Новый", "Займ другу"}},
        {"Borrowings", noSuchIds + ";" + IdToStr(Mortgage), false, {"Ипотека", "Займ другу"}},
        {"Lendings", IdToStr(Lending), false, {"Автокредит", "Ипотека", "Новый", "Списанный", "Займ другу"}},
        {"Lendings", noSuchIds, false, {"Автокредит", "Ипотека", "Новый", "Списанный"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Attr << " " << c.List.toStdString() << " " << c.ActiveOnly);
        // A new object for each case, so that no filter carries over from the case before.
        TCreditReportData data;
        data.Filter()->SetAttrValue(QLatin1String(c.Attr), c.List);
        data.Filter()->SetAttrValue("ActiveOnly", c.ActiveOnly);
        EXPECT_EQ(Names(data), c.Expected);
    }
}

TEST_F(CreditReportData, ConversionScalesEveryMoneyColumnAtTodaysRate)
{
    SaveCredits();
    // MoneyType is the target of the conversion, not a condition on rows: the rouble mortgage
    // stays in the result and is shown in dollars.
    const auto filtered = [this](TCreditReportData &data) {
        data.Filter()->SetAttrValue("MoneyType", Usd);
        data.Filter()->SetAttrValue("Borrowings", IdToStr(Mortgage));
        data.Filter()->SetAttrValue("Lendings", IdToStr(Lending));
    };
    // Without a rate the run stops with the rate lookup's message.
    TCreditReportData missing;
    filtered(missing);
    EXPECT_EQ(RaisedMessage([&] { Rows(missing); }),
              QStringLiteral("Не найден курс обмена валют \"Рубль\" и \"Доллар\" на %1").arg(DateToStr(Date())));

    SaveTodayRate(Rub, Usd, 0.01);
    TCreditReportData data;
    filtered(data);
    const QList<TRow> rows = Rows(data);
    ASSERT_EQ(rows.size(), 2);
    // At 0.01 dollars a rouble 10 000 becomes 100, the paid principal 1 000 becomes 10 and the
    // interest 100 becomes 1.
    EXPECT_DOUBLE_EQ(rows[0].CreditSum, 100);
    EXPECT_DOUBLE_EQ(rows[0].TotalCreditSum, 100);
    EXPECT_DOUBLE_EQ(rows[0].Principal, 10);
    EXPECT_DOUBLE_EQ(rows[0].Interest, 1);
    // The debt left is 10 000 − 1 000 = 9 000 roubles, so 90 dollars.
    const TVariant balance = data.GetRow(0)->GetValue(data.FieldIndex("Balance"));
    EXPECT_EQ(balance.Type(), TVarType::Double) << "a number for the template's masks";
    EXPECT_DOUBLE_EQ(balance.AsDouble(), 90);
    EXPECT_EQ(data.GetRow(0)->GetValue(data.FieldIndex("MoneyType")).AsInt64(), Usd);
    EXPECT_EQ(rows[0].Sign, "$");
    // The dollar lending keeps its sums.
    EXPECT_DOUBLE_EQ(rows[1].CreditSum, 500);
    EXPECT_DOUBLE_EQ(rows[1].Interest, 20);
    EXPECT_EQ(rows[1].Sign, "$");
}

} // namespace

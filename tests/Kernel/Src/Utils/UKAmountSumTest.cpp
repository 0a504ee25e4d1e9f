#include "../Storage/FirebirdTestDb.h"
#include "UKAmountSum.h"

#include <QList>
#include <QStringList>

namespace {

// Sums of amounts in a DOUBLE PRECISION column, each written as the program writes a typed amount
// (the double nearest to it), against the kopecks each row shows, added by hand. The row's kopecks
// come from the double's exact value rounded to ten-thousandths, then half away from zero:
//   0.005  holds 0.00500000000000000010 -> 0.01       1.005 holds 1.00499999999999989 -> 1.01
//   2.675  holds 2.67499999999999982    -> 2.68       0.125 is exact, a half kopeck    -> 0.13
//   0.00495 holds 0.00495000000000000041 -> 0.01     123.45675 holds ...45674999999999955 -> 123.46
//   512.005 holds 512.00499999999999545 -> 512.01    (the whole units and a fraction that rounds up)
//   450359962737.0495 holds ...737.04949951171875 -> ...737.05 (its hundredfold double is ...704.9499...)
//   12345678901234.565 holds ...234.564453125 -> ...234.56
//   99999999999999.99 holds ...999.984375 -> ...999.98 (sixty-fourths: the nearest kopeck to it)
struct TSumCase
{
    const char *What;
    QList<const char *> Typed;
    qint64 Kopecks;
};

const TSumCase SumCases[] = {
    {"three half kopecks, each away from zero", {"0.005", "0.005", "0.005"}, 3},
    {"halves below their double", {"1.005", "-0.005", "2.675"}, 101 - 1 + 268},
    {"an exact half", {"0.125"}, 13},
    {"negatives past a half ten-thousandth", {"-123.45675", "-0.00495"}, -12346 - 1},
    {"whole units beside a fraction that rounds up", {"512.005", "-512.005", "512.005"}, 51201},
    {"twelve digits, where a hundredfold double drops the kopeck", {"450359962737.0495"}, 45035996273705},
    {"fourteen digits", {"12345678901234.565", "99999999999999.99"}, 1234567890123456 + 9999999999999998},
    {"fourteen digits and their opposite", {"99999999999999.99", "-99999999999999.99", "0.125"}, 13},
    {"the largest double inside the money range, less a kopeck", {"922337203685477.50", "-0.01"},
     92233720368547749},
};

class AmountSums : public ::testing::Test
{
protected:
    void SetUp() override { db.Exec("CREATE TABLE Amounts (SumCase INTEGER, Amount DOUBLE PRECISION)"); }

    void Write(int sumCase, const QList<const char *> &typed)
    {
        for (const char *amount : typed)
            db.Exec("INSERT INTO Amounts (SumCase, Amount) VALUES (:SumCase, :Amount)",
                    {TVariant(sumCase), TVariant(QString::fromLatin1(amount).toDouble())});
    }

    // The sum of one case's rows in the given form, as the lists read it.
    TAmountSum Sum(int sumCase, TAmountPartsForm form)
    {
        const IQueryPtr q = db.Storage->CreateQuery(
            QStringLiteral("SELECT %1 FROM Amounts WHERE SumCase = :SumCase")
                .arg(AmountPartsSums(QStringLiteral("Amount"), form).join(QStringLiteral(", "))));
        q->SetParamValueByName(QStringLiteral("SumCase"), TVariant(sumCase));
        q->Execute();
        TAmountSum sum;
        if (q->Next())
            sum.AddParts(*q, 0, form);
        return sum;
    }

    TTestDatabase db;
};

TEST_F(AmountSums, TheDatabaseAddsTheKopecksEachRowShows)
{
    for (int i = 0; i < int(std::size(SumCases)); ++i)
        Write(i, SumCases[i].Typed);
    for (int i = 0; i < int(std::size(SumCases)); ++i)
    {
        SCOPED_TRACE(SumCases[i].What);
        for (const TAmountPartsForm form : {TAmountPartsForm::Plain, TAmountPartsForm::Guarded})
        {
            const TAmountSum sum = Sum(i, form);
            EXPECT_EQ(sum.Error, QString());
            EXPECT_EQ(sum.Value.Raw, SumCases[i].Kopecks * 100) << "form " << int(form);
        }
    }
}

// A row or a sum past the money range makes the engine raise on the plain form; the guarded one tells it.
TEST_F(AmountSums, PastTheMoneyRangeTheGuardedFormTellsIt)
{
    Write(0, {"922337203685477.50", "1e18"});
    Write(1, {"922337203685477.50", "0.09"});   // 0.0808 past the end
    Write(2, {"-922337203685477.50", "-0.09"}); // 0.0808 past the other
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        QList<TAmountPartsForm> forms;
        TAmountSum sum;
        ReadAmountParts([&](TAmountPartsForm form) {
            forms << form;
            sum = Sum(i, form);
        });
        EXPECT_EQ(forms, (QList<TAmountPartsForm>{TAmountPartsForm::Plain, TAmountPartsForm::Guarded}));
        EXPECT_TRUE(sum.Error.startsWith(QStringLiteral("Значение вне диапазона денежного типа")))
            << sum.Error.toStdString();
    }
    // Amounts inside the range are read once, in the plain form.
    Write(3, {"922337203685477.50", "-0.01"});
    QList<TAmountPartsForm> forms;
    TAmountSum sum;
    ReadAmountParts([&](TAmountPartsForm form) {
        forms << form;
        sum = Sum(3, form);
    });
    EXPECT_EQ(forms, QList<TAmountPartsForm>{TAmountPartsForm::Plain});
    EXPECT_EQ(sum.Value.Raw, 92233720368547749 * 100);
}

// The range's end as the program writes it, the double ...477,625 (the nearest to ...477,58), counts
// as the end in both forms and over the objects; a sum past the end is told.
TEST_F(AmountSums, TheRangesEndAsStoredCountsAsTheEnd)
{
    const struct
    {
        QList<const char *> Typed;
        qint64 Kopecks; // by hand; 0 where the sum is past the range
    } cases[] = {
        {{"922337203685477.58"}, 92233720368547758},
        {{"-922337203685477.58"}, -92233720368547758},
        {{"922337203685477.58", "-1.00", "0.125"}, 92233720368547758 - 100 + 13},
        {{"-922337203685477.58", "922337203685477.50"}, -8},
        {{"922337203685477.58", "0.01"}, 0},
        {{"922337203685477.75"}, 0}, // the next double past the end
    };
    for (int i = 0; i < int(std::size(cases)); ++i)
    {
        SCOPED_TRACE(i);
        Write(i, cases[i].Typed);
        TAmountSum sum;
        ReadAmountParts([&](TAmountPartsForm form) { sum = Sum(i, form); });
        TAmountSum objects;
        for (const char *amount : cases[i].Typed)
            objects.Add(QString::fromLatin1(amount).toDouble());
        for (const TAmountSum &s : {sum, objects})
        {
            if (cases[i].Kopecks == 0)
            {
                EXPECT_TRUE(s.Error.startsWith(QStringLiteral("Значение вне диапазона денежного типа")))
                    << s.Error.toStdString();
            }
            else
            {
                EXPECT_EQ(s.Error, QString());
                EXPECT_EQ(s.Value.Raw, cases[i].Kopecks * 100);
            }
        }
    }
}

} // namespace

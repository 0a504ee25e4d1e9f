/*
 * Pins the Pascal-style formatting and parsing of numbers, currencies and dates to Russian
 * conventions: decimal comma, no-break space between thousands, day before month. Much of it is
 * tables of input and expected text, run through a loop that names the failing row. Rounding
 * follows one rule, halves away from zero on the decimal text. Currencies are signed 64-bit counts
 * of ten-thousandths, so the tests can demand exact results up to both ends of the range and an
 * exception beyond them. One test replaces the system clock and has to put it back for the tests
 * that follow.
 */
#include "RaisedMessage.h"
#include "UKException.h"
#include "UKSysClock.h"
#include "UKSysUtils.h"

#include <gtest/gtest.h>
#include <limits>

namespace {
struct FormatCase
{
    const char16_t *format;
    QList<TVariant> args;
    const char16_t *expected;
};
} // namespace

TEST(Format, RendersPascalStyleSpecifiers)
{
    // Some rows need tracing. In "%1:s %0:s %s" an explicit index also moves the position: after
    // argument 0 the plain %s takes argument 1, giving "b a b". For integers a precision pads with
    // zeros and a width with spaces, and "%*d" takes its width from the arguments. A small
    // negative integer is shown by %x and %u as its 32-bit pattern. With -0.001 the value rounds
    // to zero and loses its minus. With %g, 0.00001 is still written out, while 0.000001 switches
    // to an exponent.
    const FormatCase cases[] = {
        {u"%s и %s", {QStringLiteral("хлеб"), QStringLiteral("соль")}, u"хлеб и соль"},
        {u"%1:s %0:s %s", {QStringLiteral("a"), QStringLiteral("b")}, u"b a b"},
        {u"%d", {-42}, u"-42"},
        {u"%.4d", {7}, u"0007"},
        {u"%5d|%-5d|", {12, 34}, u"   12|34   |"},
        {u"%d", {qint64(9000000000LL)}, u"9000000000"},
        {u"%x", {255}, u"FF"},
        {u"%.4x", {255}, u"00FF"},
        {u"%x", {-1}, u"FFFFFFFF"},
        {u"%u", {-1}, u"4294967295"},
        {u"%.2f", {1234.5}, u"1234,50"},
        {u"%f", {2.0}, u"2,00"},
        {u"%.2f", {0.125}, u"0,13"},   // ties go away from zero on the decimal text
        {u"%.2f", {-0.125}, u"-0,13"},
        {u"%.0f", {2.5}, u"3"},
        {u"%.2f", {-0.001}, u"0,00"},
        {u"%n", {1234567.891}, u"1\u00A0234\u00A0567,89"},
        {u"%.0n", {999.5}, u"1\u00A0000"},
        {u"%g", {1.5}, u"1,5"},
        {u"%g", {100.0}, u"100"},
        {u"%g", {0.1 + 0.2}, u"0,3"},
        {u"%g", {1e20}, u"1E20"},
        {u"%g", {0.00001}, u"0,00001"},
        {u"%g", {0.000001}, u"1E-6"},
        {u"%g", {0.0001}, u"0,0001"},
        {u"%e", {1.5}, u"1,50000000000000E+000"},
        {u"%.3e", {-12345.0}, u"-1,23E+004"},
        {u"%m", {-1234.5}, u"-1\u00A0234,50 р."},
        {u"%.3s|%5s|%-5s|", {QStringLiteral("абвгд"), QStringLiteral("аб"), QStringLiteral("аб")}, u"абв|   аб|аб   |"},
        {u"%*d", {4, 7}, u"   7"},
        {u"100%% готово", {}, u"100% готово"},
        {u"%s", {TVariant::Null()}, u""},
    };
    for (const FormatCase &c : cases) {
        const QString format = QString::fromUtf16(c.format);
        // Compared as std::string, so that a failure prints readable text.
        EXPECT_EQ(FormatList(format, c.args).toStdString(), QString::fromUtf16(c.expected).toStdString()) << format.toStdString();
    }
}

TEST(Format, RaisesOnMissingOrMismatchedArguments)
{
    EXPECT_THROW(Format(u"%s %s", {QStringLiteral("one")}), EConvertError);
    // The argument types are strict: %d neither rounds a fraction nor, in the next line, parses a
    // text that looks like a number.
    EXPECT_THROW(Format(u"%d", {1.5}), EConvertError);
    EXPECT_THROW(Format(u"%d", {QStringLiteral("7")}), EConvertError);
    EXPECT_THROW(Format(u"%q", {1}), EConvertError);
    EXPECT_THROW(Format(u"%", {1}), EConvertError);
    try {
        Format(u"%d", {});
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Формат '%d' неверен или несовместим с аргументом"));
    }
}

TEST(FloatText, GeneralAndMasks)
{
    EXPECT_EQ(FloatToStr(0.0), QStringLiteral("0"));
    EXPECT_EQ(FloatToStr(-2.25), QStringLiteral("-2,25"));
    EXPECT_EQ(FloatToStr(123456789012345.0), QStringLiteral("123456789012345"));
    // General text carries at most fifteen significant digits. The fifteen-digit number above is
    // written in full, while this one has sixteen and turns into a rounded mantissa with an
    // exponent.
    EXPECT_EQ(FloatToStr(1234567890123456.0), QStringLiteral("1,23456789012346E15"));
    EXPECT_EQ(FormatFloat(u"0.00", 3.14159), QStringLiteral("3,14"));
    EXPECT_EQ(FormatFloat(u"#,##0.00", 1234567.5), QStringLiteral("1\u00A0234\u00A0567,50"));
    EXPECT_EQ(FormatFloat(u"0.##", 2.5), QStringLiteral("2,5"));
    // An optional digit that would be zero is dropped, and the decimal comma goes with it.
    EXPECT_EQ(FormatFloat(u"0.##", 2.0), QStringLiteral("2"));
    // The section after the semicolon formats negative values and replaces the minus sign by its
    // own brackets.
    EXPECT_EQ(FormatFloat(u"0.00;(0.00)", -2.0), QStringLiteral("(2,00)"));
    EXPECT_EQ(FormatFloat(u"0 'р.'", 12.4), QStringLiteral("12 р."));
}

// A half kopeck goes away from zero as the value is written, whatever binary
// remainder the double carries (7262.255 is held as 7262.25499999...).
TEST(FloatText, HalfAKopeckRoundsAwayFromZero)
{
    struct TCase
    {
        double Value;
        const char *Text;
    };
    // Several values are left as products or sums, so that the double carries the error of the
    // arithmetic and not just that of a literal. The last row is (12258.585 + 4173.785) / 2 =
    // 8216.185, again a half, and gives 8 216,19.
    const TCase cases[] = {
        {12258.585, "12\u00A0258,59"},
        {4173.785, "4\u00A0173,79"},
        {72.55 * 100.10, "7\u00A0262,26"},  // 7 262,255
        {-72.55 * 100.10, "-7\u00A0262,26"},
        {36.70 * 101.65, "3\u00A0730,56"},  // 3 730,555
        {30 * 13.8725, "416,18"},            // 416,175
        {416.17499, "416,17"},               // below the half
        {(12258.585 + 4173.785) / 2, "8\u00A0216,19"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(FormatFloat(u"#,##0.00", c.Value), QString::fromUtf8(c.Text)) << c.Text;
    // The same product without a mask: both ways of formatting must round alike.
    EXPECT_EQ(Format(u"%.2f", {72.55 * 100.10}), QStringLiteral("7262,26"));
}

// A currency value shows every kopeck at any size: its text comes from its
// ten-thousandths, not from a double's fifteen certain digits.
TEST(FloatText, ACurrencyShowsItsKopecksAtAnySize)
{
    struct TCase
    {
        qint64 Raw;          // ten-thousandths
        const char *Masked;  // "#,##0.00"
        const char *Fixed;   // "%.2n"
        const char *General; // as a variant's text
    };
    // Raw 12345670050 is 1234567,0050, a half kopeck, so two decimals give 1 234 567,01, while the
    // general text keeps 1234567,005. Raw 49 is 0,0049, below the half, and becomes 0,00.
    const TCase cases[] = {
        {123456789012345600, "12\u00A0345\u00A0678\u00A0901\u00A0234,56", "12\u00A0345\u00A0678\u00A0901\u00A0234,56",
         "12345678901234,56"},
        {-123456789012345600, "-12\u00A0345\u00A0678\u00A0901\u00A0234,56", "-12\u00A0345\u00A0678\u00A0901\u00A0234,56",
         "-12345678901234,56"},
        {100000000000000100, "10\u00A0000\u00A0000\u00A0000\u00A0000,01", "10\u00A0000\u00A0000\u00A0000\u00A0000,01",
         "10000000000000,01"},
        // The largest and the smallest a currency holds; a half kopeck goes away from zero.
        {std::numeric_limits<qint64>::max(), "922\u00A0337\u00A0203\u00A0685\u00A0477,58",
         "922\u00A0337\u00A0203\u00A0685\u00A0477,58", "922337203685477,5807"},
        {std::numeric_limits<qint64>::min(), "-922\u00A0337\u00A0203\u00A0685\u00A0477,58",
         "-922\u00A0337\u00A0203\u00A0685\u00A0477,58", "-922337203685477,5808"},
        {12345670050, "1\u00A0234\u00A0567,01", "1\u00A0234\u00A0567,01", "1234567,005"},
        {-50, "-0,01", "-0,01", "-0,005"},
        {49, "0,00", "0,00", "0,0049"},
        {0, "0,00", "0,00", "0"},
    };
    // Five routes to text are compared per row. If one of them went through a double with fifteen
    // digits, the large rows would lose their kopecks.
    for (const TCase &c : cases)
    {
        const TCurrency v = TCurrency::FromRaw(c.Raw);
        SCOPED_TRACE(c.General);
        EXPECT_EQ(FormatFloat(u"#,##0.00", v), QString::fromUtf8(c.Masked));
        EXPECT_EQ(FormatNumber(u"#,##0.00", TVariant(v)), QString::fromUtf8(c.Masked));
        EXPECT_EQ(Format(u"%.2n", {TVariant(v)}), QString::fromUtf8(c.Fixed));
        EXPECT_EQ(CurrToStrF(v, 'n', 2), QString::fromUtf8(c.Fixed));
        EXPECT_EQ(TVariant(v).AsString(), QString::fromUtf8(c.General));
    }
    EXPECT_EQ(Format(u"%m", {TVariant(TCurrency::FromRaw(-123456789012345600))}),
              QStringLiteral("-12\u00A0345\u00A0678\u00A0901\u00A0234,56 р."));
    // The negative section applies to currencies too. This mask has no thousands separator, so the
    // digits are not grouped.
    EXPECT_EQ(FormatFloat(u"0.00;(0.00)", TCurrency::FromRaw(-123456789012345600)), QStringLiteral("(12345678901234,56)"));
    // A double of that size keeps its kopecks as far as its seventeen digits hold them.
    EXPECT_EQ(FormatFloat(u"#,##0.00", 12345678901234.56), QStringLiteral("12\u00A0345\u00A0678\u00A0901\u00A0234,56"));
}

TEST(FloatText, ParsingAcceptsBothSeparators)
{
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("1,5")), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral(" 1.5 ")), 1.5);
    // The no-break space that formatting puts between thousands is accepted when read back.
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("1\u00A0234,5")), 1234.5);
    EXPECT_THROW(StrToFloat(QStringLiteral("abc")), EConvertError);
    EXPECT_THROW(StrToFloat(QString()), EConvertError);
    EXPECT_EQ(StrToInt(QStringLiteral("-12")), -12);
    // A leading dollar sign marks hexadecimal digits.
    EXPECT_EQ(StrToInt64(QStringLiteral("$FF")), 255);
    // 5000000000 is above the 32-bit maximum of 2147483647 and must raise, not be cut down to some
    // other number.
    EXPECT_THROW(StrToInt(QStringLiteral("5000000000")), EConvertError);
}

// A sum typed or given as text keeps every kopeck at any size, and a text past what a currency holds
// is refused, never wrapped round to the other sign.
TEST(FloatText, ASumTextIsReadExactlyAndRefusedPastTheRange)
{
    // One above the minimum, a raw value that no row expects as a real result. The minimum itself
    // can't serve as the marker because a row below uses it.
    constexpr qint64 refused = std::numeric_limits<qint64>::min() + 1; // marks "out of range"
    struct TCase
    {
        const char *Text;
        qint64 Raw; // ten-thousandths
    };
    // The range is lopsided by one unit: ,5808 is refused with a plus and accepted with a minus.
    // Rounding comes before the range check: ,58074999 rounds down to ,5807 and fits, while ,58075
    // rounds up to ,5808 and is refused.
    const TCase cases[] = {
        {"123\u00A0456\u00A0789\u00A0012\u00A0345,67", 1234567890123456700},
        {"-123456789012345.67", -1234567890123456700},
        {"12345678901234,56", 123456789012345600},
        {"922337203685477,58", 9223372036854775800},
        {"922337203685477,5807", std::numeric_limits<qint64>::max()},
        {"922337203685477,5808", refused},
        {"922337203685477,59", refused},
        {"-922337203685477,5808", std::numeric_limits<qint64>::min()},
        {"-922337203685477,5809", refused},
        {"100000000000000000000000000", refused},
        // Past the fourth decimal, halves go away from zero.
        {"0,00005", 1},
        {"-0,00005", -1},
        {"1,2345499", 12345},
        {"922337203685477,58074999", std::numeric_limits<qint64>::max()},
        {"922337203685477,58075", refused},
        {" +7 ", 70000},
        {"12,", 120000},
        {",5", 5000},
        {"000000000000000000000001,5", 15000},
        // An exponent goes through a double, within the range too.
        {"1e3", 10000000},
        {"1e15", refused},
    };
    for (const TCase &c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        SCOPED_TRACE(c.Text);
        if (c.Raw == refused) {
            const QString message = QStringLiteral("Значение вне диапазона денежного типа: от "
                                                   "-922\u00A0337\u00A0203\u00A0685\u00A0477,58 до "
                                                   "922\u00A0337\u00A0203\u00A0685\u00A0477,58");
            // Direct parsing and conversion through a variant must refuse with the same message,
            // including the limits shown rounded to kopecks.
            EXPECT_EQ(RaisedMessage([&] { (void)StrToCurr(text); }), message);
            EXPECT_EQ(RaisedMessage([&] { (void)TVariant(text).AsCurrency(); }), message);
        } else {
            EXPECT_EQ(StrToCurr(text).Raw, c.Raw);
            EXPECT_EQ(TVariant(text).AsCurrency().Raw, c.Raw);
        }
    }
    // Texts without a digit, with a second comma, or with a sign in the middle are malformed; they
    // raise as well and are not read as zero or as a leading part.
    for (const char *text : {"", "-", ",", "1,2,3", "12-3", "abc"})
        EXPECT_THROW((void)StrToCurr(QString::fromUtf8(text)), EConvertError) << text;
    // Whole numbers and doubles: up to the range and no further.
    EXPECT_EQ(TVariant(qint64(922337203685477)).AsCurrency().Raw, 9223372036854770000);
    EXPECT_EQ(TVariant(qint64(-922337203685477)).AsCurrency().Raw, -9223372036854770000);
    // This would need 9223372036854780000 ten-thousandths, more than the 9223372036854775807 that
    // fit.
    EXPECT_THROW((void)TVariant(qint64(922337203685478)).AsCurrency(), EConvertError);
    EXPECT_THROW((void)TVariant(std::numeric_limits<qint64>::max()).AsCurrency(), EConvertError);
    EXPECT_EQ(TCurrency::FromDouble(920000000000000.0).Raw, 9200000000000000000);
    // ...477,625, the double nearest to the range's end, is the end; the next one, ...477,75, is past it.
    EXPECT_EQ(TCurrency::FromDouble(922337203685477.58).Raw, 9223372036854775800);
    EXPECT_EQ(TCurrency::FromDouble(-922337203685477.58).Raw, -9223372036854775800);
    // Doubles of this size are 0.125 apart, so ,75 is the direct neighbour of ,625 and the first
    // value that can be told apart from the end of the range.
    EXPECT_THROW((void)TCurrency::FromDouble(922337203685477.75), EConvertError);
    EXPECT_THROW((void)TCurrency::FromDouble(-922337203685477.75), EConvertError);
}

// Adding and taking away currencies past the range is refused, not wrapped round.
TEST(FloatText, CurrencyArithmeticNeverChangesTheSign)
{
    const TCurrency max = TCurrency::FromRaw(std::numeric_limits<qint64>::max());
    const TCurrency min = TCurrency::FromRaw(std::numeric_limits<qint64>::min());
    const TCurrency kopeck = TCurrency::FromRaw(100);
    // Evaluated from left to right, so the sum steps down first and never leaves the range.
    EXPECT_EQ((max - kopeck + kopeck).Raw, std::numeric_limits<qint64>::max());
    EXPECT_THROW((void)(max + kopeck), EConvertError);
    EXPECT_THROW((void)(min - kopeck), EConvertError);
    // The minimum has no positive counterpart: its negation is one unit above the maximum.
    EXPECT_THROW((void)(-min), EConvertError);
    TCurrency sum = TCurrency::FromRaw(5000000000000000000);
    // Twice 5000000000000000000 exceeds the maximum of about 9.22e18. The range has to be checked
    // before the result is stored, or the left side would be spoiled when the exception leaves.
    EXPECT_THROW(sum += sum, EConvertError);
    EXPECT_EQ(sum.Raw, 5000000000000000000) << "a refused addition leaves the sum as it was";
}

TEST(DateTimes, EncodingMatchesTheDayCount)
{
    // Day zero is 30 December 1899; later dates count up from it, and the day before is -1.
    EXPECT_EQ(EncodeDate(1899, 12, 30).Value, 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1).Value, 2.0);
    EXPECT_EQ(EncodeDate(2000, 1, 1).Value, 36526.0);
    EXPECT_EQ(EncodeDate(1899, 12, 29).Value, -1.0);
    EXPECT_THROW(EncodeDate(2026, 2, 29), EConvertError);
    // The whole part of the value is the date and the fraction is the time, so the two can simply
    // be added.
    const TDateTime t = EncodeDate(2026, 3, 8) + EncodeTime(14, 5, 9, 250).Value;
    int h, m, s, ms;
    DecodeTime(t, h, m, s, ms);
    // The four parts are packed into one number, 140509250, so one comparison covers them all. The
    // factors leave enough room that the parts can't run into each other.
    EXPECT_EQ(h * 10000000 + m * 100000 + s * 1000 + ms, 14 * 10000000 + 5 * 100000 + 9 * 1000 + 250);
    EXPECT_EQ(DateTimeToQDateTime(t), QDateTime(QDate(2026, 3, 8), QTime(14, 5, 9, 250)));
    EXPECT_EQ(DateTimeFromQDateTime(QDateTime(QDate(2026, 3, 8), QTime(14, 5, 9, 250))).Value, t.Value);
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 13)), 1); // a Sunday
    // 31 February does not exist, so the day is pulled back to the last one of the month.
    EXPECT_EQ(IncMonth(EncodeDate(2026, 1, 31), 1), EncodeDate(2026, 2, 28));
}

TEST(DateTimes, NowAndDateReadThePinnedClock)
{
    // Thirty seconds before midnight on a leap day: if Date() rounded instead of cutting off the
    // time, it would give 1 March.
    const TDateTime moment = EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 30, 0).Value;
    // The moment is captured by value, so the stored function does not depend on this local
    // variable.
    SetSystemClock([moment] { return moment; });
    EXPECT_EQ(Now().Value, moment.Value);
    EXPECT_EQ(Date().Value, EncodeDate(2024, 2, 29).Value);
    // A null function brings the real clock back. The checks above are EXPECT and not ASSERT, so a
    // failed one does not skip this line and leave the clock pinned for other tests.
    SetSystemClock(nullptr);
    EXPECT_EQ(DateTimeToQDate(Date()), QDate::currentDate());
}

TEST(DateTimes, FormatsInRussian)
{
    const TDateTime t = EncodeDate(2026, 3, 8) + EncodeTime(9, 5, 7, 30).Value;
    // The meaning of mm depends on its place: after hh it is minutes (05), in a date it is the
    // month (03), while nn is minutes in these masks. A single letter drops the leading zero, and
    // quoted text is copied unchanged.
    struct Case
    {
        const char16_t *mask;
        const char16_t *expected;
    } cases[] = {
        {u"dd.mm.yyyy", u"08.03.2026"},
        {u"d/m/yy", u"8.3.26"},
        {u"mmmm yy", u"Март 26"},
        {u"mmm", u"мар"},
        {u"yyyy", u"2026"},
        {u"hh:mm:ss", u"09:05:07"},
        {u"h:nn", u"9:05"},
        {u"zzz", u"030"},
        {u"dddd", u"воскресенье"},
        {u"ddd", u"Вс"},
        {u"c", u"08.03.2026 9:05:07"},
        {u"\"год\" yyyy", u"год 2026"},
        {u"hh:nn am/pm", u"09:05 am"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf16(c.mask), t), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.mask).toStdString();
    // Midnight has no time part to show, so the date stands alone.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2026, 3, 8)), QStringLiteral("08.03.2026"));
    EXPECT_EQ(RuLongMonthName(3), QStringLiteral("Март"));
}

TEST(DateTimes, ParsesShortDates)
{
    EXPECT_EQ(StrToDate(QStringLiteral("08.03.2026")), EncodeDate(2026, 3, 8));
    // A two-digit year is completed to 2026.
    EXPECT_EQ(StrToDate(QStringLiteral("8.3.26")), EncodeDate(2026, 3, 8));
    // The day comes first whichever separator is used, so this is 1 February and not 2 January.
    EXPECT_EQ(StrToDate(QStringLiteral("1/2/1999")), EncodeDate(1999, 2, 1));
    // Well formed but not a real day: it must raise and not roll over into March.
    EXPECT_THROW(StrToDate(QStringLiteral("31.02.2026")), EConvertError);
    EXPECT_THROW(StrToDate(QStringLiteral("завтра")), EConvertError);
}

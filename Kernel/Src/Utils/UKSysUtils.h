#pragma once
// Formatting and date routines of the original class library, rendered with
// the Russian locale explicitly, never the machine's.

#include "UKVariant.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Russian locale settings the texts of the program are written for.
inline constexpr QChar RuDecimalSeparator = QLatin1Char(',');
inline constexpr QChar RuThousandSeparator = QChar(0x00A0);
inline constexpr QChar RuDateSeparator = QLatin1Char('.');
inline constexpr QChar RuTimeSeparator = QLatin1Char(':');
QString RuShortDateFormat(); // "dd.mm.yyyy"
QString RuLongMonthName(int month);  // 1..12, nominative: "Март"
QString RuShortMonthName(int month); // "мар"
QString RuLongDayName(int dayOfWeek);  // 1 = Sunday, as the class library counts
QString RuShortDayName(int dayOfWeek);

// Pascal-style format: "%" [index ":"] ["-"] [width] ["." prec] type, with the
// types d u e f g n m p s x and "*" for width or precision taken from the
// arguments. A mismatch raises EConvertError.
QString Format(QStringView format, TVarArgs args);
QString FormatList(QStringView format, const QList<TVariant> &args);

// A value as lists and exports show it: Booleans as "Да" and "Нет", the rest as its text.
QString VariantDisplayText(const TVariant &value);

// The original's general float text: up to 15 significant digits, Russian separator.
QString FloatToStr(double v);
QString FloatToStrF(double v, char type, int precision, int digits); // type 'f', 'n', 'g', 'e'
// Formats with a mask of "0", "#", ".", ",", "E+" and ';' sections.
QString FormatFloat(QStringView mask, double v);
// A currency value from its ten-thousandths, exactly at any size (a double keeps
// fifteen digits for certain, and would lose the kopecks of ten trillions).
QString FormatFloat(QStringView mask, TCurrency v);
// A currency value as above, any other number as a double.
QString FormatNumber(QStringView mask, const TVariant &v);
// A double or currency value as the mask shows it, rounded to its decimals as FormatNumber rounds
// them, so that a figure stored beside a printed one reads the same; any other value, or a mask
// that shows no number, leaves it as it is.
TVariant RoundAsFormatted(QStringView mask, const TVariant &v);
// The general and the fixed ('f', or 'n' with thousands) texts of a currency value, exactly.
QString CurrToStr(TCurrency v);
QString CurrToStrF(TCurrency v, char type, int digits);
// Accepts both "," and "." as the decimal separator; raises EConvertError.
double StrToFloat(const QString &s);
bool TryStrToFloat(const QString &s, double &v);
// A plain decimal text ("-1 234,5678": a sign, either separator, thousands apart) as a currency, exact to
// the ten-thousandth, a longer fraction rounded half away from zero: a double keeps fifteen digits for
// certain and would change the kopecks of a larger sum. False for any other text (an exponent, no
// number); raises EConvertError for a decimal past the currency's range.
bool TextToCurr(const QString &s, TCurrency &v);
// A text as a currency: a plain decimal exactly, any other number through a double. Raises EConvertError
// for no number, as StrToFloat does, and for a value past the currency's range.
TCurrency StrToCurr(const QString &s);
int StrToInt(const QString &s);
qint64 StrToInt64(const QString &s);
bool TryStrToInt64(const QString &s, qint64 &v);
QString IntToStr(qint64 v);
QString IntToHex(quint64 v, int digits);

// Dates: TDateTime is days since 1899-12-30, the time being the fraction.
TDateTime EncodeDate(int year, int month, int day); // raises EConvertError on a bad date
bool TryEncodeDate(int year, int month, int day, TDateTime &result);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
void DecodeDate(TDateTime d, int &year, int &month, int &day);
void DecodeTime(TDateTime d, int &hour, int &min, int &sec, int &msec);
int DayOfWeek(TDateTime d); // 1 = Sunday .. 7 = Saturday
TDateTime DateOf(TDateTime d);
TDateTime TimeOf(TDateTime d);
TDateTime Now();
TDateTime Date();
TDateTime IncMonth(TDateTime d, int months);
// Monday 00:00 of the ISO week that contains the date.
TDateTime StartOfTheWeek(TDateTime d);
// The first day of the date's month and year, 00:00.
TDateTime StartOfTheMonth(TDateTime d);
TDateTime StartOfTheYear(TDateTime d);
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);

TDateTime DateTimeFromQDateTime(const QDateTime &dt);
TDateTime DateTimeFromQDate(const QDate &d);
QDateTime DateTimeToQDateTime(TDateTime d);
QDate DateTimeToQDate(TDateTime d);

// Date-time masks: c d dd ddd dddd ddddd m mm mmm mmmm yy yyyy h hh n nn s ss
// z zzz t tt am/pm a/p, "/" and ":" separators, quoted literals.
QString FormatDateTime(QStringView mask, TDateTime d);
QString DateToStr(TDateTime d);
QString DateTimeToStr(TDateTime d);
QString TimeToStr(TDateTime d);
// Parses dd.mm.yyyy (also yy, and "/" or "-" separators); raises EConvertError.
TDateTime StrToDate(const QString &s);
bool TryStrToDate(const QString &s, TDateTime &d);
// Parses by a short date format and separator, as the class library did with
// changed format settings: the order of day, month and year is that of their
// first letters in the format; a missing year is the current one.
bool TryStrToDate(const QString &s, const QString &shortDateFormat, QChar separator, TDateTime &d);

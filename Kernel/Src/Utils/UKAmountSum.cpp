#include "UKAmountSum.h"

#include "UKException.h"
#include "UKUtil.h"

#include <cmath>
#include <cstdlib>

namespace {

// The bound of the money range, as a double: the doubles beside it are ...477,5 inside and ...477,625 past.
const char *const MoneyRangeBound = "922337203685477.625";

// A sum past what an amount holds (a value written from outside the program) is told with
// the value where it is finite.
QString RangeError(double amount)
{
    try {
        TCurrency::RaiseOutOfRange();
    } catch (const EConvertError &e) {
        return std::isfinite(amount) ? e.Message() + QStringLiteral(" (") + QString::number(amount) + u')'
                                     : e.Message();
    }
    return {};
}

} // namespace

TCurrency AmountKopecks(double amount)
{
    return RoundToDigits(TCurrency::FromDouble(amount), -2);
}

void TAmountSum::Add(double amount)
{
    if (!Error.isEmpty())
        return;
    try {
        Value += AmountKopecks(amount);
    } catch (const EConvertError &) {
        Error = RangeError(amount);
    }
}

void TAmountSum::Add(TCurrency amount)
{
    Add(TAmountSum{RoundToDigits(amount, -2), QString()});
}

void TAmountSum::Add(const TAmountSum &other)
{
    if (!Error.isEmpty())
        return;
    if (!other.Error.isEmpty())
    {
        Error = other.Error;
        return;
    }
    try {
        Value += other.Value;
    } catch (const EConvertError &) {
        Error = RangeError(Value.ToDouble() + other.Value.ToDouble());
    }
}

void TAmountSum::AddParts(IQuery &query, int first)
{
    if (!Error.isEmpty())
        return;
    const TVariant largest = query.GetValue(first + 1);
    if (!largest.IsNull() && largest.AsDouble() >= std::strtod(MoneyRangeBound, nullptr))
    {
        Add(largest.AsDouble());
        return;
    }
    const TVariant kopecks = query.GetValue(first);
    qint64 raw = 0;
    if (!kopecks.IsNull() && __builtin_mul_overflow(kopecks.AsInt64(), TCurrency::Scale / 100, &raw))
    {
        Error = RangeError(double(kopecks.AsInt64()) / 100);
        return;
    }
    Add(TAmountSum{TCurrency::FromRaw(raw), QString()});
}

// ROUND is symmetric, so the signed whole units and fraction round as AmountKopecks does without a
// magnitude and sign. A row past the range adds nothing (the largest magnitude tells it); the
// others hold under 10^17 kopecks each, so the BIGINT sum overflows only past a hundred times the range.
QStringList AmountPartsSums(const QString &a)
{
    return {
        QStringLiteral("SUM(CAST(CASE WHEN ABS(%1) < %2 THEN TRUNC(%1) ELSE 0 END AS BIGINT) * 100"
                       " + CAST(ROUND(ROUND((%1 - TRUNC(%1)) * 10000, 0) / 100, 0) AS INTEGER))")
            .arg(a, QLatin1String(MoneyRangeBound)),
        QStringLiteral("MAX(ABS(%1))").arg(a),
    };
}

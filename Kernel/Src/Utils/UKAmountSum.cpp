#include "UKAmountSum.h"

#include "UKException.h"
#include "UKUtil.h"

#include <cmath>
#include <limits>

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
    const auto integer = [&query](int column) {
        const TVariant v = query.GetValue(column);
        return v.IsNull() ? qint64(0) : v.AsInt64();
    };
    if (!Error.isEmpty())
        return;
    if (integer(first + 2) > 0)
    {
        Add(std::numeric_limits<double>::infinity());
        return;
    }
    const qint64 whole = integer(first);
    qint64 raw = 0;
    if (__builtin_mul_overflow(whole, TCurrency::Scale, &raw) ||
        __builtin_add_overflow(raw, integer(first + 1) * (TCurrency::Scale / 100), &raw))
    {
        Error = RangeError(double(whole));
        return;
    }
    Add(TAmountSum{TCurrency::FromRaw(raw), QString()});
}

QStringList AmountPartsSums(const QString &a)
{
    const QString inRange = QStringLiteral("ABS(%1) < %2").arg(a, QLatin1String(MoneyRangeBound));
    const QString magnitude = QStringLiteral("CASE WHEN %1 THEN ABS(%2) ELSE 0 END").arg(inRange, a);
    return {
        QStringLiteral("SUM(SIGN(%1) * CAST(FLOOR(%2) AS BIGINT))").arg(a, magnitude),
        QStringLiteral("SUM(SIGN(%1) * CAST(ROUND(ROUND((%2 - FLOOR(%2)) * 10000, 0) / 100, 0) AS INTEGER))")
            .arg(a, magnitude),
        QStringLiteral("SUM(CASE WHEN %1 THEN 0 ELSE 1 END)").arg(inRange),
    };
}

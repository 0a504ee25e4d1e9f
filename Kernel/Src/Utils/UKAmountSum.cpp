#include "UKAmountSum.h"

#include "UKCustomIBStorage.h"
#include "UKException.h"
#include "UKUtil.h"

#include <firebird/Interface.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// The money range's end as a DOUBLE column holds it, the double nearest to ...477,58 (the one below
// is ...477,5): it counts as the end's kopecks, as TCurrency::FromDouble reads it, and every double
// beyond it is past the range.
const char *const MoneyRangeEnd = "922337203685477.625";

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

void TAmountSum::AddParts(IQuery &query, int first, TAmountPartsForm form)
{
    if (!Error.isEmpty())
        return;
    if (form == TAmountPartsForm::Plain)
    {
        // The engine raised on anything past the range, so the ten-thousandths fit a currency.
        const TVariant sum = query.GetValue(first);
        if (!sum.IsNull())
            Add(TAmountSum{sum.AsCurrency(), QString()});
        return;
    }
    const TVariant largest = query.GetValue(first + 1);
    if (!largest.IsNull() && largest.AsDouble() > std::strtod(MoneyRangeEnd, nullptr))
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

// Both forms split the whole units off with TRUNC, so that the fraction has the amount's sign and
// the symmetric roundings go away from zero as AmountKopecks does; the fraction is exact, and so is
// its product with 10^4 from 512 up (it keeps at most 43 bits there; below, a fraction within about
// 10^-13 of a half ten-thousandth may round onto it).
// Plain: the engine casts the fraction to NUMERIC(18,4) (its product rounded half away from zero:
// the ties of a double's ten-thousandths never lie at a half kopeck) and adds the whole units as a
// BIGINT, exactly, raising past 2^63 ten-thousandths; the cast to NUMERIC(18,2) rounds half away
// from zero by the first dropped digit. The sum comes as NUMERIC(18,4), so that a sum past the range
// raises in the engine rather than wrapping round on the way to a currency.
// Guarded: a row past the range adds nothing (the largest magnitude tells it), a row holding the range's
// end adds the end's kopecks; the others hold under 10^17 kopecks each, so the BIGINT sum overflows
// only past a hundred times the range.
QStringList AmountPartsSums(const QString &a, TAmountPartsForm form)
{
    if (form == TAmountPartsForm::Plain)
        return {QStringLiteral("CAST(SUM(CAST(CAST(TRUNC(%1) AS BIGINT) + CAST(%1 - TRUNC(%1) AS NUMERIC(18,4))"
                               " AS NUMERIC(18,2))) AS NUMERIC(18,4))")
                    .arg(a)};
    return {
        QStringLiteral("SUM(CASE WHEN ABS(%1) < %2 THEN CAST(TRUNC(%1) AS BIGINT) * 100"
                       " + CAST(ROUND(ROUND((%1 - TRUNC(%1)) * 10000, 0) / 100, 0) AS INTEGER)"
                       " WHEN ABS(%1) = %2 THEN SIGN(%1) * %3 ELSE 0 END)")
            .arg(a, QLatin1String(MoneyRangeEnd), QString::number(std::numeric_limits<qint64>::max() / 100)),
        QStringLiteral("MAX(ABS(%1))").arg(a),
    };
}

int AmountPartsColumns(TAmountPartsForm form)
{
    return form == TAmountPartsForm::Plain ? 1 : 2;
}

void ReadAmountParts(const std::function<void(TAmountPartsForm)> &read)
{
    try
    {
        read(TAmountPartsForm::Plain);
        return;
    }
    catch (const EFirebirdError &e)
    {
        // An amount or a sum past the money range; anything else stands.
        if (!e.HasCode(isc_arith_except) && !e.HasCode(isc_exception_integer_overflow))
            throw;
    }
    read(TAmountPartsForm::Guarded);
}

#pragma once
// Value types of the original class library: the date-time as days since
// 1899-12-30 and the fixed-point currency of ten-thousandths.

#include <QtGlobal>
#include <compare>

struct TDateTime
{
    double Value = 0.0;

    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double v)
        : Value(v)
    {
    }

    friend constexpr TDateTime operator+(TDateTime d, double days) { return TDateTime(d.Value + days); }
    friend constexpr TDateTime operator-(TDateTime d, double days) { return TDateTime(d.Value - days); }
    friend constexpr double operator-(TDateTime a, TDateTime b) { return a.Value - b.Value; }
    TDateTime &operator+=(double days)
    {
        Value += days;
        return *this;
    }
    TDateTime &operator-=(double days)
    {
        Value -= days;
        return *this;
    }
    friend constexpr bool operator==(TDateTime a, TDateTime b) = default;
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.Value <=> b.Value; }
};

struct TCurrency
{
    static constexpr qint64 Scale = 10000;
    qint64 Raw = 0; // ten-thousandths

    constexpr TCurrency() = default;
    static constexpr TCurrency FromRaw(qint64 raw)
    {
        TCurrency c;
        c.Raw = raw;
        return c;
    }
    // Rounds to the nearest ten-thousandth, ties to even, as the FPU store did.
    static TCurrency FromDouble(double v);
    // The nearest double. Past 2^53 the raw figure is no double itself: dividing its rounding would
    // round twice and move a kopeck (...232,51 came out ...232,515625), so whole units and the
    // fraction are converted apart.
    double ToDouble() const
    {
        constexpr qint64 exact = qint64(1) << 53;
        if (Raw > -exact && Raw < exact)
            return double(Raw) / double(Scale);
        return double(Raw / Scale) + double(Raw % Scale) / double(Scale);
    }
    // Raises EConvertError: the value lies past what a currency holds.
    [[noreturn]] static void RaiseOutOfRange();

    // A sum past the range is refused rather than wrapped round to the other sign.
    friend TCurrency operator+(TCurrency a, TCurrency b)
    {
        qint64 r = 0;
        if (__builtin_add_overflow(a.Raw, b.Raw, &r))
            RaiseOutOfRange();
        return FromRaw(r);
    }
    friend TCurrency operator-(TCurrency a, TCurrency b)
    {
        qint64 r = 0;
        if (__builtin_sub_overflow(a.Raw, b.Raw, &r))
            RaiseOutOfRange();
        return FromRaw(r);
    }
    friend TCurrency operator-(TCurrency a) { return TCurrency() - a; }
    TCurrency &operator+=(TCurrency o) { return *this = *this + o; }
    TCurrency &operator-=(TCurrency o) { return *this = *this - o; }
    friend constexpr bool operator==(TCurrency a, TCurrency b) = default;
    friend constexpr auto operator<=>(TCurrency a, TCurrency b) = default;
};

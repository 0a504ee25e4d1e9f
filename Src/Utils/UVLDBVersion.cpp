/*
 * Builds, prints, reads and compares database versions of four numbers. The short forms leave
 * Build out, so builds of one release count as equal there; the long forms include it. Comparisons
 * return -1, 0 or 1, decided by the first part that differs.
 */
#include "UVLDBVersion.h"

#include <QStringList>

#include <limits>

namespace {

// Compares instead of subtracting, which could overflow for parts far apart.
int CompareParts(std::int32_t A, std::int32_t B)
{
    return A < B ? -1 : (A > B ? 1 : 0);
}

// An optional sign and at least one decimal digit, nothing else, within the
// 32-bit range.
bool ReadPart(const QString &Text, std::int32_t &Value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < Text.size() && (Text[i] == QLatin1Char('+') || Text[i] == QLatin1Char('-'))) {
        negative = Text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == Text.size())
        return false;
    // Accumulated as a negative number, whose range covers the smallest value.
    std::int64_t acc = 0;
    for (; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        // "42" runs through -4 and -42 and is negated at the end. The range check after each digit
        // keeps acc far from the limits of 64 bits, however long the text.
        acc = acc * 10 - (c - u'0');
        if (acc < std::int64_t{std::numeric_limits<std::int32_t>::min()})
            return false;
    }
    if (!negative) {
        acc = -acc;
        // Only here does "2147483648" fail, while "-2147483648" is accepted.
        if (acc > std::numeric_limits<std::int32_t>::max())
            return false;
    }
    Value = static_cast<std::int32_t>(acc);
    return true;
}

} // namespace

// Build keeps the value it had.
void MakeVersion(TDBVersion &Version, std::int32_t Major, std::int32_t Minor, std::int32_t Release)
{
    Version.Major = Major;
    Version.Minor = Minor;
    Version.Release = Release;
}

// Gives "1.5.0.x", which ParseVersion rejects because x is not a number.
QString FormatVersion3(const TDBVersion &Version)
{
    return QStringLiteral("%1.%2.%3.x").arg(Version.Major).arg(Version.Minor).arg(Version.Release);
}

QString FormatVersion4(const TDBVersion &Version)
{
    return QStringLiteral("%1.%2.%3.%4").arg(Version.Major).arg(Version.Minor).arg(Version.Release).arg(Version.Build);
}

// Parts are stored as they are read: "1.2.x.4" returns false with Major 1 and Minor 2 already
// written, so Version is to be used only after true.
bool ParseVersion(const QString &Text, TDBVersion &Version)
{
    const QStringList parts = Text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    std::int32_t *const targets[] = {&Version.Major, &Version.Minor, &Version.Release, &Version.Build};
    for (int i = 0; i < 4; ++i)
        if (!ReadPart(parts[i], *targets[i]))
            return false;
    return true;
}

// Parts compare as numbers, so 1.4.10 comes after 1.4.9.
int CompareVersion3(const TDBVersion &A, const TDBVersion &B)
{
    if (const int c = CompareParts(A.Major, B.Major))
        return c;
    if (const int c = CompareParts(A.Minor, B.Minor))
        return c;
    return CompareParts(A.Release, B.Release);
}

int CompareVersion4(const TDBVersion &A, const TDBVersion &B)
{
    if (const int c = CompareVersion3(A, B))
        return c;
    return CompareParts(A.Build, B.Build);
}

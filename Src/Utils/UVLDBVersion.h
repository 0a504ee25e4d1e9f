#pragma once
// The version of a database schema or of the program: four signed 32-bit
// parts. Schema versions use the first three; Build serves the four-part
// program versions of the update check.

#include <QString>

#include <cstdint>

struct TDBVersion
{
    std::int32_t Major = 0;
    std::int32_t Minor = 0;
    std::int32_t Release = 0;
    std::int32_t Build = 0;
};

// Sets the first three parts; Build keeps its value.
void MakeVersion(TDBVersion &Version, std::int32_t Major, std::int32_t Minor, std::int32_t Release);

// "1.5.6.x": the three schema parts, as messages show them.
QString FormatVersion3(const TDBVersion &Version);
// "1.5.6.120": all four parts.
QString FormatVersion4(const TDBVersion &Version);

// Reads "Major.Minor.Release.Build". True only for exactly four parts that each
// read as a 32-bit integer (an optional sign and decimal digits). Nothing is
// stored when the number of parts is wrong; when a part does not read, the
// parts before it are already stored and the rest keep their values.
bool ParseVersion(const QString &Text, TDBVersion &Version);

// -1, 0 or 1 by Major, then Minor, then Release; Build is ignored.
int CompareVersion3(const TDBVersion &A, const TDBVersion &B);
// CompareVersion3, and on equality by Build.
int CompareVersion4(const TDBVersion &A, const TDBVersion &B);

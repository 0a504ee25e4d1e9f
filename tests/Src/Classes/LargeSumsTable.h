#pragma once
// Sums of 13 to 15 digits as a person types them and as a window shows them after they went
// through a DOUBLE PRECISION column. Below 2^46 (70 368 744 177 664) the double nearest to a
// kopeck lies within 1/256 of it, so every kopeck comes back; above, a double holds sixty-fourths
// and coarser, and the window shows the kopeck nearest to what the column holds. Each row but the
// first two came back a kopeck or more off when the stored double was scaled in double precision.

#include <QString>

struct TLargeSum
{
    const char *Typed; // as the program writes it: the double nearest to this decimal
    const char *Shown; // the window's text, groups of three parted by spaces
};

inline const TLargeSum LargeSums[] = {
    {"1000000000000.01", "1 000 000 000 000,01"},
    {"12345678901234.56", "12 345 678 901 234,56"},
    {"37037876895747.59", "37 037 876 895 747,59"},   // the column holds ...747,59375
    {"54816926227803.77", "54 816 926 227 803,77"},   // ...803,7734375
    {"-54816926227803.77", "-54 816 926 227 803,77"},
    {"60714677625917.91", "60 714 677 625 917,91"},   // ...917,90625
    {"70368744177663.99", "70 368 744 177 663,99"},   // ...663,9921875
    {"110000000001260.60", "110 000 000 001 260,59"}, // ...260,59375: ,60 and ,59 share that double
    {"240412246476354.59", "240 412 246 476 354,59"}, // ...354,59375
    {"546191254658732.06", "546 191 254 658 732,06"}, // ...732,0625
    {"922337203685477.50", "922 337 203 685 477,50"}, // the largest double inside the money range
};

// The shown text with the non-breaking spaces the money format parts groups with.
inline QString LargeSumText(const char *shown)
{
    return QString::fromUtf8(shown).replace(QLatin1Char(' '), QChar(0x00A0));
}

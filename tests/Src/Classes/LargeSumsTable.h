#pragma once
// Sums of 13 to 15 digits as a person types them and as a window shows them after they went
// through a DOUBLE PRECISION column. Below 2^46 (70 368 744 177 664) the double nearest to a
// kopeck lies within 1/256 of it, so every kopeck up to 70 368 744 177 664,00 comes back; above, a
// double holds sixty-fourths and coarser (...664,01 is held as ...664,015625 and shows ,02), and the
// window shows the kopeck nearest to what the column holds. Each row but the
// first two and the last came back a kopeck or more off when the stored double was scaled in double
// precision. The last, the range's end, is held as ...477,625, a double past it, and reads as the end.

#include <QList>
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
    {"922337203685477.58", "922 337 203 685 477,58"}, // the range's end: the column holds ...477,625, past it
};

// The shown text with the non-breaking spaces the money format parts groups with.
inline QString LargeSumText(const char *shown)
{
    return QString::fromUtf8(shown).replace(QLatin1Char(' '), QChar(0x00A0));
}

// Runs of operations on one account whose balance stays below 2^46, where a stored double keeps
// every kopeck: after each one the balance is the sum of the kopecks typed, added by hand. A
// running sum of the stored doubles, rounded after each step, ends a kopeck off in the first two.
struct TLargeSumOp
{
    bool Income;
    const char *Sum;     // as typed
    const char *Balance; // after it
};

struct TLargeSumRun
{
    const char *Account;
    QList<TLargeSumOp> Ops;
};

inline const TLargeSumRun LargeSumRuns[] = {
    {"Накопительный счет в банке", {{true, "32794572266674,87", "32794572266674,87"},
                                    {true, "32993320780557,64", "65787893047232,51"}}},
    {"Брокерский счет для облигаций", {{true, "69051093161672,88", "69051093161672,88"},
                                       {false, "20713216610759,06", "48337876550913,82"}}},
    {"Расчетный счет семейной фирмы", {{false, "840192043,91", "-840192043,91"},
                                       {false, "12345678901234,56", "-12346519093278,47"},
                                       {false, "12345678901234,56", "-24692197994513,03"},
                                       {false, "12345678901234,56", "-37037876895747,59"}}},
};

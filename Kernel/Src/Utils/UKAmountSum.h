#pragma once
// Sums of stored amounts carried in whole kopecks. An amount is stored as a double, which from
// about 3*10^13 up holds a kopeck only to a few hundredths of it: doubles added and rounded after
// each addition drift by a kopeck where the sum of what the rows show does not.

#include "UKStorage.h"
#include "UKVariant.h"

#include <QString>
#include <QStringList>

// The kopecks a window shows of a stored amount: rounded exactly to ten-thousandths, then half a
// kopeck away from zero. Raises EConvertError past the money range.
TCurrency AmountKopecks(double amount);

// A sum of amounts, each one rounded to the kopeck; a sum that cannot be told (an amount or the
// sum past the money range) keeps the reason instead.
struct TAmountSum
{
    TCurrency Value;
    QString Error;
    void Add(double amount);
    void Add(TCurrency amount);
    void Add(const TAmountSum &other);
    // Adds what AmountPartsSums gives, read from the query's columns first.. first + AmountPartsColumns - 1.
    void AddParts(IQuery &query, int first);
};

// What the database gives exactly of the rows of the amount term a (a double): the sum of their
// kopecks, each row rounded as AmountKopecks rounds it, and the largest magnitude, which tells a
// row past the money range.
QStringList AmountPartsSums(const QString &a);
constexpr int AmountPartsColumns = 2;

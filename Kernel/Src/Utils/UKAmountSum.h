#pragma once
// Sums of stored amounts carried in whole kopecks. An amount is stored as a double, which from
// about 3*10^13 up holds a kopeck only to a few hundredths of it: doubles added and rounded after
// each addition drift by a kopeck where the sum of what the rows show does not.

#include "UKStorage.h"
#include "UKVariant.h"

#include <QString>
#include <QStringList>

#include <functional>

// The kopecks a window shows of a stored amount: rounded exactly to ten-thousandths, then half a
// kopeck away from zero. Raises EConvertError past the money range.
TCurrency AmountKopecks(double amount);

enum class TAmountPartsForm { Plain, Guarded };

// A sum of amounts, each one rounded to the kopeck; a sum that cannot be told (an amount or the
// sum past the money range) keeps the reason instead.
struct TAmountSum
{
    TCurrency Value;
    QString Error;
    void Add(double amount);
    void Add(TCurrency amount);
    void Add(const TAmountSum &other);
    // Adds what AmountPartsSums gives in that form, read from the query's columns from first on.
    void AddParts(IQuery &query, int first, TAmountPartsForm form);
};

// What the database gives exactly of the rows of the amount term a (a double): the sum of their
// kopecks, each row rounded as AmountKopecks rounds it. Plain is one column, and the engine raises
// on a row or a sum past the money range; Guarded lets such a row add nothing and gives the largest
// magnitude beside the sum, which tells it, at nearly twice the cost per row.
QStringList AmountPartsSums(const QString &a, TAmountPartsForm form);
int AmountPartsColumns(TAmountPartsForm form);

// Calls read, which makes, runs and reads one aggregate of AmountPartsSums, with the plain form; when
// the engine raised on a value past the money range, again with the guarded form, which tells it.
void ReadAmountParts(const std::function<void(TAmountPartsForm)> &read);

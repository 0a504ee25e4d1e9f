#pragma once
// Helpers shared by several reports: the conversion of amount columns of a
// report query into one money type by the rate of each row's day.

#include "UKObject.h"
#include "UKType.h"

#include <QStringList>

class TQueryBuilder;

class TValuesMoneyTypeConverter : public TObject
{
    K_CLASS(TValuesMoneyTypeConverter, TObject)
public:
    TValuesMoneyTypeConverter(TQueryBuilder *data, const QString &moneyTypeColumn, const QString &signColumn,
                              TId targetMoneyType, const QStringList &valueColumns, const QString &dateColumn);
    // Every row: its values times the rate of its day (Null as 0), then the target's money type and sign.
    void Execute();

private:
    TQueryBuilder *m_data;
    int m_moneyTypeColumn;
    int m_signColumn;
    int m_dateColumn;
    QList<int> m_valueColumns;
    TId m_target;
};

void ConvertValuesToMoneyType(TQueryBuilder *data, const QString &moneyTypeColumn, const QString &signColumn,
                              TId targetMoneyType, const QStringList &valueColumns, const QString &dateColumn);

#include "UVLReportUtil.h"

#include "UKQueryBuilder.h"
#include "UKRegistryItemDM.h"
#include "UVLMoneyTypeRateGetter.h"
#include "UVLRefBookRegistry.h"

#include <algorithm>
#include <cmath>

TValuesMoneyTypeConverter::TValuesMoneyTypeConverter(TQueryBuilder *data, const QString &moneyTypeColumn,
                                                     const QString &signColumn, TId targetMoneyType,
                                                     const QStringList &valueColumns, const QString &dateColumn)
    : m_data(data)
    , m_moneyTypeColumn(data->FieldIndex(moneyTypeColumn))
    , m_signColumn(data->FieldIndex(signColumn))
    , m_dateColumn(data->FieldIndex(dateColumn))
    , m_target(targetMoneyType)
{
    for (const QString &name : valueColumns)
        m_valueColumns << data->FieldIndex(name);
}

void TValuesMoneyTypeConverter::Execute()
{
    const QString sign = DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign->DisplayText(TVariant(m_target));
    std::vector<TAttrList *> rows;
    rows.reserve(size_t(m_data->RowCount()));
    for (int i = 0; i < m_data->RowCount(); ++i)
        rows.push_back(m_data->GetRow(i));
    const int dateColumn = m_dateColumn;
    const auto day = [dateColumn](const TAttrList *row) { return std::floor(row->GetValue(dateColumn).AsDateTime().Value); };
    std::sort(rows.begin(), rows.end(), [&day](const TAttrList *a, const TAttrList *b) { return day(a) < day(b); });
    // The getter answers for days that never increase: last day first.
    TMoneyTypeRateGetter getter(m_target);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        TAttrList &row = **it;
        const double rate = getter.GetRate(row.GetValue(m_dateColumn).AsDateTime(),
                                           row.GetValue(m_moneyTypeColumn).AsInt64());
        for (int column : std::as_const(m_valueColumns))
            row.SetValue(column, row.GetValue(column).AsDouble() * rate);
        row.SetValue(m_moneyTypeColumn, TVariant(m_target));
        row.SetValue(m_signColumn, sign);
    }
}

void ConvertValuesToMoneyType(TQueryBuilder *data, const QString &moneyTypeColumn, const QString &signColumn,
                              TId targetMoneyType, const QStringList &valueColumns, const QString &dateColumn)
{
    TValuesMoneyTypeConverter(data, moneyTypeColumn, signColumn, targetMoneyType, valueColumns, dateColumn).Execute();
}

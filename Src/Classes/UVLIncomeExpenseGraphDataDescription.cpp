/*
 * Makes the title and the value formats for charts of income and expense data. The title is built
 * in the constructor's initializer list, so a filter without a money type stops the construction
 * before any chart description exists.
 */
#include "UVLIncomeExpenseGraphDataDescription.h"

#include "UKRegistryItemDM.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UKUtil.h"
#include "UVLDocumentRegistry.h"
#include "UVLIncomeExpenseReportData.h"
#include "UVLMoneyType.h"

QString TIncomeExpenseGraphDataDescription::ChartTitle(TIncomeExpenseReportData *data)
{
    TIncomeExpenseReportFilter *f = data->Filter();
    // With 0 the rows may mix money types, whose sums cannot share one scale, and the title would
    // have no name to show.
    if (f->MoneyType == 0)
        throw EFieldRequired(QString(), f, QStringLiteral("MoneyType"));
    QString period;
    f->DateRange->GetDisplayText(QString(), period);
    TMoneyType moneyType;
    moneyType.LoadById(f->MoneyType);
    return Format(u"%s (%s, %s)",
                  {data->GetTitle(), period, moneyType.GetAttrValue(QStringLiteral("Name")).AsString()});
}

TIncomeExpenseGraphDataDescription::TIncomeExpenseGraphDataDescription(TIncomeExpenseReportData *data)
    : TGraphReportDataDescription(ChartTitle(data), data)
    , m_data(data)
{
}

void TIncomeExpenseGraphDataDescription::GetValueFormats(QStringList &formats)
{
    // The total of income lines lends its format to expenses and balances too; if it has no float
    // type, the formats are empty strings.
    TRegistryAttr *total = DataModule<TdmIncomeItemRegistry>()->riRepository->FindAttr(QStringLiteral("Total"));
    auto *money = total ? dynamic_cast<TRegistryFloat *>(total->AttrType()) : nullptr;
    const QString format = money ? money->GetDisplayFormat() : QString();
    QStringList values;
    GetValueFields(values);
    formats.clear();
    // One entry per value field, so three fields give three equal formats.
    for (int i = 0; i < values.size(); ++i)
        formats << format;
}

#pragma once
// How the total remains of a set of accounts developed over a period: one row
// per day, week, month or year with the lowest and highest total, or the
// total at the period's start and end, in one money type at each day's rates.
// The rows come from the accounts' daily checkpoints, read once in date order.

#include "UKDateRange.h"
#include "UKSparseArray.h"
#include "UKStorageUtil.h"
#include "UVLType.h"

#include <map>
#include <memory>
#include <vector>

class TMoneyTypeRates;

enum TAccountRemainsGroupType : qint32 { argtDays = 0, argtWeeks, argtMonths, argtYears };
enum TAccountRemainsValueType : qint32 { arvtMinMax = 0, arvtPeriodStartEnd };

class TAccountRemainsFilter : public TCoatedObject
{
    K_COATED(TAccountRemainsFilter, TCoatedObject)
public:
    TAccountRemainsFilter();
    ~TAccountRemainsFilter() override;

    QString Accounts;
    std::unique_ptr<TDateRange> DateRange = std::make_unique<TDateRange>();
    qint32 GroupType = argtDays;
    TId MoneyType = 0;
    qint32 ValueType = arvtMinMax;

    QString DateRangeDisplayStr() const;

    static void Published(TPublisher<TAccountRemainsFilter> &p)
    {
        p.Field<pt::TAccountIdList>("Accounts", &TAccountRemainsFilter::Accounts);
        p.Field("DateRange", &TAccountRemainsFilter::DateRange);
        p.Property("DateRangeDisplayStr", &TAccountRemainsFilter::DateRangeDisplayStr);
        p.Field("GroupType", &TAccountRemainsFilter::GroupType);
        p.Field<pt::TMoneyTypeId>("MoneyType", &TAccountRemainsFilter::MoneyType);
        p.Field("ValueType", &TAccountRemainsFilter::ValueType);
    }
    static void InitAttrInfo(TAttrInfo *info);
};

// The value captions ("Минимум", "Максимум" or the period's start and end) and
// the trend panel's labels of a value type; the group name of a group type.
QString AccountRemainsValueCaption(qint32 valueType, int index);
QString AccountRemainsTrendCaption(qint32 valueType, int index);
QString AccountRemainsGroupName(qint32 groupType);

// The state of one account during the walk, or of the total of all (id 0).
class TAccountData : public TObject
{
    K_CLASS(TAccountData, TObject)
public:
    TId Id = 0;
    QString Name;
    bool HasValue = false;
    double Max = 0;
    double Min = 0;
    double LastTotal = 0; // raw, in the account's money type
    double StartValue = 0;
    double Value = 0;

    void StartPeriod();
    void SetValue(double x);
};

class TAccountRemainsReportData : public TBasicQuery
{
public:
    // Copies the filter; EFieldRequired without a money type.
    explicit TAccountRemainsReportData(const TAccountRemainsFilter *filter);
    ~TAccountRemainsReportData() override;

    TVariant GetValue(int index) override;
    IMetaDataPtr GetMetaData() override { return m_metaData; }
    IStoragePtr GetStorage() override { return DefaultStorage(); }

    // The parameters are the filter's attributes.
    TVariant GetParamValue(int index) override;
    int GetParamCount() override;
    void SetParamValue(int index, const TVariant &value) override;
    int FindParam(const QString &name) override;

    TAccountRemainsFilter *Filter() const { return m_filter.get(); }
    TDateTime PeriodStart() const { return m_periodStart; }

protected:
    bool DoNext() override;
    void DoExecute() override;

private:
    void ProcessUntil(TDateTime limit, double rateDate);
    double UpdateAccount(TId accountId, double total, TDateTime date);
    double GetRate(TDateTime date, TId moneyType);
    TDateTime NextPeriod(TDateTime start) const;
    bool ReadRow();

    std::unique_ptr<TAccountRemainsFilter> m_filter;
    IMetaDataPtr m_metaData;
    std::vector<std::unique_ptr<TAccountData>> m_accounts;
    std::map<TId, size_t> m_index;
    std::map<TId, std::pair<TId, QString>> m_accountInfo; // money type and name by account
    std::map<QString, std::unique_ptr<TMoneyTypeRates>> m_rates;
    IQueryPtr m_query;
    bool m_eof = true;
    bool m_hasPeriods = false;
    TDateTime m_periodStart;
    TDateTime m_lastDate;
    TVariant m_endDate;
    qint32 m_groupType = argtDays;
    qint32 m_valueType = arvtMinMax;
    // The current checkpoint row.
    TId m_rowAccount = 0;
    double m_rowTotal = 0;
    TDateTime m_rowDate;
};

// One line of the printed report.
class TAccountRemainsDataItem : public TCoatedObject
{
    K_COATED(TAccountRemainsDataItem, TCoatedObject)
public:
    double Max = 0;
    double Min = 0;
    QString PeriodName;
    static void Published(TPublisher<TAccountRemainsDataItem> &p)
    {
        p.Field("Max", &TAccountRemainsDataItem::Max);
        p.Field("Min", &TAccountRemainsDataItem::Min);
        p.Field("PeriodName", &TAccountRemainsDataItem::PeriodName);
    }
};

class TAccountRemainsDataItems : public TCoatedCollection
{
    K_COATED_COLLECTION(TAccountRemainsDataItems, TCoatedCollection, TAccountRemainsDataItem)
public:
    // One item per row of a new data object over the filter.
    void Fill(const TAccountRemainsFilter *filter);
};

/*
 * Turns the accounts' checkpoints into one row per period by a single walk in date order.
 * DoExecute brings the checkpoints up to date, opens the query, reads one row ahead and builds the
 * opening balances. Each DoNext then moves the period start and lets ProcessUntil consume the rows
 * before the following period, while UpdateAccount converts each balance and reports how far it
 * moved the total. GetValue reads the total, which sits at index 0 of m_accounts, so execution and
 * a successful step must come before it. Fill runs this whole sequence to make the lines of the
 * printed report.
 */
#include "UVLAccountRemainsReportData.h"

#include "UKAttrInfo.h"
#include "UKCoatedObjectRegistry.h"
#include "UKQueryWorks.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLAccountTotalByDate.h"
#include "UVLMoneyTypeRate.h"
#include "UVLMoneyTypeRateGetter.h"
#include "UVLReportUtil.h"

#include <cmath>

namespace {
const TCoatedClassRegistrar<TAccountRemainsFilter> UVLAccountRemainsFilterRegistrar;

// Keeps two decimals. Account values, deltas and the total all pass through it, so binary
// fractions do not pile up over a long walk.
double UVLAccountRemainsRound(double x)
{
    return RoundToDigits(x, -2);
}

// Drops the time of day: 45000.75 becomes 45000, so rows of one day compare equal.
double UVLAccountRemainsDay(TDateTime date)
{
    return std::floor(date.Value);
}

TDateTime UVLAccountRemainsPeriodStart(TDateTime date, qint32 groupType)
{
    switch (groupType) {
    case argtWeeks:
        return StartOfTheWeek(date);
    case argtMonths:
        return StartOfTheMonth(date);
    case argtYears:
        return StartOfTheYear(date);
    default:
        return TDateTime(UVLAccountRemainsDay(date));
    }
}

// A negative count goes back in time, which DoExecute uses to step one period before the first.
// Weeks and days are plain day arithmetic, while months and years vary in length and go through
// IncMonth.
TDateTime UVLAccountRemainsShift(TDateTime start, qint32 groupType, int count)
{
    switch (groupType) {
    case argtWeeks:
        return TDateTime(start.Value + 7 * count);
    case argtMonths:
        return IncMonth(start, count);
    case argtYears:
        return IncMonth(start, 12 * count);
    default:
        return TDateTime(start.Value + count);
    }
}
} // namespace

// ---- filter

TAccountRemainsFilter::TAccountRemainsFilter()
{
    // A change of the period is a change of the whole filter.
    DateRange->OnChange = [this](TDateRange *) { NotifyAttrsChanged(QString()); };
}

TAccountRemainsFilter::~TAccountRemainsFilter()
{
    // The handler captures this, so it is removed before the members are destroyed.
    DateRange->OnChange = nullptr;
}

QString TAccountRemainsFilter::DateRangeDisplayStr() const
{
    QString text;
    DateRange->GetDisplayText(QString(), text);
    return text;
}

void TAccountRemainsFilter::InitAttrInfo(TAttrInfo *info)
{
    if (info->Name.compare(QLatin1String("DateRangeDisplayStr"), Qt::CaseInsensitive) == 0)
        info->NeverNull = true;
}

// Index 0 names the report's Min column and any other index its Max column, matching columns 1 and
// 2 of GetValue. A value type other than arvtPeriodStartEnd counts as minimum and maximum.
QString AccountRemainsValueCaption(qint32 valueType, int index)
{
    if (valueType == arvtPeriodStartEnd)
        return index == 0 ? KTr("Начало периода") : KTr("Конец периода");
    return index == 0 ? KTr("Минимум") : KTr("Максимум");
}

QString AccountRemainsTrendCaption(qint32 valueType, int index)
{
    if (valueType == arvtPeriodStartEnd)
        return index == 0 ? KTr("На начало периода") : KTr("На конец периода");
    return index == 0 ? KTr("По минимальным значениям") : KTr("По максимальным значениям");
}

QString AccountRemainsGroupName(qint32 groupType)
{
    switch (groupType) {
    case argtWeeks:
        return KTr("неделя");
    case argtMonths:
        return KTr("месяц");
    case argtYears:
        return KTr("год");
    default:
        return KTr("день");
    }
}

// ---- account state

void TAccountData::StartPeriod()
{
    // The value carries over from the previous period, but with HasValue cleared the first
    // SetValue replaces Min and Max instead of widening them. StartValue keeps the carried value
    // until the next period.
    HasValue = false;
    Min = Max = StartValue = Value;
}

void TAccountData::SetValue(double x)
{
    // Rounding comes first so that Min, Max and Value are comparable. After StartPeriod with 100,
    // SetValue(80) gives Min and Max of 80, and SetValue(120) then raises only Max.
    Value = UVLAccountRemainsRound(x);
    if (!HasValue) {
        Min = Max = Value;
        HasValue = true;
        return;
    }
    if (Value < Min)
        Min = Value;
    if (Value > Max)
        Max = Value;
}

// ---- data

TAccountRemainsReportData::TAccountRemainsReportData(const TAccountRemainsFilter *filter)
    : m_filter(std::make_unique<TAccountRemainsFilter>())
    , m_metaData(std::make_shared<TUserDefinedMetaData>(
          QStringList{QStringLiteral("PeriodName"), QStringLiteral("Min"), QStringLiteral("Max")},
          QList<TAttrType>{atString, atFloat, atFloat}))
{
    // The caller's filter is named, so that a dialog finds the editor of the missing value.
    if (filter->MoneyType == 0)
        throw EFieldRequired(QString(), const_cast<TAccountRemainsFilter *>(filter), QStringLiteral("MoneyType"));
    // The walk works on this copy, so later changes to the caller's filter do not reach it.
    filter->AssignTo(*m_filter);
}

TAccountRemainsReportData::~TAccountRemainsReportData()
{
    // Done in this destructor's body, while the members and this class's GetValue still exist; in
    // the base destructor both would be gone.
    DetachCurrentRow();
}

TVariant TAccountRemainsReportData::GetParamValue(int index)
{
    TVariant value;
    m_filter->GetAttrValueByIndex(index, value);
    return value;
}

int TAccountRemainsReportData::GetParamCount()
{
    return m_filter->AttrCount();
}

void TAccountRemainsReportData::SetParamValue(int index, const TVariant &value)
{
    // Parameters belong before execution: the group and value types are copied when it starts, but
    // GetRate reads MoneyType during the walk.
    m_filter->SetAttrValueByIndex(index, value);
}

int TAccountRemainsReportData::FindParam(const QString &name)
{
    return m_filter->AttrsInfo().Values.Find(name);
}

TDateTime TAccountRemainsReportData::NextPeriod(TDateTime start) const
{
    return UVLAccountRemainsShift(start, m_groupType, 1);
}

bool TAccountRemainsReportData::ReadRow()
{
    // Keeps one row read ahead. At the end the m_row fields still hold the last row, so m_eof must
    // be tested before they are used. The columns are read by position, and both parts of the
    // union deliver account, date and total in that order.
    m_eof = !m_query->Next();
    if (!m_eof) {
        m_rowAccount = m_query->GetValue(0).AsInt64();
        m_rowDate = m_query->GetValue(1).AsDateTime();
        m_rowTotal = m_query->GetValue(2).AsDouble();
    }
    return !m_eof;
}

void TAccountRemainsReportData::DoExecute()
{
    m_accounts.clear();
    m_index.clear();
    m_rates.clear();
    auto total = std::make_unique<TAccountData>();
    total->Name = KTr("Все счета");
    // The total must be the first entry: ProcessUntil and GetValue take it from the front, and the
    // revaluation loop starts at index 1.
    m_accounts.push_back(std::move(total));
    m_groupType = m_filter->GroupType;
    m_valueType = m_filter->ValueType;

    TVariant begin;
    m_filter->DateRange->GetBounds(begin, m_endDate);
    const IStoragePtr storage = GetStorage();
    // The money types and names of the accounts, read once for the walk.
    m_accountInfo.clear();
    const IQueryPtr accounts = storage->CreateQuery(QStringLiteral("SELECT Id, MoneyType, Name FROM Account"));
    accounts->Execute();
    while (accounts->Next())
        m_accountInfo[accounts->GetValue(0).AsInt64()] = {accounts->GetValue(1).AsInt64(),
                                                          accounts->GetValue(2).AsString()};
    // The id list may come from a stored report's text: it is parsed, and numbers are written.
    const TIdArray ids = TextToIds(m_filter->Accounts);
    // The checkpoints must be rebuilt before the query below reads them. An empty id list stands
    // for all accounts, here and in the conditions that follow.
    RebuildAccountTotals(ids, storage, m_endDate);
    const TDateTime today = Date();
    // The earlier of the end date and today; an open end gives today. DoNext uses it to continue
    // past the last checkpoint.
    m_lastDate = !m_endDate.IsNullOrEmpty() && m_endDate.AsDateTime().Value <= today.Value ? m_endDate.AsDateTime()
                                                                                            : today;

    const QString idList = ids.isEmpty() ? QString() : ReportIdsSQL(ids);
    auto unionText = std::make_shared<TUnionSelectQueryText>();
    // With a start date, the first part of the union supplies each account's last checkpoint
    // before it as the opening balance. For a start on the 10th and checkpoints on the 1st, 7th
    // and 12th, it yields the 7th and the second part the 12th. EXISTS leaves out accounts with no
    // earlier checkpoint.
    if (!begin.IsNullOrEmpty()) {
        const QString date = QLatin1Char('\'') + storage->FormatDate(begin.AsDateTime()) + QLatin1Char('\'');
        const auto before = [&](const char *field) {
            return storage->GetSQLText(MakeLastTotalBeforeQuery(QLatin1String(field), QStringLiteral("a.Id"), date));
        };
        auto select = std::make_shared<TSelectQueryText>(QStringLiteral("Account a"));
        select->SetFields(
            QStringLiteral("a.Id Account, (%1) TotalDate, (%2) Total").arg(before("TotalDate"), before("Total")));
        QString where = QStringLiteral("EXISTS (%1)").arg(before("Id"));
        if (!idList.isEmpty())
            where = AndConditions(where, QStringLiteral("a.Id IN (%1)").arg(idList));
        select->SetWhere(where);
        unionText->AddPart(select, ukUnionAll);
    }
    auto checkpoints = std::make_shared<TSelectQueryText>(TAccountTotalByDate::GetTableName());
    checkpoints->SetFields(QStringLiteral("Account, TotalDate, Total"));
    QString where;
    if (!begin.IsNullOrEmpty())
        where = QStringLiteral("TotalDate >= '%1'").arg(storage->FormatDate(begin.AsDateTime()));
    if (!m_endDate.IsNullOrEmpty())
        where = AndConditions(where, QStringLiteral("TotalDate <= '%1'").arg(storage->FormatDate(m_endDate.AsDateTime())));
    if (!idList.isEmpty())
        where = AndConditions(where, QStringLiteral("Account IN (%1)").arg(idList));
    checkpoints->SetWhere(where);
    unionText->AddPart(checkpoints, ukUnionAll);
    // Column 2 is TotalDate in both parts. The walk stops at the first row past a period, so it
    // depends on ascending dates.
    unionText->SetOrderBy(QStringLiteral("2"));
    m_query = storage->CreateQuery(unionText);
    m_query->Execute();
    ReadRow();

    TDateTime start;
    // An open start begins at the first checkpoint, and without any there are no periods. With a
    // given start, leading periods before the first checkpoint are skipped; if no row was found,
    // the report still runs from the given date with a zero total.
    if (begin.IsNullOrEmpty()) {
        m_hasPeriods = !m_eof;
        if (!m_hasPeriods)
            return;
        start = m_rowDate;
    } else {
        m_hasPeriods = true;
        start = begin.AsDateTime();
        if (!m_eof && m_rowDate.Value > start.Value)
            start = m_rowDate;
    }
    // Consumes the rows before the start to set up the opening balances, converted at the start
    // day's rate.
    ProcessUntil(start, start.Value);
    // Stored one period too early because DoNext advances before it works. With months and a start
    // on 15 March, this holds 1 February and the first DoNext moves to 1 March.
    m_periodStart = UVLAccountRemainsShift(UVLAccountRemainsPeriodStart(start, m_groupType), m_groupType, -1);
}

bool TAccountRemainsReportData::DoNext()
{
    m_periodStart = NextPeriod(m_periodStart);
    // The period holding the last day to report is a line whether a checkpoint falls in it or not.
    if (!m_hasPeriods || (m_eof && UVLAccountRemainsDay(m_periodStart) > UVLAccountRemainsDay(m_lastDate)))
        return false;
    // Zero as the rate date makes each row use the rate of its own day.
    ProcessUntil(NextPeriod(m_periodStart), 0);
    return true;
}

void TAccountRemainsReportData::ProcessUntil(TDateTime limit, double rateDate)
{
    // Opens a new period for the total and the accounts alike; the limit is exclusive, so a row
    // dated on the limit day waits for the next call.
    for (const auto &account : m_accounts)
        account->StartPeriod();
    TAccountData &total = *m_accounts.front();
    double delta = 0;
    bool started = false;
    double currentDay = 0;
    const double limitDay = UVLAccountRemainsDay(limit);
    while (!m_eof && UVLAccountRemainsDay(m_rowDate) < limitDay) {
        const double rowDay = UVLAccountRemainsDay(m_rowDate);
        // On the first row delta is still zero, so this records the opening total as the first
        // candidate for Min and Max. Later it books the day just finished. With steady rates, an
        // opening 100, then +50 and -30 on one day and -40 on the next, gives 100, 120 and 80: Min
        // 80, Max 120.
        if (!started || rowDay != currentDay) {
            // One step of the total per day: the accounts of one day move it together.
            total.SetValue(total.Value + delta);
            delta = 0;
            currentDay = rowDay;
            started = true;
        }
        delta = UVLAccountRemainsRound(
            delta + UpdateAccount(m_rowAccount, m_rowTotal, TDateTime(rateDate != 0 ? rateDate : currentDay)));
        // Replaces the m_row fields, so it must follow their use in UpdateAccount.
        ReadRow();
    }
    // The loop books a day only when the next one begins, so the last day is booked here. A period
    // without rows gets its opening total recorded by this call.
    total.SetValue(total.Value + delta);
    // The rates of the period's last day revalue every account.
    delta = 0;
    // The limit is the first day after the period, so one less is its last day. Index 0 is skipped
    // because it is the total itself. These accounts are all in m_index, so UpdateAccount does not
    // add to the vector being walked.
    const TDateTime lastDay(limitDay - 1);
    for (size_t i = 1; i < m_accounts.size(); ++i)
        delta = UVLAccountRemainsRound(delta + UpdateAccount(m_accounts[i]->Id, m_accounts[i]->LastTotal, lastDay));
    total.SetValue(total.Value + delta);
}

// Converts the raw balance, stores it as the account's new state and returns the change in
// converted value. If the account stood at 900 and now converts to 950, the caller gets 50 to add
// to the total.
double TAccountRemainsReportData::UpdateAccount(TId accountId, double total, TDateTime date)
{
    const auto account = m_accountInfo.find(accountId);
    const TId moneyType = account == m_accountInfo.end() ? 0 : account->second.first;
    // An empty account needs no rate.
    const double converted = std::abs(total) > 0.00001 ? ConvertSum(total, GetRate(date, moneyType)) : 0.0;
    const auto found = m_index.find(accountId);
    if (found != m_index.end()) {
        TAccountData &account = *m_accounts[found->second];
        const double delta = UVLAccountRemainsRound(converted - account.Value);
        account.SetValue(converted);
        // The unconverted balance is kept so that the end of a period can convert it again at
        // another day's rate.
        account.LastTotal = total;
        return delta;
    }
    // An account met for the first time has contributed nothing to the total yet, so its whole
    // converted balance is returned as the change.
    auto created = std::make_unique<TAccountData>();
    created->Id = accountId;
    if (account != m_accountInfo.end())
        created->Name = account->second.second;
    created->SetValue(converted);
    created->LastTotal = total;
    // The size before push_back is the position the new entry will take, so this order matters.
    m_index[accountId] = m_accounts.size();
    m_accounts.push_back(std::move(created));
    return converted;
}

double TAccountRemainsReportData::GetRate(TDateTime date, TId moneyType)
{
    const TId own = m_filter->MoneyType;
    if (moneyType == own)
        return 1;
    // The rates of a pair are loaded on first use, up to the end date, and reused until the next
    // DoExecute clears them. An index at or beyond Count means that no rate was found, and the
    // exception ends the walk.
    std::unique_ptr<TMoneyTypeRates> &rates = m_rates[MakeMoneyTypePairKey(own, moneyType)];
    if (!rates) {
        rates = TStoredRecordCollection::CreateInStorage<TMoneyTypeRates>(GetStorage());
        rates->Setup(nullptr, own, moneyType, TVariant::Null(), m_endDate);
        rates->Reload();
    }
    const int index = rates->FindDateIndex(date);
    if (index >= rates->Count())
        throw EMoneyTypeRateNotFound(own, moneyType, date);
    return static_cast<TMoneyTypeCrossRate *>(rates->GetItem(index))->EffRate();
}

TVariant TAccountRemainsReportData::GetValue(int index)
{
    // Requires a completed DoExecute, since the total entry is created there.
    const TAccountData &total = *m_accounts.front();
    switch (index) {
    case 0:
        switch (m_groupType) {
        case argtWeeks:
            return WeekCaption(m_periodStart);
        case argtMonths:
            return MonthCaption(m_periodStart);
        case argtYears:
            return YearCaption(m_periodStart);
        default:
            return DateToStr(m_periodStart);
        }
    case 1:
        // StartValue is the total carried out of the preceding period, including its revaluation
        // at that period's last day.
        return m_valueType == arvtPeriodStartEnd ? total.StartValue : total.Min;
    case 2:
        return m_valueType == arvtPeriodStartEnd ? total.Value : total.Max;
    default:
        CheckIndex(index, 0, 2);
        return TVariant::Null();
    }
}

void TAccountRemainsDataItems::Fill(const TAccountRemainsFilter *filter)
{
    // The old items go first, so if the constructor throws for a missing money type, the
    // collection is left empty.
    Clear();
    TAccountRemainsReportData data(filter);
    data.Execute();
    while (data.Next()) {
        // Through the attributes: a member written directly would still read as Null.
        TCoatedObject *item = Add();
        item->SetAttrValue(QStringLiteral("PeriodName"), data.GetValue(0));
        item->SetAttrValue(QStringLiteral("Min"), data.GetValue(1));
        item->SetAttrValue(QStringLiteral("Max"), data.GetValue(2));
    }
}

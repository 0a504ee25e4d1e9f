/*
 * Adds up the recorded operations and those planned on the calendar per commodity and turns them,
 * with the line constraints, into plan, calendar and fact values for the lines of a budget tree. A
 * loader reads its source at the first request for a sum and deals the rows out to its data
 * objects, which keep the ones they accept. The calculators walk the tree given to SetRoot and
 * store results under the line keys until the next SetRoot, so they do not notice reloaded data by
 * themselves. The data manager hands budget and period to the loaders, marks them for reloading on
 * a notification and reports through OnChange.
 */
#include "UVLBudgetCalculator.h"

#include "UKAmountSum.h"
#include "UKAppException.h"
#include "UKDateRange.h"
#include "UKStoredRecord.h"
#include "UKSysUtils.h"
#include "UKUtil.h"
#include "UVLCalendar.h"
#include "UVLIncomeExpenseDetailedReportData.h"
#include "UVLMoneyTypeRateGetter.h"

namespace {

// Null and empty count as one value, otherwise the texts are compared: null against an empty text
// is no difference, null against "5" is one.
bool UVLBudgetCalculatorVarDiffers(const TVariant &a, const TVariant &b)
{
    return a.IsNullOrEmpty() != b.IsNullOrEmpty() || (!a.IsNullOrEmpty() && a.AsString() != b.AsString());
}

QSet<TId> UVLBudgetCalculatorIdSet(const QString &text)
{
    const TIdArray ids = TextToIds(text);
    return QSet<TId>(ids.begin(), ids.end());
}

} // namespace

// ---------------------------------------------------------------------------
// Loaders and their data

TBudgetCalcDataLoader::TBudgetCalcDataLoader() = default;
TBudgetCalcDataLoader::~TBudgetCalcDataLoader() = default;

// A row can land in several data objects or in none, since each applies its own Accepts.
void TBudgetCalcDataLoader::AddSum(bool isIncome, TDateTime date, TId commId, double sum)
{
    for (const auto &d : m_data)
        d->Add(isIncome, date, commId, sum);
}

void TBudgetCalcDataLoader::ClearAll()
{
    for (const auto &d : m_data)
        d->Clear();
}

void TBudgetCalcDataLoader::EnsureLoaded()
{
    try {
        LoadOrRaise();
    } catch (...) {
        // LoadOrRaise has reset the flag, so it is set again: otherwise each further GetSum would
        // repeat the failed load and show the error once more. The sums stay empty until an Update
        // reports a change.
        m_loaded = true;
        HandleApplicationException(this);
    }
}

void TBudgetCalcDataLoader::LoadOrRaise()
{
    // An invalid loader holds no rows, so its sums read as 0 without an error.
    if (m_loaded || !m_valid)
        return;
    ClearAll();
    // Set before Load, so that a GetSum called while the rows come in does not start a second
    // load.
    m_loaded = true;
    try {
        Load();
    } catch (...) {
        // Rows added before the failure would otherwise pass for a full sum.
        ClearAll();
        m_loaded = false;
        throw;
    }
}

// Decides only whether the data is out of date; the reading waits for the next request. On return,
// changed tells whether sums read earlier may differ now.
void TBudgetCalcDataLoader::Update(TBudget *budget, bool force, TDateTime begin, TDateTime end, bool &changed)
{
    changed = false;
    const bool wasValid = m_valid;
    // Whole days are compared, so a period that begins and ends on the same day is valid whatever
    // the times.
    m_valid = budget && DateOf(end) >= DateOf(begin) && budget->MoneyType != 0;
    if (!m_valid) {
        // m_loaded is left alone here, since becoming valid again counts as a change and resets it
        // below.
        ClearAll();
        changed = wasValid;
        return;
    }
    SetParams(budget, begin, end, changed);
    changed = changed || !wasValid || force;
    // The old sums stay in the data objects until LoadOrRaise clears them, which GetSum and
    // GetComms bring about before they read.
    m_loaded = m_loaded && !changed;
}

void TBudgetCalcData::Add(bool isIncome, TDateTime date, TId commId, double sum)
{
    if (!Accepts(isIncome, date, commId))
        return;
    // The first accepted row creates the entry and it stays even if the sums cancel out, so
    // GetComms can list a commodity whose sum is 0.
    m_sums[isIncome ? 1 : 0][commId] += AmountKopecks(sum);
}

void TBudgetCalcData::Clear()
{
    m_sums[0].clear();
    m_sums[1].clear();
}

// The first call after a change runs the whole load and may show its error. A commodity without
// rows gives 0.
double TBudgetCalcData::GetSum(bool isIncome, TId commId)
{
    m_loader->EnsureLoaded();
    const auto &sums = m_sums[isIncome ? 1 : 0];
    const auto it = sums.find(commId);
    return it == sums.end() ? 0 : it->second.ToDouble();
}

void TBudgetCalcData::GetComms(bool isIncome, TIdArray &commIds)
{
    m_loader->EnsureLoaded();
    commIds.clear();
    for (const auto &entry : m_sums[isIncome ? 1 : 0])
        commIds << entry.first;
}

bool TBudgetCalcData::Accepts(bool, TDateTime, TId)
{
    return true;
}

bool TBudgetCalendarTodayData::Accepts(bool, TDateTime date, TId)
{
    // Today is read while the rows are loaded, so the sums keep that day until the next load, even
    // past midnight.
    return DateOf(date) <= Date();
}

bool TBudgetCalcRangeData::Accepts(bool, TDateTime date, TId)
{
    // The time of day is dropped on both sides: with a last day of 31 March, an item of 31 March
    // 18:00 still counts.
    const TDateTime d = DateOf(date);
    return d >= DateOf(m_first) && d <= DateOf(m_last);
}

TBudgetFactDataLoader::TBudgetFactDataLoader()
    : m_data(std::make_unique<TIncomeExpenseDetailedReportData>())
{
    // These settings hold for every load; SetParams touches just the two dates and the attributes
    // it copies from the budget.
    TIncomeExpenseReportFilter *f = m_data->Filter();
    f->SetAttrValue(QStringLiteral("ShowUnclassifiedComms"), true);
    f->SetAttrValue(QStringLiteral("CommGroups"), QStringLiteral("-12345"));
    f->DateRange->SetAttrValue(QStringLiteral("DateRangeType"), qint32(drtCustom));
}

TBudgetFactDataLoader::~TBudgetFactDataLoader() = default;

// A value is written only when it differs, and each write raises changed. With equal parameters
// the rows already loaded stay in use.
void TBudgetFactDataLoader::SetParams(TBudget *budget, TDateTime begin, TDateTime end, bool &changed)
{
    TIncomeExpenseReportFilter *f = m_data->Filter();
    TDateRange *range = f->DateRange.get();
    for (const auto &[name, value] : {std::pair{QStringLiteral("BeginDate"), begin}, std::pair{QStringLiteral("EndDate"), end}}) {
        const TVariant current = range->GetAttrValue(name);
        if (current.IsNullOrEmpty() || DateOf(current.AsDateTime()) != DateOf(value)) {
            range->SetAttrValue(name, DateOf(value));
            changed = true;
        }
    }
    // One string addresses both objects, so an attribute listed here must have the same name in
    // the budget and in the report filter.
    for (const char *name : {"Accounts", "MoneyType", "Organizations", "UsersVL", "IncludeCreditInterest",
                             "IncludeCreditPrincipal", "IncludeExchangeFee", "IncludeExchanges", "IncludeExpenses",
                             "IncludeIncome", "IncludeTransferFee", "IncludeTransfers"}) {
        const QString attr = QLatin1String(name);
        const TVariant value = budget->GetAttrValue(attr);
        if (UVLBudgetCalculatorVarDiffers(f->GetAttrValue(attr), value)) {
            f->SetAttrValue(attr, value);
            changed = true;
        }
    }
}

void TBudgetFactDataLoader::Load()
{
    m_data->Prepare();
    m_data->Execute();
    // The columns are found by name once, after Execute, and the indexes then serve all rows.
    const int side = m_data->FieldIndex(QStringLiteral("IsIncome")),
              date = m_data->FieldIndex(QStringLiteral("TransferDate")),
              comm = m_data->FieldIndex(QStringLiteral("Comm")), total = m_data->FieldIndex(QStringLiteral("Total"));
    for (int i = 0; i < m_data->RowCount(); ++i) {
        const TAttrList *row = m_data->GetRow(i);
        AddSum(row->GetValue(side).AsInteger() != 0, row->GetValue(date).AsDateTime(), row->GetValue(comm).AsInt64(),
               row->GetValue(total).AsDouble());
    }
}

void TBudgetCalendarDataLoader::SetParams(TBudget *budget, TDateTime begin, TDateTime end, bool &changed)
{
    quint32 sources = 0;
    const std::pair<bool, TCalendarFinanceSource> flags[] = {
        {budget->IncludeIncome, cfsIncome},
        {budget->IncludeExpenses, cfsExpense},
        {budget->IncludeTransfers, cfsTransferSide},
        {budget->IncludeTransferFee, cfsTransferDifference},
        {budget->IncludeCreditPrincipal, cfsCreditPrincipal},
        {budget->IncludeCreditInterest, cfsCreditInterest}};
    // Each source takes the bit of its enum number: with just income and expenses on, the mask is
    // (1 << cfsIncome) | (1 << cfsExpense).
    for (const auto &[on, source] : flags)
        if (on)
            sources |= 1u << source;
    // The comparison must come before the assignments below, or no change would ever be seen.
    changed = changed || m_begin != DateOf(begin) || m_end != DateOf(end) || m_users != budget->UsersVL
              || m_moneyType != budget->MoneyType || m_accounts != budget->Accounts
              || m_organizations != budget->Organizations || m_sources != sources;
    m_begin = DateOf(begin);
    m_end = DateOf(end);
    m_users = budget->UsersVL;
    m_moneyType = budget->MoneyType;
    m_accounts = budget->Accounts;
    m_organizations = budget->Organizations;
    m_sources = sources;
}

void TBudgetCalendarDataLoader::Load()
{
    const QSet<TId> accounts = UVLBudgetCalculatorIdSet(m_accounts);
    const QSet<TId> organizations = UVLBudgetCalculatorIdSet(m_organizations);
    TMoneyTypeRateGetter rates(m_moneyType);
    const TCalendar calendar(TextToIds(m_users), {}, m_sources, 1u << cftPlan, false, TVariant::Null(), m_begin,
                             m_end);
    const QList<TCalendarObject *> objects = calendar.GetObjectsBetween(m_begin, m_end);
    for (int i = objects.size() - 1; i >= 0; --i) {
        const TCalendarObject *o = objects.at(i);
        const TDateTime day = DateOf(o->DateTime);
        for (int j = 0; j < o->FinanceItems.Count(); ++j) {
            const TCalendarFinanceItem &item = o->FinanceItems.Item(j);
            // An empty set means no restriction, and an item must pass both tests: with accounts 3
            // and 5 and no organizations, an item of account 4 is skipped.
            if ((!accounts.isEmpty() && !accounts.contains(item.Account))
                || (!organizations.isEmpty() && !organizations.contains(item.Organization)))
                continue;
            // The amount is converted at the rate of the operation's own day, so items in one
            // foreign currency may use different rates within a period.
            AddSum(item.IsIncome, day, item.Comm, ConvertSum(item.Val, rates.GetRate(day, item.MoneyType)));
        }
    }
}

// ---------------------------------------------------------------------------
// Planned values and calendar sums

TBudgetConstraintCalculator::TBudgetConstraintCalculator(TBudgetCalcData *calendarData, TBudgetCalcData *todayData,
                                                         bool isIncome)
    : m_calendarData(calendarData)
    , m_todayData(todayData)
    , m_isIncome(isIncome)
{
}

// Plans are calculated at once, calendar sums only when first asked for, so a caller that needs
// plans alone causes no calendar load. With a null root all values are 0.
void TBudgetConstraintCalculator::SetRoot(const IBudgetLineSourcePtr &root)
{
    m_root = root;
    m_planned.clear();
    m_calendar.clear();
    m_calendarToday.clear();
    m_calendarDone = false;
    if (root)
        Calculate(root, nullptr);
}

void TBudgetConstraintCalculator::GetConstraint(const IBudgetLineSourcePtr &line, TBudgetConstraintType &type,
                                                double &value)
{
    line->GetConstraint(type, value);
}

// A fixed amount or a part is stored before the children are visited, because a child's part is
// taken from its parent's plan: 25 percent under an amount of 10000 gives 2500. A summary is
// stored after its children, so a part directly below a summary finds no parent plan yet and gets
// 0. A line without a constraint gets no entry and also reads as 0.
void TBudgetConstraintCalculator::Calculate(const IBudgetLineSourcePtr &line, const IBudgetLineSourcePtr &parent)
{
    TBudgetConstraintType type = bctNone;
    double value = 0;
    GetConstraint(line, type, value);
    const QString key = line->GetKey();
    if (type == bctAmount)
        m_planned.insert(key, value);
    else if (type == bctPart)
        m_planned.insert(key, GetPartValue(parent, value));
    TBudgetLineSourceArray children;
    line->GetChildren(children);
    for (const IBudgetLineSourcePtr &child : std::as_const(children))
        Calculate(child, line);
    if (type == bctSummary)
        m_planned.insert(key, SumPlannedValues(children));
}

double TBudgetConstraintCalculator::GetPlannedValue(const IBudgetLineSourcePtr &line)
{
    return line ? m_planned.value(line->GetKey(), 0) : 0;
}

// Rounded to two decimals: 33.333 percent of 1000 gives 333.33. A null line, such as the parent of
// the root, gives 0.
double TBudgetConstraintCalculator::GetPartValue(const IBudgetLineSourcePtr &line, double percent)
{
    return RoundToDigits(GetPlannedValue(line) * percent / 100, -2);
}

double TBudgetConstraintCalculator::SumPlannedValues(const TBudgetLineSourceArray &lines)
{
    double sum = 0;
    // An excluded line keeps its own plan but adds nothing to the sum.
    for (const IBudgetLineSourcePtr &line : lines)
        if (!line->GetExcluded())
            AddFloatRounded(sum, -2, GetPlannedValue(line));
    return sum;
}

// The nearest line with a setting of its own decides, going upwards: an inherited line below one
// set to bccNo gives false. If every line up to the root inherits, the calendar is used.
bool TBudgetConstraintCalculator::UsesCalendar(const IBudgetLineSourcePtr &line)
{
    IBudgetLineSourcePtr current = line;
    while (current) {
        const TBudgetConstraintCalendar c = current->GetConstraintCalendar();
        if (c != bccInherited)
            return c != bccNo;
        IBudgetLineSourcePtr parent;
        current->GetParent(parent);
        current = parent;
    }
    return true;
}

void TBudgetConstraintCalculator::EnsureCalendarSums()
{
    if (m_calendarDone)
        return;
    // Set first, so the tree is walked at most once per SetRoot, with or without a root.
    m_calendarDone = true;
    if (m_root)
        CalcCalendarSums(m_root);
}

void TBudgetConstraintCalculator::CalcCalendarSums(const IBudgetLineSourcePtr &line)
{
    TBudgetLineSourceArray children;
    line->GetChildren(children);
    // The children come first, because a group adds up their stored sums below.
    for (const IBudgetLineSourcePtr &child : std::as_const(children))
        CalcCalendarSums(child);
    double sum = 0, today = 0;
    // A line that does not use the calendar stores 0 and so passes nothing up, though lines below
    // it with their own setting keep their sums.
    if (UsesCalendar(line)) {
        if (const auto comm = std::dynamic_pointer_cast<IBudgetLineComm>(line)) {
            sum = m_calendarData->GetSum(m_isIncome, comm->GetCommId());
            today = m_todayData->GetSum(m_isIncome, comm->GetCommId());
        } else {
            // For children of 100.00 and 50.00, the second excluded, the group gets 100.00.
            for (const IBudgetLineSourcePtr &child : std::as_const(children))
                if (!child->GetExcluded()) {
                    const QString key = child->GetKey();
                    AddFloatRounded(sum, -2, m_calendar.value(key, 0));
                    AddFloatRounded(today, -2, m_calendarToday.value(key, 0));
                }
        }
    }
    const QString key = line->GetKey();
    m_calendar.insert(key, sum);
    m_calendarToday.insert(key, today);
}

double TBudgetConstraintCalculator::GetCalendarSum(const IBudgetLineSourcePtr &line)
{
    EnsureCalendarSums();
    return line ? m_calendar.value(line->GetKey(), 0) : 0;
}

double TBudgetConstraintCalculator::GetCalendarTodaySum(const IBudgetLineSourcePtr &line)
{
    EnsureCalendarSums();
    return line ? m_calendarToday.value(line->GetKey(), 0) : 0;
}

// ---------------------------------------------------------------------------
// Facts

TBudgetFactCalculator::TBudgetFactCalculator(TBudgetCalcData *factData, bool isIncome)
    : m_factData(factData)
    , m_isIncome(isIncome)
{
}

// The unplanned list and sum are left as they are, since every getter first runs EnsureCalculated,
// which resets them.
void TBudgetFactCalculator::SetRoot(const IBudgetLineSourcePtr &root)
{
    m_root = root;
    m_done = false;
    m_facts.clear();
}

void TBudgetFactCalculator::EnsureCalculated()
{
    if (m_done)
        return;
    m_done = true;
    m_facts.clear();
    m_unplanned.clear();
    m_unplannedSum = 0;
    // Collects the commodities met in the tree; those with facts that are not in it become the
    // unplanned ones. Without a root that is all of them.
    QSet<TId> covered;
    if (m_root)
        Calculate(m_root, covered);
    TIdArray comms;
    m_factData->GetComms(m_isIncome, comms);
    for (TId comm : std::as_const(comms))
        if (!covered.contains(comm)) {
            m_unplanned << comm;
            AddFloatRounded(m_unplannedSum, -2, m_factData->GetSum(m_isIncome, comm));
        }
}

// Stores the fact of the line and of everything below it, and returns it for the parent's sum. A
// commodity line takes its sum straight from the data and its children are not visited.
double TBudgetFactCalculator::Calculate(const IBudgetLineSourcePtr &line, QSet<TId> &covered)
{
    double fact = 0;
    if (const auto comm = std::dynamic_pointer_cast<IBudgetLineComm>(line)) {
        fact = m_factData->GetSum(m_isIncome, comm->GetCommId());
        covered.insert(comm->GetCommId());
    } else {
        TBudgetLineSourceArray children;
        line->GetChildren(children);
        for (const IBudgetLineSourcePtr &child : std::as_const(children)) {
            // Excluded children are calculated too: they need a fact of their own, and their
            // commodities must be marked as covered or they would turn up as unplanned.
            const double childFact = Calculate(child, covered);
            if (!child->GetExcluded())
                AddFloatRounded(fact, -2, childFact);
        }
    }
    m_facts.insert(line->GetKey(), fact);
    return fact;
}

double TBudgetFactCalculator::GetUnplannedSum()
{
    EnsureCalculated();
    return m_unplannedSum;
}

double TBudgetFactCalculator::GetFactValue(const IBudgetLineSourcePtr &line)
{
    EnsureCalculated();
    return line ? m_facts.value(line->GetKey(), 0) : 0;
}

void TBudgetFactCalculator::GetUnplannedComms(TIdArray &commIds)
{
    EnsureCalculated();
    commIds = m_unplanned;
}

// ---------------------------------------------------------------------------
// The data manager

TBudgetCalcDataManager::TBudgetCalcDataManager()
{
    // A source class without a stored class is left out, so its changes bring no reload.
    for (const TClass *cls : GetIncomeExpenseSourceClasses())
        if (const TStoredRecordClass *stored = FindStoredClass(cls))
            m_factIds << stored->GetTableName();
    m_calendarIds = GetCalendarClassesRegistry().GetRepositoryNames();
    GetNotifier().SubscribeMany(m_factIds, TNotificationHandler::Of(this, &TBudgetCalcDataManager::FactsChanged));
    GetNotifier().SubscribeMany(m_calendarIds,
                                TNotificationHandler::Of(this, &TBudgetCalcDataManager::CalendarChanged));
}

TBudgetCalcDataManager::~TBudgetCalcDataManager()
{
    // The same names and handlers as in the constructor, so that no notification reaches a
    // destroyed manager.
    GetNotifier().UnsubscribeMany(m_factIds, TNotificationHandler::Of(this, &TBudgetCalcDataManager::FactsChanged));
    GetNotifier().UnsubscribeMany(m_calendarIds,
                                  TNotificationHandler::Of(this, &TBudgetCalcDataManager::CalendarChanged));
}

// The class decides which notifications reload the loader. It gets its budget and period only with
// the next update, not here.
void TBudgetCalcDataManager::AddLoader(TBudgetCalcDataLoader *loader)
{
    if (dynamic_cast<TBudgetFactDataLoader *>(loader))
        m_factLoaders << loader;
    else if (dynamic_cast<TBudgetCalendarDataLoader *>(loader))
        m_calendarLoaders << loader;
    else
        KernelAssert(false, QStringLiteral("A budget data loader of an unknown class"));
}

void TBudgetCalcDataManager::SetBudget(TBudget *budget, TDateTime date)
{
    TDateTime begin, end;
    // A budget without a current period gets default dates. A null budget also passes on, and
    // makes the loaders invalid.
    if (budget && !budget->GetCurrentPeriod(begin, end, date))
        begin = end = TDateTime();
    SetPeriod(budget, begin, end);
}

void TBudgetCalcDataManager::SetPeriod(TBudget *budget, TDateTime begin, TDateTime end)
{
    // The bare pointer is used again at each notification, so the budget must live until another
    // one or null is set.
    m_budget = budget;
    m_begin = begin;
    m_end = end;
    // No force is needed, as the loaders compare the parameters themselves, including those edited
    // in the same budget object.
    UpdateAll(false);
}

bool TBudgetCalcDataManager::UpdateList(const QList<TBudgetCalcDataLoader *> &loaders, bool force)
{
    bool any = false;
    for (TBudgetCalcDataLoader *loader : loaders) {
        bool changed = false;
        // Called for every loader even after one has changed, since each must take over the new
        // parameters.
        loader->Update(m_budget, force, m_begin, m_end, changed);
        any = any || changed;
    }
    return any;
}

void TBudgetCalcDataManager::Changed(bool changed)
{
    if (changed && OnChange)
        OnChange(this);
}

void TBudgetCalcDataManager::UpdateAll(bool force)
{
    // Both lists are updated before OnChange is called, so its handler finds no loader with old
    // parameters.
    const bool facts = UpdateList(m_factLoaders, force);
    const bool calendar = UpdateList(m_calendarLoaders, force);
    Changed(facts || calendar);
}

void TBudgetCalcDataManager::UpdateFacts(bool force)
{
    Changed(UpdateList(m_factLoaders, force));
}

void TBudgetCalcDataManager::UpdateCalendar(bool force)
{
    Changed(UpdateList(m_calendarLoaders, force));
}

void TBudgetCalcDataManager::FactsChanged(const TNotification &)
{
    // Forced, because the parameters are the same as before and only the stored rows differ.
    UpdateFacts(true);
}

void TBudgetCalcDataManager::CalendarChanged(const TNotification &)
{
    UpdateCalendar(true);
}

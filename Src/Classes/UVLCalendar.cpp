#include "UVLCalendar.h"

#include "UKCollation.h"
#include "UKSysUtils.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// The kinds that come first, in this order; the others follow as registered.
// Kinds register while statics are made, so the list is made on first use.
const QStringList &UVLCalendarRankedNames()
{
    static const QStringList names{"CalendarNote",          "CalendarIncome",   "CalendarExpense",
                                   "CalendarMoneyTransfer", "BorrowingPayment", "LendingPayment"};
    return names;
}
struct TCalendarSortKey
{
    double Time;
    int Name;
    size_t Index;
};

bool CalendarKeyLess(const TCalendarSortKey &a, const TCalendarSortKey &b)
{
    if (a.Time != b.Time)
        return a.Time < b.Time;
    return a.Name != b.Name ? a.Name < b.Name : a.Index < b.Index;
}

// By time, name and gathering order. The keys are first dealt out by day, in
// one pass, and only each day's keys are compared: a calendar's days are few
// and its objects many.
void SortCalendarKeys(std::vector<TCalendarSortKey> &keys)
{
    if (keys.empty())
        return;
    // Plain pointers rather than the vector's iterators: cheaper where calls are not inlined.
    TCalendarSortKey *const first = keys.data(), *const last = first + keys.size();
    const auto [lowest, highest] = std::minmax_element(
        first, last, [](const TCalendarSortKey &a, const TCalendarSortKey &b) { return a.Time < b.Time; });
    const double firstDay = std::floor(lowest->Time);
    const double span = std::floor(highest->Time) - firstDay + 1;
    if (!(span <= double(keys.size()) + 366)) { // days far apart: dealing them out would cost more
        std::sort(first, last, CalendarKeyLess);
        return;
    }
    std::vector<size_t> starts(size_t(span) + 1, 0);
    std::vector<size_t> days(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        days[i] = size_t(std::floor(keys[i].Time) - firstDay);
        ++starts[days[i] + 1];
    }
    for (size_t d = 1; d < starts.size(); ++d)
        starts[d] += starts[d - 1];
    std::vector<TCalendarSortKey> dealt(keys.size());
    std::vector<size_t> next(starts.begin(), starts.end() - 1);
    for (size_t i = 0; i < keys.size(); ++i)
        dealt[next[days[i]]++] = keys[i];
    for (size_t d = 0; d + 1 < starts.size(); ++d)
        if (starts[d + 1] - starts[d] > 1)
            std::sort(dealt.data() + starts[d], dealt.data() + starts[d + 1], CalendarKeyLess);
    keys.swap(dealt);
}
} // namespace

void TCalendarFinanceItem::SetValues(quint8 financeType, quint8 financeSource, bool isIncome, double val,
                                     TId moneyType, TId account, TId comm, TId organization)
{
    FinanceType = financeType;
    FinanceSource = financeSource;
    IsIncome = isIncome;
    Val = val;
    MoneyType = moneyType;
    Account = account;
    Comm = comm;
    Organization = organization;
}

TCalendarFinanceItem &TCalendarFinanceItems::Add()
{
    m_items.emplace_back();
    return m_items.back();
}

// ---------------------------------------------------------------------------

void TCalendarClassesRegistry::Register(const ICalendarObjectClassPtr &cls)
{
    const QStringList &ranked = UVLCalendarRankedNames();
    const int listed = int(ranked.indexOf(cls->GetName()));
    m_items.append(cls);
    m_ranks.append(listed >= 0 ? listed : int(ranked.size()) + m_nextRank++);
    m_sorted = false;
}

void TCalendarClassesRegistry::Sort() const
{
    if (m_sorted)
        return;
    QList<int> order(m_items.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return m_ranks.at(a) < m_ranks.at(b); });
    QList<ICalendarObjectClassPtr> items;
    QList<int> ranks;
    for (int i : std::as_const(order)) {
        items.append(m_items.at(i));
        ranks.append(m_ranks.at(i));
    }
    m_items = items;
    m_ranks = ranks;
    m_sorted = true;
}

int TCalendarClassesRegistry::GetCount() const
{
    return int(m_items.size());
}

ICalendarObjectClassPtr TCalendarClassesRegistry::GetItem(int index) const
{
    Sort();
    return m_items.at(index);
}

QList<ICalendarObjectClassPtr> TCalendarClassesRegistry::GetItems() const
{
    Sort();
    return m_items;
}

ICalendarObjectClassPtr TCalendarClassesRegistry::FindByName(const QString &name) const
{
    for (const ICalendarObjectClassPtr &c : std::as_const(m_items))
        if (c->GetName().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

QStringList TCalendarClassesRegistry::GetRepositoryNames() const
{
    QStringList names;
    for (const ICalendarObjectClassPtr &c : GetItems())
        for (const QString &n : c->GetRepositoryNames())
            if (!names.contains(n, Qt::CaseInsensitive))
                names.append(n);
    return names;
}

TCalendarClassesRegistry &GetCalendarClassesRegistry()
{
    static TCalendarClassesRegistry registry;
    return registry;
}

// ---------------------------------------------------------------------------

TCalendarObjectStore::TCalendarObjectStore(TCalendarObjectStore &&other) noexcept
    : m_objects(std::move(other.m_objects))
    , m_added(std::move(other.m_added))
    , m_blocks(std::move(other.m_blocks))
    , m_free(std::exchange(other.m_free, nullptr))
    , m_freeUnits(std::exchange(other.m_freeUnits, 0))
{
}

TCalendarObjectStore::~TCalendarObjectStore()
{
    // The added objects come in the same order in both lists: one walk tells them apart.
    size_t added = 0;
    for (TCalendarObject *o : m_objects) {
        if (added < m_added.size() && m_added[added].get() == o)
            ++added;
        else
            o->~TCalendarObject();
    }
}

void TCalendarObjectStore::Add(std::unique_ptr<TCalendarObject> object)
{
    if (!object)
        return;
    m_objects.push_back(object.get());
    m_added.push_back(std::move(object));
}

void *TCalendarObjectStore::Allocate(size_t size)
{
    const size_t units = (size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    if (m_freeUnits < units) {
        const size_t count = std::max<size_t>(4096, units);
        m_blocks.push_back(std::make_unique_for_overwrite<std::max_align_t[]>(count));
        m_free = m_blocks.back().get();
        m_freeUnits = count;
    }
    void *p = m_free;
    m_free += units;
    m_freeUnits -= units;
    return p;
}

// ---------------------------------------------------------------------------

TCalendar::TCalendar(const TIdArray &userIds, const QList<ICalendarObjectClassPtr> &classes,
                     TCalendarFinanceSet financeSources, TCalendarFinanceSet financeTypes, const TVariant &deleted,
                     const TVariant &executed, TDateTime firstDay, TDateTime lastDay)
{
    TCalendarArgs f;
    f.UserIds = userIds;
    f.FinanceSources = financeSources;
    f.FinanceTypes = financeTypes;
    f.Deleted = deleted;
    f.Executed = executed;
    f.FirstDay = DateOf(firstDay);
    f.LastDay = DateOf(lastDay);
    const QList<ICalendarObjectClassPtr> all = classes.isEmpty() ? GetCalendarClassesRegistry().GetItems() : classes;
    for (const ICalendarObjectClassPtr &cls : all)
        if (ICalendarObjectIteratorPtr it = cls->CreateIterator(f))
            it->AddAll(m_store);
    const std::vector<TCalendarObject *> &gathered = m_store.Objects();
    // Names are ranked once by the collator, so that the sort compares numbers
    // (most objects share their name with many others); equal keys keep their order.
    const QCollator &collator = RussianCollator(Qt::CaseInsensitive);
    QHash<QString, int> nameRanks;
    for (size_t i = 0; i < gathered.size(); ++i)
        if (i == 0 || gathered[i]->Name != gathered[i - 1]->Name) // one event's objects come together
            nameRanks.insert(gathered[i]->Name, 0);
    QStringList names = nameRanks.keys();
    std::sort(names.begin(), names.end(),
              [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    int rank = -1;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i == 0 || collator.compare(names.at(i - 1), names.at(i)) != 0)
            ++rank;
        nameRanks[names.at(i)] = rank;
    }
    std::vector<TCalendarSortKey> keys;
    keys.reserve(gathered.size());
    for (size_t i = 0; i < gathered.size(); ++i) {
        const bool sameName = i > 0 && gathered[i]->Name == gathered[i - 1]->Name;
        keys.push_back({gathered[i]->DateTime.Value, sameName ? keys.back().Name : nameRanks.value(gathered[i]->Name), i});
    }
    SortCalendarKeys(keys);
    m_objects.reserve(keys.size());
    for (const TCalendarSortKey &k : keys)
        m_objects.push_back(gathered[k.Index]);
}

QList<TCalendarObject *> TCalendar::GetObjectsBetween(TDateTime begin, TDateTime end) const
{
    const auto first = std::lower_bound(m_objects.begin(), m_objects.end(), begin.Value,
                                        [](const auto &o, double v) { return o->DateTime.Value < v; });
    const double lastDay = DateOf(end).Value;
    QList<TCalendarObject *> result;
    for (auto it = first; it != m_objects.end() && DateOf((*it)->DateTime).Value <= lastDay; ++it)
        result.append(*it);
    return result;
}

QList<TCalendarObject *> TCalendar::GetObjectsOn(TDateTime day) const
{
    return GetObjectsBetween(DateOf(day), day);
}

QList<TCalendarObject *> TCalendar::GetAllObjects() const
{
    return QList<TCalendarObject *>(m_objects.begin(), m_objects.end());
}

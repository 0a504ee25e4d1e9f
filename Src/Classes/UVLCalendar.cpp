#include "UVLCalendar.h"

#include "UKCollation.h"
#include "UKSysUtils.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <mutex>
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
    quint32 Index;
};

bool CalendarKeyLess(const TCalendarSortKey &a, const TCalendarSortKey &b)
{
    if (a.Time != b.Time)
        return a.Time < b.Time;
    return a.Name != b.Name ? a.Name < b.Name : a.Index < b.Index;
}

// The objects' order by time, name rank and gathering order. The objects are
// first dealt out by day, in one pass, and only each day's are compared: a
// calendar's days are few and its objects many. Only small arrays are made:
// what a calendar makes anew costs a page fault on its first touch.
std::vector<quint32> CalendarOrder(const std::vector<TCalendarObject *> &objects, const std::vector<int> &names)
{
    const size_t n = objects.size();
    std::vector<quint32> order(n);
    if (n == 0)
        return order;
    const auto time = [&objects](size_t i) { return objects[i]->DateTime.Value; };
    double lowest = time(0), highest = lowest;
    for (size_t i = 1; i < n; ++i) {
        lowest = std::min(lowest, time(i));
        highest = std::max(highest, time(i));
    }
    const double firstDay = std::floor(lowest);
    const double span = std::floor(highest) - firstDay + 1;
    std::vector<TCalendarSortKey> keys;
    const auto sortRange = [&](quint32 *first, quint32 *last) {
        keys.clear();
        for (quint32 *i = first; i != last; ++i)
            keys.push_back({time(*i), names[*i], *i});
        std::sort(keys.begin(), keys.end(), CalendarKeyLess);
        for (size_t k = 0; k < keys.size(); ++k)
            first[k] = keys[k].Index;
    };
    if (!(span <= double(n) + 366)) { // days far apart: dealing them out would cost more
        for (size_t i = 0; i < n; ++i)
            order[i] = quint32(i);
        sortRange(order.data(), order.data() + n);
        return order;
    }
    const auto day = [&](size_t i) { return size_t(std::floor(time(i)) - firstDay); };
    std::vector<quint32> starts(size_t(span) + 1, 0);
    for (size_t i = 0; i < n; ++i)
        ++starts[day(i) + 1];
    for (size_t d = 1; d < starts.size(); ++d)
        starts[d] += starts[d - 1];
    for (size_t i = 0; i < n; ++i) // in gathering order: each day's objects keep it
        order[starts[day(i)]++] = quint32(i);
    // Each start has moved to the next day's: the days' ranges end where they stand.
    quint32 begin = 0;
    for (size_t d = 0; d + 1 < starts.size(); ++d) {
        if (starts[d] - begin > 1)
            sortRange(order.data() + begin, order.data() + starts[d]);
        begin = starts[d];
    }
    return order;
}

// Blocks of calendars gone, kept for the next (up to a limit): the calendar
// window and the dashboard build a calendar at every change, and memory the
// system hands out anew costs a page fault on its first touch.
class TCalendarBlockPool
{
public:
    using TBlock = std::unique_ptr<std::max_align_t[]>;
    static constexpr size_t BlockUnits = 4096; // 64 KiB
    static constexpr size_t MaxKept = 128;     // 8 MiB

    TBlock Take()
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_blocks.empty()) {
                TBlock block = std::move(m_blocks.back());
                m_blocks.pop_back();
                return block;
            }
        }
        return std::make_unique_for_overwrite<std::max_align_t[]>(BlockUnits);
    }
    // Blocks of another size are freed.
    void Give(std::vector<TBlock> &blocks, const std::vector<size_t> &units)
    {
        const std::lock_guard lock(m_mutex);
        for (size_t i = 0; i < blocks.size(); ++i)
            if (units[i] == BlockUnits && m_blocks.size() < MaxKept)
                m_blocks.push_back(std::move(blocks[i]));
        blocks.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<TBlock> m_blocks;
};

TCalendarBlockPool &CalendarBlockPool()
{
    // Never freed: a calendar freed at exit may still give its blocks back.
    static TCalendarBlockPool *pool = new TCalendarBlockPool;
    return *pool;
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

void TCalendarClassesRegistry::Unregister(const ICalendarObjectClassPtr &cls)
{
    const qsizetype index = m_items.indexOf(cls);
    if (index < 0)
        return;
    m_items.removeAt(index);
    m_ranks.removeAt(index);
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
    , m_blockUnits(std::move(other.m_blockUnits))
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
    CalendarBlockPool().Give(m_blocks, m_blockUnits);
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
        const size_t count = std::max(TCalendarBlockPool::BlockUnits, units);
        m_blocks.push_back(count == TCalendarBlockPool::BlockUnits
                               ? CalendarBlockPool().Take()
                               : std::make_unique_for_overwrite<std::max_align_t[]>(count));
        m_blockUnits.push_back(count);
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
    // One event's objects come together and share their name's text.
    const auto sameName = [&gathered](size_t i) {
        const QString &a = gathered[i]->Name, &b = gathered[i - 1]->Name;
        return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
    };
    // Names are ranked once by the collator, so that the sort compares numbers
    // (most objects share their name with many others); equal keys keep their order.
    const QCollator &collator = RussianCollator(Qt::CaseInsensitive);
    QHash<QString, int> nameRanks;
    for (size_t i = 0; i < gathered.size(); ++i)
        if (i == 0 || !sameName(i))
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
    std::vector<int> ranks(gathered.size());
    for (size_t i = 0; i < gathered.size(); ++i) {
        ranks[i] = i > 0 && sameName(i) ? ranks[i - 1] : nameRanks.value(gathered[i]->Name);
    }
    const std::vector<quint32> order = CalendarOrder(gathered, ranks);
    m_objects.reserve(order.size());
    for (quint32 i : order)
        m_objects.push_back(gathered[i]);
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

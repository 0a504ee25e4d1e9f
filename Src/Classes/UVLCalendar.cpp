#include "UVLCalendar.h"

#include "UKCollation.h"
#include "UKSysUtils.h"

#include <QHash>
#include <algorithm>

namespace {
// The kinds that come first, in this order; the others follow as registered.
// Kinds register while statics are made, so the list is made on first use.
const QStringList &UVLCalendarRankedNames()
{
    static const QStringList names{"CalendarNote",          "CalendarIncome",   "CalendarExpense",
                                   "CalendarMoneyTransfer", "BorrowingPayment", "LendingPayment"};
    return names;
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
    // Gathered as plain pointers and owned once, in their final order: moving
    // owning pointers through a growing list and again through the sort cost
    // more than making the objects.
    std::vector<TCalendarObject *> gathered;
    struct TGatheredOwner
    {
        std::vector<TCalendarObject *> &Objects;
        ~TGatheredOwner()
        {
            for (TCalendarObject *o : Objects)
                delete o;
        }
    } owner{gathered};
    for (const ICalendarObjectClassPtr &cls : all) {
        ICalendarObjectIteratorPtr it = cls->CreateIterator(f);
        std::unique_ptr<TCalendarObject> obj;
        while (it && it->Next(obj))
            if (obj)
                gathered.push_back(obj.release());
    }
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
    struct TCalendarSortKey
    {
        double Time;
        int Name;
        size_t Index;
    };
    std::vector<TCalendarSortKey> keys;
    keys.reserve(gathered.size());
    for (size_t i = 0; i < gathered.size(); ++i) {
        const bool sameName = i > 0 && gathered[i]->Name == gathered[i - 1]->Name;
        keys.push_back({gathered[i]->DateTime.Value, sameName ? keys.back().Name : nameRanks.value(gathered[i]->Name), i});
    }
    std::sort(keys.begin(), keys.end(), [](const TCalendarSortKey &a, const TCalendarSortKey &b) {
        if (a.Time != b.Time)
            return a.Time < b.Time;
        return a.Name != b.Name ? a.Name < b.Name : a.Index < b.Index;
    });
    m_objects.reserve(gathered.size());
    for (const TCalendarSortKey &k : keys)
        m_objects.emplace_back(gathered[k.Index]);
    gathered.clear();
}

QList<TCalendarObject *> TCalendar::GetObjectsBetween(TDateTime begin, TDateTime end) const
{
    const auto first = std::lower_bound(m_objects.begin(), m_objects.end(), begin.Value,
                                        [](const auto &o, double v) { return o->DateTime.Value < v; });
    const double lastDay = DateOf(end).Value;
    QList<TCalendarObject *> result;
    for (auto it = first; it != m_objects.end() && DateOf((*it)->DateTime).Value <= lastDay; ++it)
        result.append(it->get());
    return result;
}

QList<TCalendarObject *> TCalendar::GetObjectsOn(TDateTime day) const
{
    return GetObjectsBetween(DateOf(day), day);
}

QList<TCalendarObject *> TCalendar::GetAllObjects() const
{
    QList<TCalendarObject *> result;
    result.reserve(qsizetype(m_objects.size()));
    for (const auto &o : m_objects)
        result.append(o.get());
    return result;
}

#pragma once
// The calendar core: the kinds of calendar objects that other units register
// (notes, planned incomes, expenses and transfers, credit payments) in a fixed
// display order, and the calendar that collects and orders what they put on a
// range of days.

#include "UKObject.h"
#include "UKSysTypes.h"
#include "UKVariant.h"
#include "UVLType.h"

#include <QList>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

// Finance types of money lines (bits of a set).
enum TCalendarFinanceType : quint8 { cftPlan = 0, cftActual = 1 };
// Finance sources of money lines (bits of a set).
enum TCalendarFinanceSource : quint8 {
    cfsIncome = 0,
    cfsExpense = 1,
    cfsTransferSide = 2,
    cfsTransferDifference = 3,
    cfsCreditPrincipal = 4,
    cfsCreditInterest = 5,
};
using TCalendarFinanceSet = quint32; // bit n: code n

class TCalendarFinanceItem
{
public:
    quint8 FinanceType = 0;
    quint8 FinanceSource = 0;
    bool IsIncome = false;
    double Val = 0;
    TId MoneyType = 0;
    TId Account = 0;
    TId Comm = 0;
    TId Organization = 0;

    void SetValues(quint8 financeType, quint8 financeSource, bool isIncome, double val, TId moneyType, TId account,
                   TId comm, TId organization);
};

class TCalendarFinanceItems
{
public:
    TCalendarFinanceItem &Add();
    int Count() const { return int(m_items.size()); }
    TCalendarFinanceItem &Item(int index) { return m_items.at(size_t(index)); }
    const TCalendarFinanceItem &Item(int index) const { return m_items.at(size_t(index)); }

private:
    std::vector<TCalendarFinanceItem> m_items;
};

class TCalendarObject : public TObject
{
    K_CLASS(TCalendarObject, TObject)
public:
    QString Name;
    TDateTime DateTime;
    TId ObjectId = 0;
    bool Executed = false;
    bool Deleted = false;
    TId CalendarLabel = 0;
    TCalendarFinanceItems FinanceItems;

    // Hides or deletes the entry; each kind knows how.
    virtual void RemoveFromCalendar() = 0;
};

// Owns a calendar's objects: those handed over one by one, and those made in
// its blocks by kinds that make many, so that an occurrence costs no allocation
// of its own.
class TCalendarObjectStore
{
public:
    TCalendarObjectStore() = default;
    TCalendarObjectStore(const TCalendarObjectStore &) = delete;
    TCalendarObjectStore &operator=(const TCalendarObjectStore &) = delete;
    TCalendarObjectStore(TCalendarObjectStore &&other) noexcept;
    TCalendarObjectStore &operator=(TCalendarObjectStore &&) = delete;
    ~TCalendarObjectStore();

    void Add(std::unique_ptr<TCalendarObject> object);
    template <class T>
    T &Make()
    {
        static_assert(std::is_base_of_v<TCalendarObject, T> && alignof(T) <= alignof(std::max_align_t));
        T *object = new (Allocate(sizeof(T))) T();
        m_objects.push_back(object);
        return *object;
    }
    // In the order added or made.
    const std::vector<TCalendarObject *> &Objects() const { return m_objects; }

private:
    void *Allocate(size_t size);

    std::vector<TCalendarObject *> m_objects;
    std::vector<std::unique_ptr<TCalendarObject>> m_added; // in the order of m_objects; the others live in the blocks
    std::vector<std::unique_ptr<std::max_align_t[]>> m_blocks;
    std::vector<size_t> m_blockUnits; // of each block
    std::max_align_t *m_free = nullptr; // the unused end of the last block
    size_t m_freeUnits = 0;
};

class ICalendarObjectIterator : public IInterface
{
public:
    // The next object and true, or false at the end.
    virtual bool Next(std::unique_ptr<TCalendarObject> &object) = 0;
    // Every object left, in the order Next gives them.
    virtual void AddAll(TCalendarObjectStore &store)
    {
        std::unique_ptr<TCalendarObject> object;
        while (Next(object))
            if (object)
                store.Add(std::move(object));
    }
};
using ICalendarObjectIteratorPtr = std::shared_ptr<ICalendarObjectIterator>;

// The calendar's arguments, passed to every kind unchanged.
struct TCalendarArgs
{
    TIdArray UserIds;                     // empty: every user
    TCalendarFinanceSet FinanceSources = 0;
    TCalendarFinanceSet FinanceTypes = 0; // bit 0 plan, bit 1 actual
    TVariant Deleted = TVariant::Null();  // Null: any
    TVariant Executed = TVariant::Null(); // Null: any
    TDateTime FirstDay;
    TDateTime LastDay;
};

class ICalendarObjectClass : public IInterface
{
public:
    virtual QString GetName() = 0;
    virtual const TClass *GetObjectClass() = 0;
    // The tables its objects are read from.
    virtual QStringList GetRepositoryNames() = 0;
    virtual ICalendarObjectIteratorPtr CreateIterator(const TCalendarArgs &filter) = 0;
};
using ICalendarObjectClassPtr = std::shared_ptr<ICalendarObjectClass>;

class TCalendarClassesRegistry : public TObject
{
    K_CLASS(TCalendarClassesRegistry, TObject)
public:
    void Register(const ICalendarObjectClassPtr &cls);
    void Unregister(const ICalendarObjectClassPtr &cls);
    // In display order.
    int GetCount() const;
    ICalendarObjectClassPtr GetItem(int index) const;
    QList<ICalendarObjectClassPtr> GetItems() const;
    ICalendarObjectClassPtr FindByName(const QString &name) const;
    QStringList GetRepositoryNames() const;

private:
    void Sort() const;
    mutable QList<ICalendarObjectClassPtr> m_items;
    mutable QList<int> m_ranks; // parallel to m_items
    int m_nextRank = 0;
    mutable bool m_sorted = true;
};

TCalendarClassesRegistry &GetCalendarClassesRegistry();

class TCalendar : public TObject
{
    K_CLASS(TCalendar, TObject)
public:
    // Classes: none gives every registered class. The days are cut to whole
    // days; the other arguments reach every kind unchanged.
    TCalendar(const TIdArray &userIds, const QList<ICalendarObjectClassPtr> &classes,
              TCalendarFinanceSet financeSources, TCalendarFinanceSet financeTypes, const TVariant &deleted,
              const TVariant &executed, TDateTime firstDay, TDateTime lastDay);

    // Objects owned by the calendar, by date and time, then name.
    QList<TCalendarObject *> GetObjectsOn(TDateTime day) const;
    // From the date and time Begin to the end of End's day.
    QList<TCalendarObject *> GetObjectsBetween(TDateTime begin, TDateTime end) const;
    QList<TCalendarObject *> GetAllObjects() const;

private:
    TCalendarObjectStore m_store;
    std::vector<TCalendarObject *> m_objects; // ordered
};

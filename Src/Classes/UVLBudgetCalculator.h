#pragma once
// Budget values of one period and one side: the planned value of every line
// from the constraints, the sums of the operations planned on the calendar
// (the whole period and up to today), the facts of the recorded operations,
// and the commodities with facts that no line covers. Loaders read each
// source once per period and feed their data objects; the data manager keeps
// them in step with the budget and reloads them when operations change.

#include "UKNotifier.h"
#include "UVLBudgetLineIntf.h"

#include <QHash>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TBudgetCalcData;
class TIncomeExpenseDetailedReportData;

class TBudgetCalcDataLoader : public TObject
{
    K_CLASS(TBudgetCalcDataLoader, TObject)
public:
    TBudgetCalcDataLoader();
    ~TBudgetCalcDataLoader() override;

    // Hands the row to every data object.
    void AddSum(bool isIncome, TDateTime date, TId commId, double sum);
    void ClearAll();
    // Loads once while valid; a failed load is shown and leaves the data empty.
    void EnsureLoaded();
    // Loads once while valid; a failed load leaves the data empty, passes on and
    // is tried again next time: for a run that must stop rather than show zeros.
    void LoadOrRaise();
    void Update(TBudget *budget, bool force, TDateTime begin, TDateTime end, bool &changed);
    bool Loaded() const { return m_loaded; }
    bool Valid() const { return m_valid; }

protected:
    virtual void Load() = 0;
    virtual void SetParams(TBudget *budget, TDateTime begin, TDateTime end, bool &changed) = 0;

private:
    friend class TBudgetCalcData;
    std::vector<std::unique_ptr<TBudgetCalcData>> m_data;
    bool m_loaded = false;
    bool m_valid = false;
};

// Sums per commodity and side of one loader, restricted by Accepts.
class TBudgetCalcData : public TObject
{
    K_CLASS(TBudgetCalcData, TObject)
public:
    // The loader owns the new object.
    static TBudgetCalcData *Create(TBudgetCalcDataLoader *loader) { return Attach(loader, new TBudgetCalcData()); }

    void Add(bool isIncome, TDateTime date, TId commId, double sum);
    void Clear();
    double GetSum(bool isIncome, TId commId);
    // In the order of the ids.
    void GetComms(bool isIncome, TIdArray &commIds);

protected:
    TBudgetCalcData() = default;
    virtual bool Accepts(bool isIncome, TDateTime date, TId commId);
    // Gives the object to the loader; answers it.
    template <class T>
    static T *Attach(TBudgetCalcDataLoader *loader, T *data)
    {
        data->m_loader = loader;
        loader->m_data.emplace_back(data);
        return data;
    }

private:
    TBudgetCalcDataLoader *m_loader = nullptr;
    // In kopecks: doubles of 14 digits rounded after each addition drift from the sum of the rows.
    std::map<TId, TCurrency> m_sums[2]; // [0] expense, [1] income
};

// Only items dated on or before today.
class TBudgetCalendarTodayData : public TBudgetCalcData
{
    K_CLASS(TBudgetCalendarTodayData, TBudgetCalcData)
public:
    static TBudgetCalendarTodayData *Create(TBudgetCalcDataLoader *loader)
    {
        return Attach(loader, new TBudgetCalendarTodayData());
    }

protected:
    bool Accepts(bool isIncome, TDateTime date, TId commId) override;
};

// Only items dated within the range, both days inclusive.
class TBudgetCalcRangeData : public TBudgetCalcData
{
    K_CLASS(TBudgetCalcRangeData, TBudgetCalcData)
public:
    static TBudgetCalcRangeData *Create(TBudgetCalcDataLoader *loader, TDateTime first, TDateTime last)
    {
        auto *d = Attach(loader, new TBudgetCalcRangeData());
        d->m_first = first;
        d->m_last = last;
        return d;
    }

protected:
    bool Accepts(bool isIncome, TDateTime date, TId commId) override;

private:
    TDateTime m_first, m_last;
};

// The recorded operations through the detailed income and expense report data.
class TBudgetFactDataLoader : public TBudgetCalcDataLoader
{
    K_CLASS(TBudgetFactDataLoader, TBudgetCalcDataLoader)
public:
    TBudgetFactDataLoader();
    ~TBudgetFactDataLoader() override;

protected:
    void Load() override;
    void SetParams(TBudget *budget, TDateTime begin, TDateTime end, bool &changed) override;

private:
    std::unique_ptr<TIncomeExpenseDetailedReportData> m_data;
};

// The money lines of the operations planned on the calendar.
class TBudgetCalendarDataLoader : public TBudgetCalcDataLoader
{
    K_CLASS(TBudgetCalendarDataLoader, TBudgetCalcDataLoader)
protected:
    void Load() override;
    void SetParams(TBudget *budget, TDateTime begin, TDateTime end, bool &changed) override;

private:
    TDateTime m_begin, m_end;
    QString m_accounts, m_organizations, m_users;
    TId m_moneyType = 0;
    quint32 m_sources = 0;
};

class IBudgetConstraintCalculator : public virtual IInterface
{
public:
    virtual void SetRoot(const IBudgetLineSourcePtr &root) = 0;
    virtual double GetPlannedValue(const IBudgetLineSourcePtr &line) = 0;
    virtual double GetPartValue(const IBudgetLineSourcePtr &line, double percent) = 0;
    virtual double SumPlannedValues(const TBudgetLineSourceArray &lines) = 0;
    virtual double GetCalendarSum(const IBudgetLineSourcePtr &line) = 0;
    virtual double GetCalendarTodaySum(const IBudgetLineSourcePtr &line) = 0;
    virtual bool UsesCalendar(const IBudgetLineSourcePtr &line) = 0;
};
using IBudgetConstraintCalculatorPtr = std::shared_ptr<IBudgetConstraintCalculator>;

class IBudgetFactCalculator : public virtual IInterface
{
public:
    virtual double GetUnplannedSum() = 0;
    virtual double GetFactValue(const IBudgetLineSourcePtr &line) = 0;
    virtual void SetRoot(const IBudgetLineSourcePtr &root) = 0;
    virtual void GetUnplannedComms(TIdArray &commIds) = 0;
};
using IBudgetFactCalculatorPtr = std::shared_ptr<IBudgetFactCalculator>;

class TBudgetConstraintCalculator : public IBudgetConstraintCalculator
{
public:
    // The data objects are not owned.
    TBudgetConstraintCalculator(TBudgetCalcData *calendarData, TBudgetCalcData *todayData, bool isIncome);

    void SetRoot(const IBudgetLineSourcePtr &root) override;
    double GetPlannedValue(const IBudgetLineSourcePtr &line) override;
    double GetPartValue(const IBudgetLineSourcePtr &line, double percent) override;
    double SumPlannedValues(const TBudgetLineSourceArray &lines) override;
    double GetCalendarSum(const IBudgetLineSourcePtr &line) override;
    double GetCalendarTodaySum(const IBudgetLineSourcePtr &line) override;
    bool UsesCalendar(const IBudgetLineSourcePtr &line) override;

protected:
    virtual void GetConstraint(const IBudgetLineSourcePtr &line, TBudgetConstraintType &type, double &value);

private:
    void Calculate(const IBudgetLineSourcePtr &line, const IBudgetLineSourcePtr &parent);
    void CalcCalendarSums(const IBudgetLineSourcePtr &line);
    void EnsureCalendarSums();

    TBudgetCalcData *m_calendarData;
    TBudgetCalcData *m_todayData;
    bool m_isIncome;
    IBudgetLineSourcePtr m_root;
    bool m_calendarDone = false;
    QHash<QString, double> m_planned, m_calendar, m_calendarToday;
};

class TBudgetFactCalculator : public IBudgetFactCalculator
{
public:
    TBudgetFactCalculator(TBudgetCalcData *factData, bool isIncome);

    double GetUnplannedSum() override;
    double GetFactValue(const IBudgetLineSourcePtr &line) override;
    void SetRoot(const IBudgetLineSourcePtr &root) override;
    void GetUnplannedComms(TIdArray &commIds) override;

private:
    void EnsureCalculated();
    double Calculate(const IBudgetLineSourcePtr &line, QSet<TId> &covered);

    TBudgetCalcData *m_factData;
    bool m_isIncome;
    IBudgetLineSourcePtr m_root;
    bool m_done = false;
    QHash<QString, double> m_facts;
    double m_unplannedSum = 0;
    TIdArray m_unplanned;
};

class TBudgetCalcDataManager : public TObject
{
    K_CLASS(TBudgetCalcDataManager, TObject)
public:
    TBudgetCalcDataManager();
    ~TBudgetCalcDataManager() override;

    // Not owned.
    void AddLoader(TBudgetCalcDataLoader *loader);
    // The budget's current period of the date; no budget: an empty period.
    void SetBudget(TBudget *budget, TDateTime date);
    void SetPeriod(TBudget *budget, TDateTime begin, TDateTime end);
    void UpdateAll(bool force);
    void UpdateFacts(bool force);
    void UpdateCalendar(bool force);

    TBudget *Budget() const { return m_budget; }
    TDateTime Begin() const { return m_begin; }
    TDateTime End() const { return m_end; }

    // Called once after an update in which any loader changed.
    std::function<void(TBudgetCalcDataManager *)> OnChange;

private:
    bool UpdateList(const QList<TBudgetCalcDataLoader *> &loaders, bool force);
    void Changed(bool changed);
    void FactsChanged(const TNotification &);
    void CalendarChanged(const TNotification &);

    TBudget *m_budget = nullptr;
    TDateTime m_begin, m_end;
    QList<TBudgetCalcDataLoader *> m_factLoaders, m_calendarLoaders;
    QStringList m_factIds, m_calendarIds;
};

#pragma once
// A calendar kind whose planned money lines the tests
// set, and the household of the income and expense reports for the facts.

#include "BudgetTestLines.h"
#include "IncomeExpenseTestEnv.h"
#include "UKUtil.h"
#include "UVLBudgetCalculator.h"
#include "UVLCalendar.h"

#include <memory>

// Planned money lines on the calendar that a test sets.
struct TBudgetTestPlan
{
    TDateTime When;
    bool IsIncome;
    TId Comm, MoneyType, Account;
    double Val;
};

class TBudgetTestCalendarObject : public TCalendarObject
{
    K_CLASS(TBudgetTestCalendarObject, TCalendarObject)
public:
    void RemoveFromCalendar() override { Deleted = true; }
};

class TBudgetTestCalendarKind : public ICalendarObjectClass
{
public:
    static TBudgetTestCalendarKind &Instance() { return *Shared(); }
    static const std::shared_ptr<TBudgetTestCalendarKind> &Shared()
    {
        static const auto kind = std::make_shared<TBudgetTestCalendarKind>();
        return kind;
    }
    QString GetName() override { return QStringLiteral("BudgetTestPlan"); }
    const TClass *GetObjectClass() override { return TBudgetTestCalendarObject::StaticClass(); }
    QStringList GetRepositoryNames() override { return {QStringLiteral("BudgetTestPlan")}; }
    ICalendarObjectIteratorPtr CreateIterator(const TCalendarArgs &filter) override
    {
        class TIterator : public ICalendarObjectIterator
        {
        public:
            QList<TBudgetTestPlan> Left;
            TCalendarFinanceSet Sources = 0;
            bool Next(std::unique_ptr<TCalendarObject> &object) override
            {
                if (Left.isEmpty())
                    return false;
                const TBudgetTestPlan p = Left.takeFirst();
                auto o = std::make_unique<TBudgetTestCalendarObject>();
                o->Name = QStringLiteral("План");
                o->DateTime = p.When;
                TCalendarFinanceItem &item = o->FinanceItems.Add();
                item.FinanceType = cftPlan;
                item.FinanceSource = p.IsIncome ? cfsIncome : cfsExpense;
                item.IsIncome = p.IsIncome;
                item.Val = p.Val;
                item.MoneyType = p.MoneyType;
                item.Account = p.Account;
                item.Comm = p.Comm;
                object = std::move(o);
                return true;
            }
        };
        auto it = std::make_shared<TIterator>();
        for (const TBudgetTestPlan &p : std::as_const(Plans))
            if (DateOf(p.When) >= filter.FirstDay && DateOf(p.When) <= filter.LastDay
                && (filter.FinanceSources & (1u << (p.IsIncome ? cfsIncome : cfsExpense))))
                it->Left << p;
        return it;
    }
    QList<TBudgetTestPlan> Plans;
};

// The kind is one of the calendar's while a test lives, and its plans empty: a
// later suite's windows (the reminders' settings list every kind) never meet it.
struct TBudgetTestCalendarKindInUse
{
    TBudgetTestCalendarKindInUse()
    {
        TBudgetTestCalendarKind::Instance().Plans.clear();
        GetCalendarClassesRegistry().Register(TBudgetTestCalendarKind::Shared());
    }
    ~TBudgetTestCalendarKindInUse()
    {
        GetCalendarClassesRegistry().Unregister(TBudgetTestCalendarKind::Shared());
        TBudgetTestCalendarKind::Instance().Plans.clear();
    }
    TBudgetTestCalendarKindInUse(const TBudgetTestCalendarKindInUse &) = delete;
    TBudgetTestCalendarKindInUse &operator=(const TBudgetTestCalendarKindInUse &) = delete;
};

// Data that stay empty: for windows whose figures the tests do not look at.
class TBudgetTestEmptyLoader : public TBudgetCalcDataLoader
{
protected:
    void Load() override {}
    void SetParams(TBudget *, TDateTime, TDateTime, bool &) override {}
};

// The household of the income and expense reports, a budget in roubles over its accounts in roubles.
class BudgetData : public IncomeExpenseData
{
protected:
    void SetUp() override
    {
        IncomeExpenseData::SetUp();
        if (HasFatalFailure())
            return;
        Budget = NewTestBudget("Дом", Rub);
        Budget->SetAttrValue("Accounts", IdsToText({A, B}));
    }
    void TearDown() override
    {
        Budget.reset();
        IncomeExpenseData::TearDown();
    }
    TTestBudgetLinePtr Root(bool isIncome = false)
    {
        return std::make_shared<TTestBudgetLine>(QStringLiteral("Все"), betRoot, Budget.get(), isIncome);
    }
    void Plan(TDateTime when, TId comm, double val, TId moneyType = 0, bool isIncome = false, TId account = 0)
    {
        TBudgetTestCalendarKind::Instance().Plans << TBudgetTestPlan{when, isIncome, comm, moneyType ? moneyType : Rub,
                                                                      account ? account : A, val};
    }

    TBudgetTestCalendarKindInUse PlansKind;
    std::unique_ptr<TBudget> Budget;
};

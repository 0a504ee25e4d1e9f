#pragma once
// A household with a commodity-group tree and every kind of movement, and a
// report data of the income and expense family over it.

#include "CreditTestEnv.h"
#include "UVLCommGroup.h"
#include "UVLIncomeExpenseGraphDataDescription.h"
#include "UVLIncomeExpenseReportData.h"
#include "UVLIncomeExpenseReportTableExporter.h"
#include "UVLMoneyExchange.h"
#include "UVLMoneyTransfer.h"
#include "UVLMoneyTypeRate.h"
#include "UVLUnitType.h"
#include "UKUtil.h"


class TTestIncomeExpenseData : public TIncomeExpenseReportData
{
public:
    QString GetTitle() const override { return QStringLiteral("Доходы и расходы"); }
    // The WHERE of every part as the last run built it.
    QStringList Wheres;

protected:
    void DoPrepareSelect(ISelectQueryText &select, const TQueryColumnMap &columnMap) override
    {
        TIncomeExpenseReportData::DoPrepareSelect(select, columnMap);
        Wheres << select.Where();
    }
};

// A chart of incomes and expenses without a layout of its own.
class TTestIncomeExpenseGraph : public TIncomeExpenseGraphDataDescription
{
public:
    using TIncomeExpenseGraphDataDescription::TIncomeExpenseGraphDataDescription;
    void GetGraphInfo(const TVariantDynArray &, const QString &, QString &, quint32 &, TChartTypes &) override {}
    void GetKeyFields(QStringList &names) override { names.clear(); }
    void GetValueFields(QStringList &names) override { names = {QStringLiteral("Income"), QStringLiteral("Expense")}; }
    void GetLabelFields(QStringList &names) override { names.clear(); }
    QString GetSettingsId() override { return QStringLiteral("Probe"); }
    TChartTypes GetChartTypes() override { return {ctHistogram}; }
};

// The rows' accounts and incomes into a spreadsheet.
class TTestIncomeExpenseExporter : public TIncomeExpenseReportTableExporter
{
public:
    using TIncomeExpenseReportTableExporter::TIncomeExpenseReportTableExporter;
    using TIncomeExpenseReportTableExporter::GetFieldAttr;
    QString GetTitle() override { return QStringLiteral("Проба"); }
    QStringList GetColumns() override { return {QStringLiteral("Account"), QStringLiteral("Income")}; }
};

// A household with a commodity-group tree, every kind of movement and credits.
class IncomeExpenseData : public TCreditDbTest
{
protected:
    void SetUp() override
    {
        TCreditDbTest::SetUp();
        if (HasFatalFailure())
            return;
        Food = NewGroup("Еда (проба)");
        Meat = NewGroup("Мясо (проба)", Food);
        Bread = NewGroup("Хлеб (проба)", Food);
        Job = NewGroup("Работа (проба)");
        Beef = NewComm("Говядина (проба)", Meat);
        Loaf = NewComm("Батон (проба)", Bread);
        Salary = NewComm("Зарплата (проба)", Job);
        Misc = NewComm("Разное (проба)", 0);
        Transfer = NewComm("Перевод (проба)", 0);
        Fee = NewComm("Комиссия (проба)", 0);
        Shop = NewNamed<TOrganization>("Магазин (проба)");
        Names = {{A, "A"}, {B, "B"}, {U, "U"},           {Beef, "beef"},   {Loaf, "loaf"},  {Salary, "salary"},
                 {Misc, "misc"}, {Transfer, "transfer"}, {Fee, "fee"}, {Loan, "loan"}, {Percent, "percent"}};
    }

    TId NewGroup(const QString &name, TId parent = 0)
    {
        TCommGroup g;
        g.SetAttrValue("Name", name);
        if (parent)
            g.SetAttrValue("Parent", parent);
        g.Save();
        return g.Id();
    }

    TId NewComm(const QString &name, TId group)
    {
        TCommodity c;
        c.SetAttrValue("Name", name);
        if (group)
            c.SetAttrValue("Parent", group);
        c.Save();
        return c.Id();
    }

    struct TLine
    {
        TId Comm;
        double Total;
    };

    template <class D>
    void SaveLines(TId account, TDateTime date, const QList<TLine> &lines, TId tradePlace = 0)
    {
        D d;
        d.SetAttrValue("Account", account);
        d.SetAttrValue("TransferDate", date);
        d.SetAttrValue("UserVL", User);
        for (const TLine &l : lines) {
            auto *line = static_cast<TContentItem *>(d.Items->Add());
            line->SetAttrValue("Comm", l.Comm);
            line->SetAttrValue("Qty", 1);
            line->SetAttrValue("Price", l.Total);
            if (tradePlace)
                line->SetAttrValue("TradePlace", tradePlace);
        }
        d.Save();
    }

    struct TItem
    {
        TId Comm;
        double Qty, Price;
    };
    template <class D>
    void SaveItems(TId account, TDateTime date, const QList<TItem> &items, TId tradePlace = 0)
    {
        D d;
        d.SetAttrValue("Account", account);
        d.SetAttrValue("TransferDate", date);
        d.SetAttrValue("UserVL", User);
        for (const TItem &i : items) {
            auto *line = static_cast<TContentItem *>(d.Items->Add());
            line->SetAttrValue("Comm", i.Comm);
            line->SetAttrValue("Qty", i.Qty);
            line->SetAttrValue("Price", i.Price);
            if (tradePlace)
                line->SetAttrValue("TradePlace", tradePlace);
        }
        d.Save();
    }
    void SetSign(TId moneyType, const QString &sign)
    {
        TMoneyType m;
        m.LoadById(moneyType);
        m.SetAttrValue("Sign", sign);
        m.Save();
    }
    TId NewUnit(const QString &name, const QString &shortName)
    {
        TUnitType u;
        u.SetAttrValue("Name", name);
        u.SetAttrValue("ShortName", shortName);
        u.Save();
        return u.Id();
    }
    void SetUnit(TId comm, TId unit)
    {
        TCommodity c;
        c.LoadById(comm);
        c.SetAttrValue("UnitType", unit);
        c.Save();
    }
    void SaveTransfer(double amount, double destAmount, TDateTime date)
    {
        TMoneyTransfer t;
        t.SetAttrValue("CalcField", qint32(mtcfFee));
        t.SetAttrValue("Source", A);
        t.SetAttrValue("Dest", B);
        t.SetAttrValue("Amount", amount);
        t.SetAttrValue("DestAmount", destAmount);
        t.SetAttrValue("Comm", Transfer);
        t.SetAttrValue("FeeComm", Fee);
        t.SetAttrValue("Organization", Bank);
        t.SetAttrValue("UserVL", User);
        t.SetAttrValue("TransferDate", date);
        t.Save();
    }

    void SaveExchange(double sourceAmount, double destAmount, double fee, TDateTime date)
    {
        TMoneyExchange e;
        e.SetAttrValue("CalcField", qint32(mecfRate));
        e.SetAttrValue("Source", A);
        e.SetAttrValue("Dest", U);
        e.SetAttrValue("SourceAmount", sourceAmount);
        e.SetAttrValue("DestAmount", destAmount);
        e.SetAttrValue("FeeType", 1);
        e.SetAttrValue("Fee", fee);
        e.SetAttrValue("Comm", Transfer);
        e.SetAttrValue("FeeComm", Fee);
        e.SetAttrValue("UserVL", User);
        e.SetAttrValue("ExchangeDate", date);
        e.Save();
    }

    void SaveRate(TId buy, TId sell, double rate, TDateTime date)
    {
        TMoneyTypeRate r;
        r.SetAttrValue("BuyMoneyType", buy);
        r.SetAttrValue("SellMoneyType", sell);
        r.SetAttrValue("Rate", rate);
        r.SetAttrValue("RateDate", date);
        r.Save();
    }

    // Every kind of movement once, on days of March 2026.
    void SaveEveryKind()
    {
        SaveLines<TIncome>(A, Day(2026, 3, 1), {{Salary, 1000}}, Shop);
        SaveLines<TExpense>(A, Day(2026, 3, 2), {{Beef, 100}, {Misc, 30}}, Shop);
        SaveLines<TExpense>(U, Day(2026, 3, 2), {{Loaf, 2}});
        SaveTransfer(100, 105, Day(2026, 3, 3)); // fee -5: an income of 5
        SaveTransfer(100, 95, Day(2026, 3, 3));  // fee 5: an expense of 5
        SaveTransfer(100, 100, Day(2026, 3, 3)); // fee 0: nothing
        SaveExchange(300, 4, 2, Day(2026, 3, 4));
        auto borrowing = NewCredit("Кредит", A, 10000, Day(2026, 3, 5));
        AddPayment(*borrowing, Day(2026, 3, 6), 500, 50, cpsExecuted);
        AddPayment(*borrowing, Day(2026, 3, 7), 0, 0, cpsExecuted, 300);
        AddPayment(*borrowing, Day(2026, 3, 8), 500, 40); // planned: nothing
        borrowing->Save();
        auto lending = NewCredit<TLending>("Займ", B, 2000, Day(2026, 3, 9));
        AddPayment(*lending, Day(2026, 3, 10), 200, 20, cpsExecuted);
        AddPayment(*lending, Day(2026, 3, 11), 0, 0, cpsExecuted, 70);
        lending->Save();
    }

    // A third money type and a euro account E beside the household's: the dollar at 80 roubles from
    // 01.01.2026 and at 90 from 01.02.2026, the euro at 100 and then at 101,65, at which two euro
    // expenses come to half a kopeck (36,70 € are 3 730,555 р., 13,30 € are 1 351,945 р.):
    //   10.01 income  A 50 000 р.   12.01 income  E 200 €      20.01 income  U 100 $
    //   01.02 income  A 10 000 р.   05.02 expense E 36,70 €    10.02 expense U 20 $
    //   12.02 expense B 90 р.       01.03 income  A 2 000 р.   10.03 expense E 13,30 €
    // Balances after: A 62 000 р., B -90 р., U 80 $ (7 200 р.), E 150 € (15 247,50 р.), in all 84 357,50 р.
    // The expenses are typed in as their receipts turned up, not in date order: the rows then reach
    // the sums of a month with an income already added before the half kopeck.
    void SaveHalfKopeckHousehold()
    {
        Eur = NewNamed<TMoneyType>("Евро");
        E = NewAccount("Евровый", Eur);
        Names.insert(E, "E");
        SaveRate(Usd, Rub, 80, Day(2026, 1, 1));
        SaveRate(Usd, Rub, 90, Day(2026, 2, 1));
        SaveRate(Eur, Rub, 100, Day(2026, 1, 1));
        SaveRate(Eur, Rub, 101.65, Day(2026, 2, 1));
        SaveLines<TIncome>(A, Day(2026, 1, 10), {{Salary, 50000}});
        SaveLines<TIncome>(E, Day(2026, 1, 12), {{Salary, 200}});
        SaveLines<TIncome>(U, Day(2026, 1, 20), {{Salary, 100}});
        SaveLines<TIncome>(A, Day(2026, 2, 1), {{Salary, 10000}});
        SaveLines<TIncome>(A, Day(2026, 3, 1), {{Salary, 2000}});
        SaveLines<TExpense>(E, Day(2026, 3, 10), {{Beef, 13.30}});
        SaveLines<TExpense>(U, Day(2026, 2, 10), {{Misc, 20}});
        SaveLines<TExpense>(B, Day(2026, 2, 12), {{Loaf, 90}});
        SaveLines<TExpense>(E, Day(2026, 2, 5), {{Beef, 36.70}});
    }

    // The rows as "side total account comm" texts, sorted.
    QStringList Rows(TTestIncomeExpenseData &data)
    {
        data.Prepare();
        data.Execute();
        QStringList rows;
        const int side = data.FieldIndex("IsIncome"), total = data.FieldIndex("Total"),
                  account = data.FieldIndex("Account"), comm = data.FieldIndex("Comm");
        for (int i = 0; i < data.RowCount(); ++i) {
            const TAttrList *r = data.GetRow(i);
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(r->GetValue(side).AsInteger())
                        .arg(r->GetValue(total).AsDouble(), 0, 'f', 2)
                        .arg(Names.value(r->GetValue(account).AsInt64(), "?"),
                             Names.value(r->GetValue(comm).AsInt64(), "?"));
        }
        rows.sort();
        return rows;
    }

    TId Food = 0, Meat = 0, Bread = 0, Job = 0, Beef = 0, Loaf = 0, Salary = 0, Misc = 0, Transfer = 0, Fee = 0,
        Shop = 0, Eur = 0, E = 0;
    QHash<TId, QString> Names;
};

inline QStringList SortedRows(QStringList rows)
{
    rows.sort();
    return rows;
}

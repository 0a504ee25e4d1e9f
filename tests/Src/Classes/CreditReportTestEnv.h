#pragma once
// Borrowings and lendings of two banks for the credit report's tests.

#include "CreditTestEnv.h"
#include "UKSysUtils.h"
#include "UKUtil.h"
#include "UVLCreditReportData.h"
#include "UVLMoneyTypeRate.h"
#include "UVLMoneyTypeRateGetter.h"

class TCreditReportDbTest : public TCreditDbTest
{
protected:
    void SetUp() override
    {
        TCreditDbTest::SetUp();
        if (HasFatalFailure())
            return;
        FreeTodayMoneyTypeRateGetter();
        SetSign(Rub, "р.");
        SetSign(Usd, "$");
        Fund = NewNamed<TOrganization>("Фонд");
    }
    void TearDown() override
    {
        FreeTodayMoneyTypeRateGetter();
        TCreditDbTest::TearDown();
    }
    void SetSign(TId moneyType, const QString &sign)
    {
        TMoneyType m;
        m.LoadById(moneyType);
        m.SetAttrValue("Sign", sign);
        m.Save();
    }
    // Units of Sell for one unit of Buy, today.
    void SaveTodayRate(TId buy, TId sell, double rate)
    {
        TMoneyTypeRate r;
        r.SetAttrValue("BuyMoneyType", buy);
        r.SetAttrValue("SellMoneyType", sell);
        r.SetAttrValue("Rate", rate);
        r.SetAttrValue("RateDate", Date());
        r.Save();
        // The change notice reaches the getter through the event loop, which these tests do not run.
        FreeTodayMoneyTypeRateGetter();
    }

    // "Ипотека" (10 000, executed 1 000 + 100, one planned), "Автокредит" (10 000 with an executed
    // increase of 500), "Списанный" (1 000, written off 300 + 30), "Новый" (2 000, nothing paid), all of
    // the bank in account A; "Займ другу" (500 in account U of the fund, all paid back, closed).
    void SaveCredits()
    {
        auto mortgage = NewCredit("Ипотека", A, 10000, Day(2026, 1, 10));
        AddPayment(*mortgage, Day(2026, 2, 10), 1000, 100, cpsExecuted);
        AddPayment(*mortgage, Day(2026, 3, 10), 9000, 90);
        mortgage->Save();
        Mortgage = mortgage->Id();
        auto car = NewCredit("Автокредит", A, 10000, Day(2026, 1, 15));
        AddPayment(*car, Day(2026, 2, 15), 0, 0, cpsExecuted, 500);
        car->Save();
        Car = car->Id();
        auto written = NewCredit("Списанный", A, 1000, Day(2026, 1, 20));
        AddPayment(*written, Day(2026, 2, 20), 300, 30, cpsDecommissioned);
        written->Save();
        WrittenOff = written->Id();
        auto fresh = NewCredit("Новый", B, 2000, Day(2026, 1, 25));
        fresh->Save();
        Fresh = fresh->Id();
        auto lending = NewCredit<TLending>("Займ другу", U, 500, Day(2026, 1, 5));
        lending->SetAttrValue("Organization", Fund);
        AddPayment(*lending, Day(2026, 2, 5), 500, 20, cpsExecuted);
        lending->Save();
        Lending = lending->Id();
    }

    struct TRow
    {
        qint32 ObjType;
        QString Name;
        double CreditSum, TotalCreditSum, Increase, Principal, Interest;
        QString Sign;
    };
    static QList<TRow> Rows(TCreditReportData &data)
    {
        data.Prepare();
        data.AddFields({"Name"});
        data.Execute();
        QList<TRow> rows;
        for (int i = 0; i < data.RowCount(); ++i) {
            const TAttrList &r = *data.GetRow(i);
            const auto v = [&](const char *name) { return r.GetValue(data.FieldIndex(name)); };
            rows << TRow{v("ObjType").AsInteger(),         v("Name").AsString(),
                         v("CreditSum").AsDouble(),        v("TotalCreditSum").AsDouble(),
                         v("Increase").AsDouble(),         v("Principal").AsDouble(),
                         v("Interest").AsDouble(),         v("MoneyType.Sign").AsString()};
        }
        return rows;
    }
    static QStringList Names(TCreditReportData &data)
    {
        QStringList names;
        for (const TRow &r : Rows(data))
            names << r.Name;
        return names;
    }

    TId Fund = 0, Mortgage = 0, Car = 0, WrittenOff = 0, Fresh = 0, Lending = 0;
};

#pragma once
// The income and expense report data by month and commodity (and money type,
// unless converted) against one hand-written SQL of the same sources grouped
// alike, run through the raw Firebird interface (the conversion by a
// correlated select of each day's rate): both paths' sums, and their check
// to the cent.
#include "BenchCheck.h"
#include "BenchFirebirdRaw.h"
#include "UKSysUtils.h"
#include "VLMonthItemReportData.h"

#include <QDate>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

// (month, commodity, money type) -> (income, expense, balance)
using TVLIncomeExpenseKey = std::tuple<qint64, qint64, qint64>;
using TVLIncomeExpenseSums = std::map<TVLIncomeExpenseKey, std::array<double, 3>>;

inline TVLIncomeExpenseSums VLIncomeExpenseDataSums(TDateTime begin, TDateTime end, TId moneyType)
{
    TVLMonthItemReportData data;
    data.SetPeriod(begin, end, moneyType);
    data.Prepare();
    data.Execute();
    const int month = data.FieldIndex("Month"), comm = data.FieldIndex("Comm"), type = data.FieldIndex("MoneyType"),
              income = data.FieldIndex("Income"), expense = data.FieldIndex("Expense"),
              balance = data.FieldIndex("Balance");
    TVLIncomeExpenseSums sums;
    for (int i = 0; i < data.RowCount(); ++i) {
        const TAttrList *r = data.GetRow(i);
        sums[{r->GetValue(month).AsInt64(), r->GetValue(comm).AsInt64(), r->GetValue(type).AsInt64()}] = {
            r->GetValue(income).AsDouble(), r->GetValue(expense).AsDouble(), r->GetValue(balance).AsDouble()};
    }
    return sums;
}

// The same sources as the report data, each restricted to the period.
inline QByteArray VLIncomeExpenseSQL(TDateTime begin, TDateTime end, TId moneyType)
{
    const QString period = QStringLiteral("BETWEEN '%1' AND '%2'")
                               .arg(DateTimeToQDate(begin).toString(Qt::ISODate), DateTimeToQDate(end).toString(Qt::ISODate));
    const auto part = [&period](const char *isIncome, const char *total, const char *comm, const char *type,
                                const char *date, const char *from, const char *where = nullptr) {
        QString sql = QStringLiteral("SELECT %1 IsIncome, %2 Total, %3 Comm, %4 MoneyType, %5 D FROM %6 WHERE %5 %7")
                          .arg(QLatin1String(isIncome), QLatin1String(total), QLatin1String(comm),
                               QLatin1String(type), QLatin1String(date), QLatin1String(from), period);
        if (where)
            sql += QStringLiteral(" AND ") + QLatin1String(where);
        return sql;
    };
    const QStringList parts = {
        part("1", "i.Total", "i.Comm", "h.MoneyType", "i.TransferDate", "IncomeItem i JOIN Income h ON h.Id = i.Income"),
        part("1", "-Fee", "FeeComm", "MoneyType", "TransferDate", "MoneyTransfer", "Fee < 0"),
        part("1", "-Fee", "FeeComm", "DestMoneyType", "ExchangeDate", "MoneyExchange", "Fee < 0"),
        part("1", "CreditSum", "Comm", "MoneyType", "CreditDate", "Borrowing"),
        part("1", "p.Principal", "p.PrincipalComm", "c.MoneyType", "p.PaymentDate",
             "LendingPayment p JOIN Lending c ON c.Id = p.Credit", "p.Principal > 0 AND p.Status = 1"),
        part("1", "p.Increase", "p.IncreaseComm", "c.MoneyType", "p.PaymentDate",
             "BorrowingPayment p JOIN Borrowing c ON c.Id = p.Credit", "p.Increase > 0 AND p.Status = 1"),
        part("1", "p.Interest", "p.InterestComm", "c.MoneyType", "p.PaymentDate",
             "LendingPayment p JOIN Lending c ON c.Id = p.Credit", "p.Interest > 0 AND p.Status = 1"),
        part("0", "e.Total - e.Disc", "e.Comm", "h.MoneyType", "e.TransferDate",
             "ExpenseItem e JOIN Expense h ON h.Id = e.Expense"),
        part("0", "Fee", "FeeComm", "MoneyType", "TransferDate", "MoneyTransfer", "Fee > 0"),
        part("0", "Fee", "FeeComm", "SourceMoneyType", "ExchangeDate", "MoneyExchange", "Fee > 0"),
        part("0", "CreditSum", "Comm", "MoneyType", "CreditDate", "Lending"),
        part("0", "p.Principal", "p.PrincipalComm", "c.MoneyType", "p.PaymentDate",
             "BorrowingPayment p JOIN Borrowing c ON c.Id = p.Credit", "p.Principal > 0 AND p.Status = 1"),
        part("0", "p.Increase", "p.IncreaseComm", "c.MoneyType", "p.PaymentDate",
             "LendingPayment p JOIN Lending c ON c.Id = p.Credit", "p.Increase > 0 AND p.Status = 1"),
        part("0", "p.Interest", "p.InterestComm", "c.MoneyType", "p.PaymentDate",
             "BorrowingPayment p JOIN Borrowing c ON c.Id = p.Credit", "p.Interest > 0 AND p.Status = 1"),
    };
    const QString sources = parts.join(QStringLiteral(" UNION ALL "));
    const QString month = QStringLiteral("EXTRACT(YEAR FROM D) * 100 + EXTRACT(MONTH FROM D)");
    if (moneyType == 0)
        return QStringLiteral("SELECT %1, Comm, MoneyType, SUM(IIF(IsIncome = 1, Total, 0)), "
                              "SUM(IIF(IsIncome = 0, Total, 0)) FROM (%2) s GROUP BY 1, 2, 3")
            .arg(month, sources)
            .toUtf8();
    // Each amount in kopecks of the target, as the report rounds its sums after every row:
    // half away from zero, a half that the binary product misses by a hair (a hundred-
    // thousandth of a kopeck, as the report allows) included: 300,000 documents hold
    // one, which the household's reference totals round up too.
    // A pair's rates are stored with the smaller id buying.
    const QString pairRate =
        QStringLiteral("(SELECT FIRST 1 IIF(r.BuyMoneyType = t.MoneyType, r.Rate, 1 / r.Rate) FROM MoneyTypeRate r "
                       "WHERE r.BuyMoneyType = MINVALUE(t.MoneyType, %1) AND r.SellMoneyType = MAXVALUE(t.MoneyType, %1) "
                       "AND r.RateDate <= t.D ORDER BY r.BuyMoneyType DESC, r.SellMoneyType DESC, r.RateDate DESC)")
            .arg(moneyType);
    const QString rate = QStringLiteral("IIF(t.MoneyType = %1, 1, %2)").arg(moneyType).arg(pairRate);
    return QStringLiteral("SELECT %1, Comm, %2, SUM(IIF(IsIncome = 1, ROUND(Total * R + SIGN(Total * R) * 1e-7, 2), 0)), "
                          "SUM(IIF(IsIncome = 0, ROUND(Total * R + SIGN(Total * R) * 1e-7, 2), 0)) "
                          "FROM (SELECT t.*, %3 R FROM (%4) t) s GROUP BY 1, 2")
        .arg(month)
        .arg(moneyType)
        .arg(rate, sources)
        .toUtf8();
}

// Every column read as a nullable double (Null as 0).
inline TVLIncomeExpenseSums VLIncomeExpenseRawSums(TRawAttachment &raw, const QByteArray &sql)
{
    TVLIncomeExpenseSums sums;
    RawDoubleRows(raw, sql, [&](const QList<double> &r) {
        const double income = r[3], expense = r[4];
        sums[{qint64(r[0]), qint64(r[1]), qint64(r[2])}] = {income, expense, income - expense};
    });
    return sums;
}

// Every group of both paths, to the cent (a group one path lacks counts as
// zeros); stops the run on a difference.
inline void VLIncomeExpenseSumsAgree(const char *what, const TVLIncomeExpenseSums &data, const TVLIncomeExpenseSums &raw)
{
    double income = 0, expense = 0;
    for (const auto &[_, s] : raw) {
        income += s[0];
        expense += s[1];
    }
    std::printf("%s: %zu groups, incomes %.2f, expenses %.2f\n", what, raw.size(), income, expense);
    TBenchCheck check(QString::fromUtf8(what), QStringLiteral("report"), QStringLiteral("SQL"));
    const std::array<double, 3> zeros{};
    check.Keyed(
        data, raw,
        [](const TVLIncomeExpenseKey &k) {
            return QStringLiteral("month %1, commodity %2, money type %3").arg(std::get<0>(k)).arg(std::get<1>(k)).arg(std::get<2>(k));
        },
        [&check](const QString &name, const std::array<double, 3> &a, const std::array<double, 3> &b) {
            for (int i = 0; i < 3; ++i)
                check.Figure(name + QStringLiteral(", column %1").arg(i), a[i], b[i], 0.005);
        },
        &zeros);
}

#pragma once
// The walk's own book of what it entered: the accounts with their opening
// balances and every operation as plain numbers. What the windows must show
// (the rows of the list of all operations of a month, its totals per money
// type, the accounts' balances) is worked out here, never read from the program.

#include <QAbstractItemView>
#include <QDate>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cmath>

namespace Walk {

class TLedger
{
public:
    struct TAccount
    {
        QString Name;
        QString Sign; // the sign of its money type as the windows show it
        double Opening = 0;
    };
    // One movement on one account, as the list of all operations shows it.
    struct TMovement
    {
        int Operation = 0; // which entered operation it belongs to
        QString Kind;      // the list's text of the kind
        QString Account;
        double Amount = 0; // signed: into the account is positive
        QDate Date;
    };

    // An account whose opening balance was booked on Date as an income (as a
    // correction of the balance books it).
    void Account(const QString &name, const QString &sign, double opening, const QDate &date)
    {
        m_accounts << TAccount{name, sign, opening};
        Income(name, opening, date);
    }

    const QList<TAccount> &Accounts() const { return m_accounts; }

    // Each returns the number of the operation, to edit or remove it later.
    int Income(const QString &account, double amount, const QDate &date)
    {
        return Add({{0, QStringLiteral("Доход"), account, amount, date}});
    }
    int Expense(const QString &account, double amount, const QDate &date)
    {
        return Add({{0, QStringLiteral("Расход"), account, -amount, date}});
    }
    int Transfer(const QString &source, const QString &dest, double amount, const QDate &date)
    {
        return Add({{0, QStringLiteral("Перевод денег"), source, -amount, date},
                    {0, QStringLiteral("Перевод денег"), dest, amount, date}});
    }
    int Exchange(const QString &source, double given, const QString &dest, double received, const QDate &date)
    {
        return Add({{0, QStringLiteral("Обмен валюты"), source, -given, date},
                    {0, QStringLiteral("Обмен валюты"), dest, received, date}});
    }
    // An expense of one account that now spends Amount on Date.
    void ChangeExpense(int operation, double amount, const QDate &date)
    {
        for (TMovement &m : m_movements)
            if (m.Operation == operation) {
                m.Amount = -amount;
                m.Date = date;
            }
    }
    void Remove(int operation)
    {
        m_movements.removeIf([operation](const TMovement &m) { return m.Operation == operation; });
    }

    // The rows of the list of all operations of Date's month (a null Date: of
    // all dates), as "kind|amount|money type|account", sorted.
    QStringList MonthRows(const QDate &date) const
    {
        QStringList rows;
        for (const TMovement &m : m_movements)
            if (SameMonth(m.Date, date))
                rows << Row(m.Kind, m.Amount, SignOf(m.Account), m.Account);
        rows.sort();
        return rows;
    }
    // The month's (a null Date: all dates') net flow per money type, as "amount|money type", sorted.
    QStringList MonthTotals(const QDate &date) const
    {
        QMap<QString, double> sums;
        for (const TMovement &m : m_movements)
            if (SameMonth(m.Date, date))
                sums[SignOf(m.Account)] += m.Amount;
        return SumRows(sums);
    }
    double Balance(const QString &account) const
    {
        double balance = 0;
        for (const TMovement &m : m_movements)
            if (m.Account == account)
                balance += m.Amount;
        return balance;
    }
    // Each account as "name|balance", sorted.
    QStringList BalanceRows() const
    {
        QStringList rows;
        for (const TAccount &a : m_accounts)
            rows << a.Name + u'|' + Money(Balance(a.Name));
        rows.sort();
        return rows;
    }
    // The balances summed per money type, as "amount|money type", sorted.
    QStringList BalanceTotals() const
    {
        QMap<QString, double> sums;
        for (const TAccount &a : m_accounts)
            sums[a.Sign] += Balance(a.Name);
        return SumRows(sums);
    }

    // An amount as the windows show it: "16 906,00", "-594,00".
    static QString Money(double value)
    {
        QString text = QLocale(QLocale::Russian).toString(std::round(value * 100) / 100, 'f', 2);
        return text.replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
    }
    static QString Row(const QString &kind, double amount, const QString &sign, const QString &account)
    {
        return QStringList{kind, Money(amount), sign, account}.join(u'|');
    }

private:
    int Add(QList<TMovement> movements)
    {
        ++m_operations;
        for (TMovement &m : movements) {
            m.Operation = m_operations;
            m_movements << m;
        }
        return m_operations;
    }
    QString SignOf(const QString &account) const
    {
        for (const TAccount &a : m_accounts)
            if (a.Name == account)
                return a.Sign;
        return QString();
    }
    static bool SameMonth(const QDate &a, const QDate &month)
    {
        return month.isNull() || (a.year() == month.year() && a.month() == month.month());
    }
    static QStringList SumRows(const QMap<QString, double> &sums)
    {
        QStringList rows;
        for (auto it = sums.begin(); it != sums.end(); ++it)
            rows << Money(it.value()) + u'|' + it.key();
        rows.sort();
        return rows;
    }

    QList<TAccount> m_accounts;
    QList<TMovement> m_movements;
    int m_operations = 0;
};

// The household's accounts and their balances at the first day of the month two months back.
inline TLedger OpeningLedger()
{
    const QDate today = QDate::currentDate();
    const QDate date = QDate(today.year(), today.month(), 1).addMonths(-2);
    TLedger ledger;
    ledger.Account(QStringLiteral("Кошелек"), QStringLiteral("руб."), 10000, date);
    ledger.Account(QStringLiteral("Карта"), QStringLiteral("руб."), 50000, date);
    ledger.Account(QStringLiteral("Доллары"), QStringLiteral("$"), 1000, date);
    return ledger;
}
inline QDate OpeningDate()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 1).addMonths(-2);
}

// A row of a grid: the cells under these column captions (without captions,
// every cell in its order) joined by "|", thin and non-breaking spaces as
// plain ones; a caption the grid lacks is named.
inline QString GridRow(const QAbstractItemView *grid, const QStringList &captions, int row)
{
    const QAbstractItemModel *m = grid ? grid->model() : nullptr;
    if (!m)
        return QStringLiteral("(no grid)");
    QStringList shown;
    for (int c = 0; c < m->columnCount(); ++c)
        shown << m->headerData(c, Qt::Horizontal).toString();
    QStringList cells;
    for (int c = 0; captions.isEmpty() && c < m->columnCount(); ++c)
        cells << m->data(m->index(row, c)).toString();
    for (const QString &caption : captions) {
        const int column = int(shown.indexOf(caption));
        cells << (column < 0 ? QStringLiteral("(no column %1 among %2)").arg(caption, shown.join(u',')) :
                               m->data(m->index(row, column)).toString());
    }
    return cells.join(u'|').replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
}
// All rows of a grid so, sorted.
inline QStringList GridRows(const QAbstractItemView *grid, const QStringList &captions = {})
{
    const QAbstractItemModel *m = grid ? grid->model() : nullptr;
    QStringList rows;
    for (int r = 0; m && r < m->rowCount(); ++r)
        rows << GridRow(grid, captions, r);
    rows.sort();
    return rows;
}
// Where a person clicks to choose a row: the middle of its first shown cell
// (leading columns may be hidden, and a hidden cell has no place on the screen).
inline QPoint RowPoint(const QAbstractItemView *grid, int row)
{
    const QAbstractItemModel *m = grid->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (const QRect cell = grid->visualRect(m->index(row, c)); !cell.isEmpty())
            return cell.center();
    return {};
}
// The first row of a grid that shows so under those captions; -1: none.
inline int FindGridRow(const QAbstractItemView *grid, const QStringList &captions, const QString &shown)
{
    const QAbstractItemModel *m = grid ? grid->model() : nullptr;
    for (int r = 0; m && r < m->rowCount(); ++r)
        if (GridRow(grid, captions, r) == shown)
            return r;
    return -1;
}

} // namespace Walk

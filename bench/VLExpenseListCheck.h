#pragma once
// The expense list's first screen, its columns in display order, against the
// same rows read by SQL of its own with the names they refer to, shown by the
// same routines; its totals against sums per money type by SQL.

#include "BenchCheck.h"
#include "BenchDeleteClosed.h"
#include "BenchFirebirdRaw.h"
#include "BenchGridScreen.h"
#include "UKFormManager.h"
#include "UKSysUtils.h"
#include "UVLExpenseList.h"
#include "UVLMoneyTypeTotalsGridFrame.h"

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <map>

// The sums of the expenses the condition selects, per money type: their "Сумма" and their "Скидка".
inline QByteArray VLExpenseListSumsSql(const char *column, const QString &where)
{
    // Grouped by the bare column, the engine walked every expense in the order of the money
    // type's index and kept those of the period; by the expression it reads the period's
    // expenses through the date's index and sorts them, as the list's own aggregate does.
    return QStringLiteral("SELECT COALESCE(MoneyType, 0), ROUND(SUM(COALESCE(%1, 0)), 2) FROM Expense%2 GROUP BY 1")
        .arg(QLatin1String(column), where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)
        .toUtf8();
}

inline void VLExpenseListCheck(TBenchCheck &check, IStorage &storage, TRawAttachment &raw, const QString &id,
                               const QString &where)
{
    TfrmExpenseList *list = nullptr;
    GetFormManager().OpenForm(id, QString(), nullptr, list);
    list->SubWindow()->grab();
    const auto [first, last] = GridShownRows(*list->ugItems);
    const QStringList fields = GridFields(*list->ugItems), shown = GridShownTexts(*list->ugItems);
    QStringList plain;
    IQueryPtr q = storage.CreateQuery(
        QStringLiteral("SELECT FIRST %1 e.TransferDate, u.Name UserVL, e.Total, e.Disc, m.Sign MoneyType, a.Name Account, "
                       "o.Name CommonTradePlace, e.Remarks FROM Expense e LEFT JOIN UserVL u ON u.Id = e.UserVL "
                       "LEFT JOIN MoneyType m ON m.Id = e.MoneyType LEFT JOIN Account a ON a.Id = e.Account "
                       "LEFT JOIN Organization o ON o.Id = e.CommonTradePlace%2 ORDER BY e.TransferDate DESC, e.Id DESC")
            .arg(last + 1)
            .arg(where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    q->Execute();
    for (int r = 0; q->Next(); ++r) {
        if (r < first)
            continue;
        QStringList texts;
        for (const QString &f : std::as_const(fields)) {
            const TVariant v = q->GetValueByName(f);
            if (f == QLatin1String("TransferDate"))
                texts << DateToStr(v.AsDateTime());
            else if (f == QLatin1String("Total") || f == QLatin1String("Disc"))
                texts << FloatToStrF(v.AsDouble(), 'n', 15, 2);
            else
                texts << (v.IsNull() ? QString() : v.AsString());
        }
        plain << texts.join(QLatin1Char('|'));
    }
    check.Lines(id + QStringLiteral(", first screen"), shown, plain);

    for (const char *frame : {"frTotal", "frDisc"}) {
        std::map<qint64, double> shownSums, rawSums;
        const TMoneyTypeTotals *totals = list->findChild<TfrMoneyTypeTotalsGrid *>(QLatin1String(frame))->Totals();
        for (int i = 0; i < totals->Count(); ++i)
            shownSums[totals->Total(i)->MoneyType] = totals->Total(i)->Value.ToDouble();
        RawDoubleRows(raw, VLExpenseListSumsSql(QLatin1String(frame) == QLatin1String("frTotal") ? "Total" : "Disc", where),
                      [&rawSums](const QList<double> &r) { rawSums[qint64(r[0])] = r[1]; });
        check.Keyed(
            shownSums, rawSums,
            [&](qint64 moneyType) { return QStringLiteral("%1, %2 of money type %3").arg(id, QLatin1String(frame)).arg(moneyType); },
            [&check](const QString &name, double a, double b) { check.Figure(name, a, b, 0.005); });
    }
    list->ForceClose();
    BenchDeleteClosed();
}

#pragma once
// An account's balance as the program's balance adjusters see it: the sum of
// every stored operation that moves money into or out of the account.

#include "UKStorage.h"
#include "UVLAccountAdjust.h"

inline double VLAdjustersBalance(IStorage &storage, TId account)
{
    TAccountAdjust &adjust = GetAccountAdjust();
    double sum = 0;
    for (int i = 0; i < adjust.GetCount(); ++i) {
        const TAccountAdjuster *adj = adjust.GetItem(i);
        QString sql = QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM %2 WHERE %3 = ?")
                          .arg(adj->AmountAttr, adj->RecordClass->GetTableName(), adj->AccountAttr);
        TVariantDynArray params{account};
        for (int k = 0; k < adj->FilterNames.size(); ++k) {
            sql += QStringLiteral(" AND %1 = ?").arg(adj->FilterNames[k]);
            params.append(adj->FilterValues[k]);
        }
        IQueryPtr q = storage.CreateQuery(sql);
        CopyQueryParams(*q, params);
        q->Execute();
        const double part = q->Next() ? q->GetValue(0).AsDouble() : 0;
        sum += adj->Subtract ? -part : part;
    }
    return sum;
}

/*
 * Keeps the CommPrice table, which holds the newest price per commodity, trade place and money
 * type, and searches the price-bearing tables when a cached row no longer holds. A registered
 * source supplies attribute paths for the SQL and values for the objects; its handler compares a
 * record with an earlier snapshot. From there a line is either offered through UpdateCommPrice or
 * withdrawn through RecomputeCommPrice, both inside one transaction. Ref ties a cache row to the
 * line that gave its price, and when that line stops being the answer RepairCacheRow runs
 * FindLastCommPrice over the registered sources.
 */
#include "UVLCommPrice.h"

#include "UKCoatedObjectRegistry.h"
#include "UKStoredObject.h"

namespace {

// Null and empty become 0, so a missing Ref or key reads as no id and does not reach AsInt64.
TId CommPriceVarToId(const TVariant &v)
{
    return v.IsNullOrEmpty() ? 0 : v.AsInt64();
}

// One transaction on the storage: committed, or rolled back and re-raised.
template <class F>
void InTransaction(const IStoragePtr &storage, F body)
{
    // The start stands outside the try block: if it throws, Rollback is not called, while a
    // failing Commit does go through Rollback.
    storage->StartTransaction();
    try {
        body();
        storage->Commit();
    } catch (...) {
        storage->Rollback();
        throw;
    }
}

// The SQL expression of an attribute path of the item table aliased I; a
// "Column-*Attr" path joins the table the parent column refers to (the
// column is named after that table).
QString PathExpr(const QString &path, QStringList &joins)
{
    // For example "Doc-*Day" yields "P_Doc.Day" and the join " JOIN Doc P_Doc ON P_Doc.Id =
    // I.Doc", while a plain "Day" yields "I.Day". The join is an inner one, so an item whose
    // parent column is Null drops out of the search.
    const int arrow = path.indexOf(QLatin1String("-*"));
    if (arrow < 0)
        return QStringLiteral("I.") + path;
    const QString column = path.left(arrow);
    const QString alias = QStringLiteral("P_") + column;
    const QString join =
        QStringLiteral(" JOIN %1 %2 ON %2.Id = I.%1").arg(column, alias);
    // Several paths may go through the same parent column; joining it twice would declare the same
    // alias twice in one statement.
    if (!joins.contains(join))
        joins << join;
    return alias + QLatin1Char('.') + path.mid(arrow + 2);
}

// Names the selected column of an extra field, so that the price correction can read "Doc-*Rate"
// back as "Rate".
QString LastPart(const QString &path)
{
    const int arrow = path.lastIndexOf(QLatin1String("-*"));
    return arrow < 0 ? path : path.mid(arrow + 2);
}

// The newest priced row of one source, or nothing.
IQueryPtr OpenLastRow(const IStoragePtr &storage, const ICommPriceSourcePtr &source, TId comm, TId tradePlace,
                      TId moneyType, TDateTime onOrBefore)
{
    QString commAttr, tradePlaceAttr, moneyTypeAttr, dateAttr, priceAttr;
    QStringList extras;
    source->GetQueryAttrs(commAttr, tradePlaceAttr, moneyTypeAttr, dateAttr, priceAttr, extras);
    QStringList joins;
    const QString dateExpr = PathExpr(dateAttr, joins);
    const QString priceExpr = PathExpr(priceAttr, joins);
    QString select = QStringLiteral("SELECT FIRST 1 I.Id AS Id, %1 AS PriceDate, %2 AS Price").arg(dateExpr, priceExpr);
    for (const QString &e : extras)
        select += QStringLiteral(", %1 AS %2").arg(PathExpr(e, joins), LastPart(e));
    // Lines lacking a date or a price are excluded here, so the one row returned can be read
    // without Null checks.
    QString where = QStringLiteral(" WHERE %1 = :Comm AND %2 = :TradePlace AND %3 = :MoneyType"
                                   " AND %4 IS NOT NULL AND %5 IS NOT NULL")
                        .arg(PathExpr(commAttr, joins), PathExpr(tradePlaceAttr, joins),
                             PathExpr(moneyTypeAttr, joins), dateExpr, priceExpr);
    if (onOrBefore.Value != 0)
        where += QStringLiteral(" AND %1 <= :PriceDate").arg(dateExpr);
    // The FROM clause comes last because the PathExpr calls above fill joins as a side effect;
    // assembling it earlier would lose tables that the WHERE part names.
    const QString sql = select + QStringLiteral(" FROM ") + source->GetItemClass()->GetTableName() +
                        QStringLiteral(" I") + joins.join(QString()) + where +
                        QStringLiteral(" ORDER BY %1 DESC, I.Id DESC").arg(dateExpr);
    IQueryPtr q = storage->CreateQuery(sql);
    q->SetParamValueByName(QStringLiteral("Comm"), comm);
    q->SetParamValueByName(QStringLiteral("TradePlace"), tradePlace);
    q->SetParamValueByName(QStringLiteral("MoneyType"), moneyType);
    // The same test as for the condition above: the parameter may be bound only when the statement
    // contains it.
    if (onOrBefore.Value != 0)
        q->SetParamValueByName(QStringLiteral("PriceDate"), onOrBefore);
    q->Execute();
    // The query comes back already standing on its row, so a caller reads values at once and must
    // not call Next first.
    return q->Next() ? q : nullptr;
}

// Found tells a missing row from one whose values happen to be 0.
struct TCacheRow
{
    bool Found = false;
    TDateTime PriceDate;
    TId Ref = 0;
    double Price = 0;
};

// The names must match the placeholders in TripleWhere and in the INSERT of UpdateCommPrice.
void BindTriple(IQuery &q, TId comm, TId tradePlace, TId moneyType)
{
    q.SetParamValueByName(QStringLiteral("Comm"), comm);
    q.SetParamValueByName(QStringLiteral("TradePlace"), tradePlace);
    q.SetParamValueByName(QStringLiteral("MoneyType"), moneyType);
}

// A triple's row is found through the commodity's index alone: its rows are
// the few places and money types it was bought in. "+ 0" keeps the engine
// (without index statistics) from also walking the place's index and the
// money type's, which hold nearly every row of the cache: each save's lookups
// then grew with all the triples the household had ever bought.
const QString TripleWhere =
    QStringLiteral(" WHERE Comm = :Comm AND TradePlace + 0 = :TradePlace AND MoneyType + 0 = :MoneyType");

TCacheRow ReadCacheRow(const IStoragePtr &storage, TId comm, TId tradePlace, TId moneyType)
{
    IQueryPtr q = storage->CreateQuery(QStringLiteral("SELECT FIRST 1 PriceDate, Ref, Price FROM CommPrice") +
                                       TripleWhere);
    BindTriple(*q, comm, tradePlace, moneyType);
    q->Execute();
    TCacheRow r;
    if (q->Next()) {
        r.Found = true;
        r.PriceDate = q->GetValue(0).AsDateTime();
        r.Ref = CommPriceVarToId(q->GetValue(1));
        r.Price = q->GetValue(2).AsDouble();
    }
    return r;
}

// The row was written: the handlers of TCommPrice hear it as a saved record
// (the cache is written by statements, not through objects).
void CacheRowSaved(const IStoragePtr &storage, bool wasNew, TId comm, TId tradePlace, TId moneyType, TDateTime date,
                   TId ref, double price)
{
    // This object only carries the values to the handlers. It is not saved here, since the
    // statement has already written the row.
    auto row = TStoredRecord::CreateInStorage<TCommPrice>(storage);
    row->Comm = comm;
    row->TradePlace = tradePlace;
    row->MoneyType = moneyType;
    row->PriceDate = date;
    row->Ref = ref;
    row->Price = price;
    GetStoredRecordOperationHandlers()->AfterSave(row.get(), wasNew, nullptr);
}

// Sets the three values of the triple's row, each only when it differs.
void WriteCacheRow(const IStoragePtr &storage, const TCacheRow &old, TId comm, TId tradePlace, TId moneyType,
                   TDateTime date, TId ref, double price)
{
    // Leaving early also skips the AfterSave handlers, so they hear nothing about a row that
    // stayed the same.
    if (old.PriceDate.Value == date.Value && old.Ref == ref && old.Price == price)
        return;
    IQueryPtr q = storage->CreateQuery(
        QStringLiteral("UPDATE CommPrice SET PriceDate = :PriceDate, Ref = :Ref, Price = :Price") + TripleWhere);
    BindTriple(*q, comm, tradePlace, moneyType);
    q->SetParamValueByName(QStringLiteral("PriceDate"), date);
    q->SetParamValueByName(QStringLiteral("Ref"), ref);
    q->SetParamValueByName(QStringLiteral("Price"), price);
    q->Execute();
    CacheRowSaved(storage, false, comm, tradePlace, moneyType, date, ref, price);
}

void DeleteCacheRow(const IStoragePtr &storage, TId comm, TId tradePlace, TId moneyType)
{
    IQueryPtr q = storage->CreateQuery(QStringLiteral("DELETE FROM CommPrice") + TripleWhere);
    BindTriple(*q, comm, tradePlace, moneyType);
    q->Execute();
}

// The row pointed at a line that left it: take the next latest price, or drop the row.
void RepairCacheRow(const IStoragePtr &storage, const TCacheRow &row, TId comm, TId tradePlace, TId moneyType)
{
    // The empty date passed below lifts the date limit, so the whole history is searched. The
    // line's own change must already be in its table, because the search reads the tables afresh.
    double price = 0;
    TDateTime date;
    TId ref = 0;
    if (FindLastCommPrice(storage, comm, tradePlace, moneyType, TDateTime(), price, date, ref))
        WriteCacheRow(storage, row, comm, tradePlace, moneyType, date, ref, price);
    else
        DeleteCacheRow(storage, comm, tradePlace, moneyType);
}

// An id of 0 means the value is missing; a line lacking one of the three takes no part in the
// cache.
bool Priced(TId comm, TId tradePlace, TId moneyType)
{
    return comm != 0 && tradePlace != 0 && moneyType != 0;
}

} // namespace

// ---------------------------------------------------------------------------

bool FindLastCommPrice(const IStoragePtr &storage, TId comm, TId tradePlace, TId moneyType, TDateTime onOrBefore,
                       double &price, TDateTime &date, TId &ref)
{
    if (!Priced(comm, tradePlace, moneyType))
        return false;
    const IStoragePtr s = ::GetStorage(storage);
    // The output arguments double as the best candidate so far, and they stay untouched when the
    // result is false.
    bool found = false;
    const TCommPriceSourceRegistry &reg = GetCommPriceSourceRegistry();
    for (int i = 0; i < reg.Count(); ++i) {
        const ICommPriceSourcePtr &source = reg.Source(i);
        IQueryPtr row = OpenLastRow(s, source, comm, tradePlace, moneyType, onOrBefore);
        if (!row)
            continue;
        const TId id = CommPriceVarToId(row->GetValueByName(QStringLiteral("Id")));
        const TDateTime d = row->GetValueByName(QStringLiteral("PriceDate")).AsDateTime();
        // A later date wins, and on equal dates the higher id, the same order as the ORDER BY
        // within one source. A candidate of 10 May with id 7 gives way to 10 May with id 9 and to
        // 11 May with id 2.
        if (found && !(d.Value > date.Value || (d.Value == date.Value && id > ref)))
            continue;
        found = true;
        ref = id;
        date = d;
        // The correction has no say in which row wins, so it runs just for rows that have beaten
        // the earlier candidates.
        double p = row->GetValueByName(QStringLiteral("Price")).AsDouble();
        source->AdjustRowPrice(row, p);
        price = p;
    }
    return found;
}

void UpdateCommPrice(const IStoragePtr &storage, TId comm, TId tradePlace, TId moneyType, TDateTime date, TId ref,
                     double price)
{
    if (!Priced(comm, tradePlace, moneyType))
        return;
    const IStoragePtr s = ::GetStorage(storage);
    InTransaction(s, [&] {
        const TCacheRow row = ReadCacheRow(s, comm, tradePlace, moneyType);
        if (!row.Found) {
            IQueryPtr q = s->CreateQuery(
                QStringLiteral("INSERT INTO CommPrice (Comm, TradePlace, MoneyType, PriceDate, Ref, Price) "
                               "VALUES (:Comm, :TradePlace, :MoneyType, :PriceDate, :Ref, :Price)"));
            BindTriple(*q, comm, tradePlace, moneyType);
            q->SetParamValueByName(QStringLiteral("PriceDate"), date);
            q->SetParamValueByName(QStringLiteral("Ref"), ref);
            q->SetParamValueByName(QStringLiteral("Price"), price);
            q->Execute();
            CacheRowSaved(s, true, comm, tradePlace, moneyType, date, ref, price);
        } else if (date.Value > row.PriceDate.Value || (date.Value == row.PriceDate.Value && ref >= row.Ref))
            WriteCacheRow(s, row, comm, tradePlace, moneyType, date, ref, price);
        else if (row.Ref == ref)
            RepairCacheRow(s, row, comm, tradePlace, moneyType);
    });
}

// A row that points at another line is left alone: the departing line was not its source, so its
// price still stands.
void RecomputeCommPrice(const IStoragePtr &storage, TId comm, TId tradePlace, TId moneyType, TId ref)
{
    if (!Priced(comm, tradePlace, moneyType))
        return;
    const IStoragePtr s = ::GetStorage(storage);
    InTransaction(s, [&] {
        const TCacheRow row = ReadCacheRow(s, comm, tradePlace, moneyType);
        if (row.Found && row.Ref == ref)
            RepairCacheRow(s, row, comm, tradePlace, moneyType);
    });
}

// ---------------------------------------------------------------------------

std::unique_ptr<TStoredRecordState> TCommPriceSourceHandler::CreateState(TStoredRecord *record)
{
    // AfterSave and AfterDelete treat this snapshot as the line's previous values; without it they
    // cannot tell which triple the line used to belong to.
    auto state = std::make_unique<TCommPriceSourceState>();
    m_source->GetItemValues(record, state->Comm, state->Price, state->Date, state->MoneyType, state->TradePlace);
    return state;
}

void TCommPriceSourceHandler::AfterSave(TStoredRecord *record, bool, TStoredRecordState *state)
{
    TId comm = 0, moneyType = 0, tradePlace = 0;
    double price = 0;
    TVariant date;
    m_source->GetItemValues(record, comm, price, date, moneyType, tradePlace);
    const TId id = CommPriceVarToId(record->GetKeyValues().value(0));
    // With no snapshot there is no old triple to withdraw from, and the line is simply offered.
    if (auto *old = dynamic_cast<TCommPriceSourceState *>(state)) {
        const bool sameTriple = old->Comm == comm && old->TradePlace == tradePlace && old->MoneyType == moneyType;
        // Nothing that the cache keeps changed.
        if (sameTriple && old->Date.IsNull() == date.IsNull() &&
            (date.IsNull() || old->Date.AsDateTime().Value == date.AsDateTime().Value) && old->Price == price)
            return;
        // The line moved to another triple. The old triple's row may still point at it and has to
        // be repaired separately, as the calls below deal with the new triple.
        if (!sameTriple)
            RecomputeCommPrice(record->Storage(), old->Comm, old->TradePlace, old->MoneyType, id);
    }
    if (date.IsNull()) {
        // An undated line offers no price; the row may still point at it.
        RecomputeCommPrice(record->Storage(), comm, tradePlace, moneyType, id);
        return;
    }
    m_source->AdjustItemPrice(record, price);
    UpdateCommPrice(record->Storage(), comm, tradePlace, moneyType, date.AsDateTime(), id, price);
}

void TCommPriceSourceHandler::AfterDelete(const TStoredRecordClass *, const IStoragePtr &storage,
                                          TStoredRecordState *state, const TVariantDynArray &keyValues)
{
    auto *old = dynamic_cast<TCommPriceSourceState *>(state);
    if (!old)
        return;
    // No record is passed in any more, so the triple comes from the snapshot and the id from the
    // first key value.
    RecomputeCommPrice(storage, old->Comm, old->TradePlace, old->MoneyType, CommPriceVarToId(keyValues.value(0)));
}

void TCommPriceSourceRegistry::Register(const ICommPriceSourcePtr &source)
{
    // The dated search and the save handler share one source object, so both read a line by the
    // same rules.
    m_sources.push_back(source);
    GetStoredRecordOperationHandlers()->Register(source->GetItemClass()->Class(),
                                                 std::make_shared<TCommPriceSourceHandler>(source));
}

TCommPriceSourceRegistry &GetCommPriceSourceRegistry()
{
    // Created on the first call, so sources can register from static initialisers in whatever
    // order those run.
    static TCommPriceSourceRegistry registry;
    return registry;
}

namespace {
const TCoatedClassRegistrar<TCommPrice> UVLCommPriceRegistered;
} // namespace

/*
 * Gives display texts of stored objects by id, with one shared text cache per repository name. A
 * request first looks for a live cache under the upper-cased name, else builds one around a filler
 * chosen from the registry item. The map holds weak pointers, so callers keep a cache alive, and
 * each cache points back to the map to take its entry out at the end. Fillers keep a plain pointer
 * to the registry item, which has to outlive them.
 */
#include "UKObjectDisplayCache.h"

#include "UKCoatedObject.h"
#include "UKException.h"
#include "UKQueryWorks.h"
#include "UKSysUtils.h"

TObjectDisplayById::TObjectDisplayById(TObjectDisplayCache *cache, IStringSparseArrayFillerPtr filler,
                                       const QString &repositoryName)
    : m_repositoryName(repositoryName)
    , m_cache(cache)
    , m_texts(std::make_shared<TSelfFilledStringSparseArray>(std::move(filler)))
{
}

TObjectDisplayById::~TObjectDisplayById()
{
    if (!m_cache)
        return;
    const QString key = m_repositoryName.toUpper();
    const auto it = m_cache->m_live.constFind(key);
    // The entry of this object has expired by now; an unexpired one belongs to a newer cache of
    // the same name and has to stay.
    if (it != m_cache->m_live.constEnd() && it.value().expired())
        m_cache->m_live.remove(key);
}

TObjectDisplayCache::~TObjectDisplayCache()
{
    // Callers may hold caches longer than the map lives; without this their destructors would
    // reach into a destroyed m_live.
    for (const auto &weak : std::as_const(m_live))
        if (const auto live = weak.lock())
            live->m_cache = nullptr;
}

IObjectDisplayByIdPtr TObjectDisplayCache::GetDisplayById(const QString &repositoryName)
{
    const QString key = repositoryName.toUpper();
    if (auto live = m_live.value(key).lock())
        return live;
    IStringSparseArrayFillerPtr filler;
    const TRegistryItem *item = GetRegistry().FindItem(repositoryName);
    // The filler is chosen once, so a lookup given to the item later is not used while this cache
    // lives.
    if (!item)
        filler = std::make_shared<TDirectDisplayFiller>();
    else if (item->RepositoryLookup() && item->RepositoryLookup()->LookupCollection())
        filler = std::make_shared<TLookupDisplayFiller>(item);
    else
        filler = std::make_shared<TQueryDisplayFiller>(item);
    auto result = std::make_shared<TObjectDisplayById>(this, filler, repositoryName);
    m_live.insert(key, result);
    return result;
}

TObjectDisplayCache &GetObjectDisplayCache()
{
    static TObjectDisplayCache cache;
    return cache;
}

QString MissingObjectText(const TRegistryItem &item, qint64 id)
{
    return Format(u"%s #%d", {item.ObjectName, id});
}

QString TDirectDisplayFiller::GetString(qint64 id)
{
    return QLatin1Char('#') + QString::number(id);
}

TLookupDisplayFiller::TLookupDisplayFiller(const TRegistryItem *item)
    : m_item(item)
    , m_display(item)
{
}

QString TLookupDisplayFiller::GetString(qint64 id)
{
    const IRepositoryLookupPtr &lookup = m_item->RepositoryLookup();
    TCoatedCollection *rows = lookup ? lookup->LookupCollection() : nullptr;
    // The lookup is read from the item on each call and may have been taken away since this filler
    // was chosen.
    if (!rows)
        RaiseKernelError(QStringLiteral("The lookup of \"%1\" has no collection").arg(m_item->RepositoryName()));
    const int index = rows->Locate(QStringLiteral("Id"), QString::number(id), true, false);
    if (index < 0)
        return MissingObjectText(*m_item, id);
    TCoatedObjectDisplayAdapter adapter(rows->GetItem(index));
    return m_display.Format(adapter);
}

TQueryDisplayFiller::TQueryDisplayFiller(const TRegistryItem *item)
    : m_item(item)
    , m_display(item)
{
    const QStringList fields = m_display.GetFieldNames();
    if (fields.isEmpty())
        return;
    // A path such as Account->Name comes back under its column's own name,
    // so every field gets a column name of its own to be found by.
    m_columns = std::make_shared<TStringMap>(1);
    QStringList select;
    for (const QString &field : fields) {
        if (m_columns->Exists(field))
            continue;
        // The count numbers the columns: Name and Account->Name are selected as "Name AS
        // F0,Account->Name AS F1".
        const QString column = QStringLiteral("F") + QString::number(m_columns->Count());
        m_columns->Put(field, column);
        select << field + QStringLiteral(" AS ") + column;
    }
    auto text = std::make_shared<TSelectQueryText>(item->RepositoryName());
    text->SetFields(select.join(QLatin1Char(',')));
    text->SetWhere(QStringLiteral("Id = :Id"));
    m_query = GetStorage()->CreateQuery(text);
}

QString TQueryDisplayFiller::GetString(qint64 id)
{
    if (!m_query)
        return MissingObjectText(*m_item, id);
    m_query->SetParamValueByName(QStringLiteral("Id"), id);
    m_query->Execute();
    if (!m_query->Next())
        return MissingObjectText(*m_item, id);
    // The remap turns a path into its F column for reading the row, while the template still finds
    // the registry attribute by the path itself.
    TObjectDisplayAdapterRemap adapter(std::make_shared<TReadDBObjectDisplayAdapter>(m_query->GetCurrentRow()),
                                       m_columns);
    return m_display.Format(adapter);
}

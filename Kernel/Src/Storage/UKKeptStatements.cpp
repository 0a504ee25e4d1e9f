#include "UKKeptStatements.h"

#include "UKCustomIBStorage.h"

#include <QMultiHash>
#include <mutex>

namespace {
// A statement given back ends its cursor: a commit would read it to the end.
// Never freed: released at exit, the statements would outlive their storage.
class TKeptStatements
{
public:
    IQueryPtr Get(TCustomIBStorage &storage, const IStoragePtr &owner, const QString &sql)
    {
        std::shared_ptr<TSQLQuery> query;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_storage.lock() != owner) {
                m_free.clear();
                m_storage = owner;
            }
            const auto it = m_free.find(sql);
            if (it != m_free.end()) {
                query = it.value();
                m_free.erase(it);
            }
        }
        if (!query) {
            IQueryPtr created = storage.CreateQuery(sql);
            query = std::dynamic_pointer_cast<TSQLQuery>(created);
            if (!query)
                return created;
        }
        return IQueryPtr(query.get(), [this, query, sql](IQuery *) mutable { GiveBack(sql, std::move(query)); });
    }

private:
    static constexpr int MaxPerText = 4;

    void GiveBack(const QString &sql, std::shared_ptr<TSQLQuery> query)
    {
        query->Close();
        const std::lock_guard<std::mutex> lock(m_mutex);
        const IStoragePtr owner = m_storage.lock();
        if (owner && query->GetStorage() == owner && m_free.count(sql) < MaxPerText)
            m_free.insert(sql, std::move(query));
    }

    std::mutex m_mutex;
    std::weak_ptr<IStorage> m_storage; // the statements' storage
    QMultiHash<QString, std::shared_ptr<TSQLQuery>> m_free;
};
} // namespace

IQueryPtr GetKeptStatement(IStorage &storage, const QString &sql)
{
    auto *ib = dynamic_cast<TCustomIBStorage *>(&storage);
    const IStoragePtr owner = ib ? ib->SelfPtr() : nullptr;
    if (!owner)
        return storage.CreateQuery(sql);
    static auto *kept = new TKeptStatements;
    return kept->Get(*ib, owner, sql);
}

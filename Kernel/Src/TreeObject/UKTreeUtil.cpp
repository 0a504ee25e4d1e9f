/*
 * Gathers the nodes of a subtree by id with a walker, and follows parent links directly in a table
 * to detect cycles without building tree objects.
 */
#include "UKTreeUtil.h"

#include "UKException.h"

#include <QSet>

TNodesWalker::TNodesWalker(IObjectSparseArrayPtr nodes, bool leavesOnly)
    : m_nodes(std::move(nodes))
    , m_leavesOnly(leavesOnly)
{
}

bool TNodesWalker::Visit(TObjTreeObject *node, bool &)
{
    // Counting the children creates their collection when it does not exist yet, so a leaves-only
    // walk may read from the storage.
    if (m_leavesOnly && node->Children()->Count() != 0)
        return false;
    m_nodes->Put(node->Id(), node);
    return true;
}

IObjectSparseArrayPtr CollectTreeNodes(TObjTreeObject *root, bool leavesOnly)
{
    auto nodes = std::make_shared<TObjectSparseArray>();
    TNodesWalker(nodes, leavesOnly).Walk(root, false);
    return nodes;
}

void CheckTreeIntegrity(const QString &tableName, const QString &parentField, const IStoragePtr &storage, TId id)
{
    const IStoragePtr st = GetStorage(storage);
    QSet<TId> visited;
    // Table and column names come from the tree classes, not from users.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE Id = :Id").arg(parentField, tableName);
    // The climb ends at parent 0 or at a missing row. With 5 under 3 and 3 under 5, the ids 5 and
    // 3 are recorded and the second 5 raises the error.
    while (id != 0) {
        if (visited.contains(id))
            throw ETreeIntegrity(tableName);
        visited.insert(id);
        IQueryPtr q = st->CreateQuery(sql);
        q->SetParamValueByName(QStringLiteral("Id"), id);
        q->Execute();
        if (!q->Next())
            break;
        id = q->GetValue(0).AsInt64();
    }
}

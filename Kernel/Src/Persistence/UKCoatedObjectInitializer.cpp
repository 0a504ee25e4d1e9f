/*
 * Implements the ordered initializer list on top of a QList. Positions given by callers go through
 * CheckIndex with the current bounds before they reach the list, while Initialize walks a snapshot
 * from first to last.
 */
#include "UKCoatedObjectInitializer.h"

ICoatedObjectInitializerPtr TCoatedObjectInitializers::GetItem(int index) const
{
    return m_items.at(CheckIndex(index, 0, Count() - 1));
}

void TCoatedObjectInitializers::SetItem(int index, const ICoatedObjectInitializerPtr &initializer)
{
    m_items[CheckIndex(index, 0, Count() - 1)] = initializer;
}

int TCoatedObjectInitializers::Add(const ICoatedObjectInitializerPtr &initializer)
{
    m_items.append(initializer);
    return Count() - 1;
}

void TCoatedObjectInitializers::Insert(int index, const ICoatedObjectInitializerPtr &initializer)
{
    // The upper bound is Count(), not Count() - 1, so that an insert may also append, including at
    // 0 in an empty list.
    m_items.insert(CheckIndex(index, 0, Count()), initializer);
}

void TCoatedObjectInitializers::Delete(int index)
{
    m_items.removeAt(CheckIndex(index, 0, Count() - 1));
}

int TCoatedObjectInitializers::Remove(const ICoatedObjectInitializerPtr &initializer)
{
    const int index = IndexOf(initializer);
    // Takes out the first match only; a duplicate entry needs another call.
    if (index >= 0)
        m_items.removeAt(index);
    return index;
}

void TCoatedObjectInitializers::Exchange(int indexA, int indexB)
{
    m_items.swapItemsAt(CheckIndex(indexA, 0, Count() - 1), CheckIndex(indexB, 0, Count() - 1));
}

void TCoatedObjectInitializers::Initialize(TCoatedObject *obj)
{
    // A copy, so that an initializer may change the list.
    const QList<ICoatedObjectInitializerPtr> items = m_items;
    for (const ICoatedObjectInitializerPtr &i : items)
        i->Initialize(obj);
}

#include "UKStoredRecordStateList.h"

#include "UKException.h"

TStoredRecordStateList::~TStoredRecordStateList()
{
    // The last state first: a later handler's state may refer to an earlier one's.
    while (!m_items.empty())
        m_items.pop_back();
}

TStoredRecordState *TStoredRecordStateList::Get(int index) const
{
    CheckIndex(index, 0, Count() - 1);
    return m_items[size_t(index)].get();
}

void TStoredRecordStateList::Add(std::unique_ptr<TStoredRecordState> state)
{
    if (m_items.size() == m_items.capacity())
        m_items.reserve(m_items.size() * 2 + 2);
    m_items.push_back(std::move(state));
}

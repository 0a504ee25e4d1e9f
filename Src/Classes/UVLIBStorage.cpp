/*
 * Takes new ids from the generator IdGen through one query, created on first use and released
 * first on destruction.
 */
#include "UVLIBStorage.h"

TIBStorage::~TIBStorage()
{
    m_newIdQuery.reset();
}

qint64 TIBStorage::NewId(const QString &)
{
    if (!m_newIdQuery)
        m_newIdQuery = CreateQuery(QStringLiteral("SELECT GEN_ID(IdGen, 1) FROM RDB$DATABASE"));
    m_newIdQuery->Execute();
    m_newIdQuery->Next();
    return m_newIdQuery->GetValue(0).AsInt64();
}

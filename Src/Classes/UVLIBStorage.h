#pragma once
// The program's storage: the Firebird storage with ids from the sequence IdGen.

#include "UKCustomIBStorage.h"

class TIBStorage : public TCustomIBStorage
{
public:
    ~TIBStorage() override;
    // One sequence serves every table.
    qint64 NewId(const QString &table) override;

private:
    IQueryPtr m_newIdQuery;
};

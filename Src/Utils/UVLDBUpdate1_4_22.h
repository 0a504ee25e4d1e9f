#pragma once
// Update step 1.4.22: executed transfer plans go with their reminder.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_22 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_22();
    QString GetDescription() override;
    void Execute() override;
};

// The foreign key of the table's column to the referenced table, when there is
// one, re-created to cascade on update and delete over an index of its own
// name.
void MakeForeignKeyCascade(const QString &table, const QString &refTable, const QString &column);

#pragma once
// Update step 1.2.3: every BLOB column of the program's tables becomes
// sub-type 0 (binary), keeping its bytes.
//
// Firebird 3 neither lets the system tables be written nor changes a BLOB's
// sub-type, so each such column gets a sub-type 0 twin, "<column>$B", in a
// transaction of its own before the step (a column added in a transaction is
// unknown to its statements); the step copies the bytes, drops the old column,
// gives the twin its name and its position. A twin left by an interrupted run
// is reused; one whose column cannot be converted is dropped again.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_2_3 : public TDBUpdateStep
{
public:
    TDBUpdate1_2_3();
    QString GetDescription() override;
    void Execute() override;
    TDBPatchList GetPatchesBefore() override;
};

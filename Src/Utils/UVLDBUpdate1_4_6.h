#pragma once
// Update step 1.4.6: the position of document lines, numbered and made NOT NULL
// by 1.4.7.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_6 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_6();
    QString GetDescription() override;
    void Execute() override;
};

// A line table and the column naming its document.
struct TDocumentLines
{
    const char *Table;
    const char *Owner;
};
// Every line table, in the order the steps visit them.
const QList<TDocumentLines> &DocumentLineTables();

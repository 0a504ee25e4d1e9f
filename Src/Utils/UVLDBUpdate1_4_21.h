#pragma once
// Update step 1.4.21: the filter class codes of stored reports by report type.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_21 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_21();
    QString GetDescription() override;
    void Execute() override;
};

#include <QList>
#include <QPair>

// Report types with the class names of their dialogs' filters.
const QList<QPair<QString, QString>> &ReportFilterClasses();

#pragma once
// The dynamics report's filter frame: the period length beside the header.

#include "UVLIncomeExpenseReportFrame.h"

class TDBEditorRadioGroup;

class TfrIncomeExpenseDynamicsReport : public TfrIncomeExpenseReport
{
    Q_OBJECT
public:
    explicit TfrIncomeExpenseDynamicsReport(QWidget *parent = nullptr);
    ~TfrIncomeExpenseDynamicsReport() override;
    TDBEditorRadioGroup *rgGroupping;
};

// A radio group on a field of the frame's filter, its values 0, 1, ... unless given.
TDBEditorRadioGroup *NewIncomeExpenseRadioGroup(TfrIncomeExpenseReport *frame, const char *name,
                                                const QString &caption, const QStringList &items,
                                                const char *field, const QStringList &values = {});

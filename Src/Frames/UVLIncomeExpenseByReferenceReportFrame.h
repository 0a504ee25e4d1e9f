#pragma once
// The filter frames of the reports per commodity, organization or account:
// the nesting level of groups, grouping by item or by group, and the order.

#include "UVLIncomeExpenseReportFrame.h"

class TDBEditorNumeric;
class TDBEditorRadioGroup;

class TfrIncomeExpenseByReferenceReport : public TfrIncomeExpenseReport
{
    Q_OBJECT
public:
    // The captions of grouping by the item itself and by its group.
    TfrIncomeExpenseByReferenceReport(QWidget *parent, const QString &fieldCaption, const QString &groupCaption);
    ~TfrIncomeExpenseByReferenceReport() override;
    QLabel *lblGroupLevel;
    TDBEditorNumeric *edGroupLevel;
    TDBEditorRadioGroup *rgGroupping;
    TDBEditorRadioGroup *rgSorting;
};

class TfrIncomeExpenseByCommReport : public TfrIncomeExpenseByReferenceReport
{
    Q_OBJECT
public:
    explicit TfrIncomeExpenseByCommReport(QWidget *parent = nullptr);
};

class TfrIncomeExpenseByOrganizationReport : public TfrIncomeExpenseByReferenceReport
{
    Q_OBJECT
public:
    explicit TfrIncomeExpenseByOrganizationReport(QWidget *parent = nullptr);
};

class TfrIncomeExpenseByAccountReport : public TfrIncomeExpenseByReferenceReport
{
    Q_OBJECT
public:
    explicit TfrIncomeExpenseByAccountReport(QWidget *parent = nullptr);
};

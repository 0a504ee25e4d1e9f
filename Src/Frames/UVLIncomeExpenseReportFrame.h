#pragma once
// The filter frame every dialog of the income and expense report family
// shows: the target money type and the period above, and on two pages the
// commodity groups with the other restrictions, and the kinds of movements
// that count. The concrete reports' frames add editors to the header.

#include <QFrame>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QSplitter;
class QTabWidget;
class TCoatedObjDataSet;
class TDataSource;
class TDBEditorCheckBox;
class TDBEditorLookup;
class TfrDateRangeFilter;
class TfrItemSelectTree;
class TIncomeExpenseReportFilter;
class TObjectSelectList;

class TfrIncomeExpenseReport : public QFrame
{
    Q_OBJECT
public:
    explicit TfrIncomeExpenseReport(QWidget *parent = nullptr);
    ~TfrIncomeExpenseReport() override;

    QWidget *pnlHeader;
    QLabel *lblMoneyType;
    TDBEditorLookup *edMoneyType;
    QGroupBox *gbPeriod;
    TfrDateRangeFilter *frDateRange;
    QTabWidget *pcFilter;
    QWidget *tsFilter;
    QSplitter *splFilter;
    TfrItemSelectTree *frCommGroups;
    TObjectSelectList *oslFilters;
    QWidget *tsData;
    TDBEditorCheckBox *cbIncludeTransferFee;
    TDBEditorCheckBox *cbIncludeExchangeFee;
    TDBEditorCheckBox *cbIncludeIncome;
    TDBEditorCheckBox *cbIncludeExpenses;
    TDBEditorCheckBox *cbIncludeTransfers;
    TDBEditorCheckBox *cbIncludeExchanges;
    TDBEditorCheckBox *cbIncludeCreditPrincipal;
    TDBEditorCheckBox *cbIncludeCreditInterest;
    TCoatedObjDataSet *codFilter;
    TDataSource *dsFilter;

    // Binds the frame to the filter (not owned) once, after the dialog is made.
    void SetFilter(TIncomeExpenseReportFilter *filter);
    TIncomeExpenseReportFilter *Filter() const { return m_filter; }
    // The filter's groups (and 0 for the unclassified commodities) into the tree.
    void LoadTreeSelection();
    // The tree's selection into the filter's groups and ShowUnclassifiedComms.
    void UpdateFilterFromTree();

protected:
    // Where the concrete frames add their editors, right of the money type.
    QGridLayout *HeaderLayout() const { return m_headerLayout; }

private:
    TIncomeExpenseReportFilter *m_filter = nullptr;
    QGridLayout *m_headerLayout;
};

#pragma once
// One side of a budget to show and edit: a tool bar, the budget grid over the
// side's lines, the "hide zero lines" switch and the fact of the commodities
// no line covers. It makes the side's calculators, opens the windows that add
// and edit lines, asks about commodities already placed elsewhere, and
// refreshes everything after each change.

#include "UKCoatedObject.h"
#include "UKNotifier.h"
#include "UVLBudgetGrid.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class TBudgetCalcData;
class TDBEdit;
class TDBEditorLookup;
class TFormManager;
class TfrmUnique;

// What the frame asks of the node cards it opened.
class IBudgetNodeChildWindow
{
public:
    virtual ~IBudgetNodeChildWindow() = default;
    // Recomputes after the lines were refreshed.
    virtual void RefreshCard() = 0;
    // The card's own grid of lines, nil when it has none.
    virtual TBudgetGrid *CardGrid() { return nullptr; }
};

class TUnplannedComms : public TCoatedObject
{
    K_COATED(TUnplannedComms, TCoatedObject)
public:
    double Fact = 0;
    static void Published(TPublisher<TUnplannedComms> &p) { p.Field("Fact", &TUnplannedComms::Fact); }
};

// Checks placed commodities against the selection before the line takes it.
class TBudgetLineAddChildCommsWrapper : public IBudgetLineAddChildComms
{
public:
    TBudgetLineAddChildCommsWrapper(const std::shared_ptr<IBudgetLineAddChildComms> &target, TBudgetLines *lines)
        : m_target(target)
        , m_lines(lines)
    {
    }
    void AddChildComms(const TIdArray &commGroupIds, const TIdArray &commIds) override;

private:
    std::shared_ptr<IBudgetLineAddChildComms> m_target;
    TBudgetLines *m_lines;
};

class TfrBudgetLines : public QWidget
{
    Q_OBJECT
public:
    explicit TfrBudgetLines(QWidget *parent = nullptr);
    ~TfrBudgetLines() override;

    QToolBar *tbLines;
    QAction *aAddChildNode, *aAddChildComm, *aEdit, *aDelete, *aCustomize, *aExcelExport, *aConsolidatedReport;
    QToolButton *tlbReport;
    QMenu *pmReport;
    QCheckBox *edHideZeroLines;
    TBudgetGrid *Grid;
    TCoatedColDataSet *dsLinesData;
    TDataSource *dsLines;
    QFrame *pnlUnplannedComms;
    QLabel *lblUnplannedCommsFact;
    QWidget *edUnplannedCommsFact;
    QWidget *edUnplannedCommsMoneyType;
    QToolButton *btnReport;
    QMenu *pmReportUnplanned;

    // The owner form of the windows the frame opens (the card); they close with it.
    TfrmUnique *OwnerForm = nullptr;
    // Where they open: nil is the owner form's manager, else the program's.
    TFormManager *Manager = nullptr;

    void Load(TBudget *budget, bool isIncome, TBudgetCalcData *todayData, TBudgetCalcData *calendarData,
              TBudgetCalcData *factData);
    void Refresh();
    void Recalculate();
    TBudgetLines *Lines() const { return m_lines.get(); }
    qint64 RefreshCounter() const { return m_refreshCounter; }
    TUnplannedComms *UnplannedComms() const { return m_unplanned.get(); }
    // The shown lines as the consolidated report takes them.
    TBudgetReportLines ReportLines() const;
    // The open windows the frame keeps (node cards, items dialogs).
    QList<TfrmUnique *> OpenChildWindows() const;

    void AddChildNode();
    void AddChildComm();
    void EditLine();
    void DeleteLine();

private:
    TFormManager &Forms() const;
    void UpdateActions();
    void ApplyProgressColors();
    void SettingsChanged(const TNotification &);
    void ReferencesChanged(const TNotification &);
    void Subscribe(bool on);
    // The save handler and the line checker of a child window the frame opened.
    void Adopt(TfrmUnique *window, const IBudgetLineSourcePtr &line, bool nodeCard);

    std::unique_ptr<TBudgetLines> m_lines;
    std::unique_ptr<TUnplannedComms> m_unplanned;
    std::unique_ptr<TCoatedObjDataSet> m_unplannedData;
    std::unique_ptr<TDataSource> m_unplannedSource;
    std::unique_ptr<TCoatedObjDataSet> m_budgetData;
    std::unique_ptr<TDataSource> m_budgetSource;
    qint64 m_refreshCounter = 0;
    bool m_subscribed = false;
    struct TChild
    {
        QPointer<TfrmUnique> Window;
        QString Key;
        bool NodeCard = false;
    };
    QList<TChild> m_children;
};

#pragma once
// The budget module of the info window: for chosen income and expense lines
// of one budget, the fact against the plan of the budget's current period as
// progress bars, with a dotted mark at the share of the period passed.

#include "UKStoredObject.h"
#include "UVLInfoModuleTypeGUI.h"
#include "UVLInfoTileTexts.h"
#include "UVLInfoWindowModuleFrame.h"
#include "UVLInfoWindowSettings.h"
#include "UVLType.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <memory>

class QLabel;
class TBudget;
class TBudgetCalcData;
class TBudgetCalcDataManager;
class TBudgetCalendarDataLoader;
class TBudgetFactDataLoader;
class TInfoBudgetGrid;
struct TNotification;

// A chosen line, by its target key as settings keep it (StoredBudgetLineKey).
class TInfoBudgetElement : public TCoatedObject
{
    K_COATED(TInfoBudgetElement, TCoatedObject)
public:
    static void InitAttrInfo(TAttrInfo *info) { info->NeverNull = true; }
    QString PersistentId;
    static void Published(TPublisher<TInfoBudgetElement> &p)
    {
        p.Field("PersistentId", &TInfoBudgetElement::PersistentId);
    }
};

class TInfoBudgetElements : public TCoatedCollection
{
    K_COATED_COLLECTION(TInfoBudgetElements, TCoatedCollection, TInfoBudgetElement)
public:
    TInfoBudgetElement *Item(int index) const { return static_cast<TInfoBudgetElement *>(GetItem(index)); }
    // The lines' target keys, in order (exact comparison).
    QStringList PersistentIdList() const;
    QSet<QString> PersistentIds() const;
    // Replaces the elements by the target keys, in their order.
    void SetPersistentIds(const QStringList &ids);
};

class TInfoBudgetModule : public TInfoWindowModule
{
    K_COATED(TInfoBudgetModule, TInfoWindowModule)
public:
    TId Budget = 0;
    std::unique_ptr<TInfoBudgetElements> IncomeItems = std::make_unique<TInfoBudgetElements>(this);
    std::unique_ptr<TInfoBudgetElements> ExpenseItems = std::make_unique<TInfoBudgetElements>(this);

    static void Published(TPublisher<TInfoBudgetModule> &p)
    {
        p.Field<pt::TId>("Budget", &TInfoBudgetModule::Budget);
        p.Field("IncomeItems", &TInfoBudgetModule::IncomeItems);
        p.Field("ExpenseItems", &TInfoBudgetModule::ExpenseItems);
    }
    QString TypeName() const override { return QStringLiteral("Budget"); }
    TInfoBudgetElements *Items(bool isIncome) const { return isIncome ? IncomeItems.get() : ExpenseItems.get(); }
};

struct TInfoBudgetLine
{
    QString Name;
    double Fact = 0;
    double Plan = 0;
};
using TInfoBudgetLines = QList<TInfoBudgetLine>;

// One owner-drawn column: the income rows, then the expense rows.
class TInfoBudgetGrid : public QAbstractScrollArea, public IInfoTileTextsOwner
{
    Q_OBJECT
public:
    explicit TInfoBudgetGrid(QWidget *parent = nullptr);

    // The figures are shown with the sign of the budget's money type.
    void SetLines(const TInfoBudgetLines &income, const TInfoBudgetLines &expense, double passedShare,
                  const QString &moneySign = QString());
    const TInfoBudgetLines &IncomeLines() const { return m_income; }
    const TInfoBudgetLines &ExpenseLines() const { return m_expense; }
    double PassedShare() const { return m_passed; }
    int RowCount() const { return int(m_income.size() + m_expense.size()); }
    int RowHeight() const;
    // The rectangle of the row's bar in the viewport.
    QRect BarRect(int row) const;
    const TInfoTileTexts &ShownTexts() const override { return m_texts; }
    QWidget *TextsSurface() const override { return viewport(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void DrawRow(QPainter &painter, int row, const QRect &cell);
    void UpdateScrollRange();
    // The cell narrowed for the text and the bar.
    QRect ContentRect(const QRect &cell) const;

    TInfoBudgetLines m_income, m_expense;
    double m_passed = 0;
    QString m_sign;
    TInfoTileTexts m_texts;
};

class TfrInfoBudget : public TfrInfoWindowModule
{
    Q_OBJECT
public:
    explicit TfrInfoBudget(QWidget *owner = nullptr);
    ~TfrInfoBudget() override;

    QWidget *pnlDownloadRates;
    QWidget *pnlDownloadRatesAlign;
    QLabel *lblDownloadRates;
    QLabel *imgDownloadRates;

    TInfoBudgetGrid *Grid() const { return m_grid; }
    TBudget *LoadedBudget() const { return m_budget.get(); }
    void lblDownloadRatesClick();
    void FillLines();

protected:
    void ModuleChanged() override;

private:
    void LoadBudget();
    TInfoBudgetLines BuildLines(bool isIncome, QSet<QString> chosen);
    void BudgetChanged(const TNotification &notification);
    void SettingsChanged(const TNotification &notification);

    TId m_budgetId = 0;
    QSet<QString> m_income, m_expense;
    std::unique_ptr<TBudget> m_budget;
    std::unique_ptr<TBudgetCalendarDataLoader> m_calendarLoader;
    std::unique_ptr<TBudgetFactDataLoader> m_factLoader;
    TBudgetCalcData *m_calendarData = nullptr;
    TBudgetCalcData *m_todayData = nullptr;
    TBudgetCalcData *m_factData = nullptr;
    std::unique_ptr<TBudgetCalcDataManager> m_manager;
    TInfoBudgetGrid *m_grid;
    QStringList m_settingsIds, m_budgetIds;
};

class TInfoBudgetModuleGUI : public IInfoModuleTypeGUI
{
public:
    TInfoWindowModuleFrameClass GetFrameClass() override;
    TInfoWindowModuleSettingsFrameClass GetSettingsFrameClass() override;
    QString GetCaption() override;
    QString GetDescription() override;
};

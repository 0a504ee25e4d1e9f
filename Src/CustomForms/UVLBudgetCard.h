#pragma once
// The budget card: the budget's name, type and period settings, the shown
// period with navigation and fixing, its filters, both sides as lines frames,
// and a summary with totals, warnings, daily spending advice and the account
// balances at the period's edges, forecast for periods still to come.

#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKCard.h"
#include "UKFormSettings.h"
#include "UKNotifier.h"
#include "UVLBudget.h"
#include "UVLBudgetCalculator.h"
#include "UVLBudgetConvertDlg.h"

#include <QHash>
#include <QSet>
#include <functional>

class QCheckBox;
class QPushButton;
class TBudgetLine;
class QFrame;
class QLabel;
class QTabWidget;
class QToolButton;
class TDBEditorFixedStates;
class TDBDateEdit;
class TDBGrid;
class TfrBudgetLines;
class TObjectSelectList;

// The budget's anchor date split into the parts the period type asks for.
class TPeriodDetail : public TCoatedObject
{
    K_COATED(TPeriodDetail, TCoatedObject)
public:
    qint32 MonthDay = 0;
    qint32 WeekDay = 0;
    qint32 YearMonth = 0;
    qint32 YearMonthDay = 0;
    static void Published(TPublisher<TPeriodDetail> &p)
    {
        p.Field("MonthDay", &TPeriodDetail::MonthDay);
        p.Field("WeekDay", &TPeriodDetail::WeekDay);
        p.Field("YearMonth", &TPeriodDetail::YearMonth);
        p.Field("YearMonthDay", &TPeriodDetail::YearMonthDay);
    }
    TPeriodDetail();
    ~TPeriodDetail() override;
    // Listens to the budget (nil: none) and reads its anchor date.
    void SetBudget(TBudget *budget);
    void ReadFromBudget();
    // EFieldRequired for the first part the period type needs that is empty.
    void CheckRequired();
    void AttrEdited(int index) override;

private:
    class TPeriodDetailConsumer;
    TBudget *m_budget = nullptr;
    std::unique_ptr<TPeriodDetailConsumer> m_consumer;
};

class TExpandedBudgetLine : public TCoatedObject
{
    K_COATED(TExpandedBudgetLine, TCoatedObject)
public:
    QString PersistentId;
    static void Published(TPublisher<TExpandedBudgetLine> &p)
    {
        p.Field("PersistentId", &TExpandedBudgetLine::PersistentId);
    }
};

class TExpandedBudgetLines : public TCoatedCollection
{
    K_COATED_COLLECTION(TExpandedBudgetLines, TCoatedCollection, TExpandedBudgetLine)
public:
    QStringList Ids() const;
    void SetIds(const QStringList &ids);
};

class TfrmBudgetCard;

class TBudgetCardSettings : public TUniqueFormSizePosSettings
{
    K_COATED(TBudgetCardSettings, TUniqueFormSizePosSettings)
public:
    QString ActivePage;
    std::unique_ptr<TExpandedBudgetLines> IncomeExpandedLines = std::make_unique<TExpandedBudgetLines>(this);
    std::unique_ptr<TExpandedBudgetLines> ExpenseExpandedLines = std::make_unique<TExpandedBudgetLines>(this);
    std::unique_ptr<TDBGridSettings> IncomeGrid = std::make_unique<TDBGridSettings>();
    std::unique_ptr<TDBGridSettings> ExpenseGrid = std::make_unique<TDBGridSettings>();
    bool IncomeHideZeroLines = false;
    bool ExpenseHideZeroLines = false;
    std::unique_ptr<TDBGridSettings> SummaryGrid = std::make_unique<TDBGridSettings>();
    static void Published(TPublisher<TBudgetCardSettings> &p)
    {
        p.Field("ActivePage", &TBudgetCardSettings::ActivePage);
        p.Field("IncomeExpandedLines", &TBudgetCardSettings::IncomeExpandedLines);
        p.Field("ExpenseExpandedLines", &TBudgetCardSettings::ExpenseExpandedLines);
        p.Field("IncomeGrid", &TBudgetCardSettings::IncomeGrid);
        p.Field("ExpenseGrid", &TBudgetCardSettings::ExpenseGrid);
        p.Field("IncomeHideZeroLines", &TBudgetCardSettings::IncomeHideZeroLines);
        p.Field("ExpenseHideZeroLines", &TBudgetCardSettings::ExpenseHideZeroLines);
        p.Field("SummaryGrid", &TBudgetCardSettings::SummaryGrid);
    }
    void ApplyToForm() override;
    void ReadFromForm() override;
    void GetSettingsKey(QString &key) const override;
    // The parts that need the loaded budget: tab, lines, grids.
    void ApplyToCard(TfrmBudgetCard *card) const;
};

enum TBudgetMeasureType : qint32 { bmtIncome = 0, bmtExpense, bmtSavings };

// One row of the summary; its values are read from the card at each read.
class TBudgetSummaryItem : public TCoatedObject
{
    K_COATED(TBudgetSummaryItem, TCoatedObject)
public:
    qint32 GetMeasureType() const { return qint32(Index()); }
    double GetConstraintSum() const { return Value(QStringLiteral("ConstraintSum")).AsDouble(); }
    double GetFactVal() const { return Value(QStringLiteral("FactVal")).AsDouble(); }
    double GetDiffVal() const { return Value(QStringLiteral("DiffVal")).AsDouble(); }
    double GetProgress() const { return Value(QStringLiteral("Progress")).AsDouble(); }
    double GetProgressToday() const { return Value(QStringLiteral("ProgressToday")).AsDouble(); }
    static void Published(TPublisher<TBudgetSummaryItem> &p)
    {
        p.Property("MeasureType", &TBudgetSummaryItem::GetMeasureType);
        p.Property("ConstraintSum", &TBudgetSummaryItem::GetConstraintSum);
        p.Property("FactVal", &TBudgetSummaryItem::GetFactVal);
        p.Property("DiffVal", &TBudgetSummaryItem::GetDiffVal);
        p.Property("Progress", &TBudgetSummaryItem::GetProgress);
        p.Property("ProgressToday", &TBudgetSummaryItem::GetProgressToday);
    }
    bool IsCalcAttrNull(const QString &name) const override;
    // The value of the attribute, Null included.
    TVariant Value(const QString &name) const;
};

class TBudgetSummary : public TCoatedCollection
{
    K_COATED_COLLECTION(TBudgetSummary, TCoatedCollection, TBudgetSummaryItem)
public:
    // The root line of the side (nil: none) whose values the incomes and expenses show.
    std::function<const TBudgetLine *(bool isIncome)> RootLine;
    TBudgetSummaryItem *Item(int index) const { return static_cast<TBudgetSummaryItem *>(GetItem(index)); }
};

// A calendar data object that takes the items before the forecast's first day only.
class TBudgetCalendarForecastBeginData : public TBudgetCalcData
{
    K_CLASS(TBudgetCalendarForecastBeginData, TBudgetCalcData)
public:
    static TBudgetCalendarForecastBeginData *Create(TBudgetCalcDataLoader *loader)
    {
        return Attach(loader, new TBudgetCalendarForecastBeginData());
    }
    TDateTime ForecastBegin;

protected:
    bool Accepts(bool isIncome, TDateTime date, TId commId) override;
};

// Balances of sets of accounts by date, each asked of the storage once. Reading
// a balance brings the accounts' checkpoints up first, which saves the accounts:
// those notices are the cache's own and only queue a renotification.
class TAccountBalanceCache : public TObject
{
    K_CLASS(TAccountBalanceCache, TObject)
public:
    TAccountBalanceCache();
    ~TAccountBalanceCache() override;
    TAccountBalanceCache(const TAccountBalanceCache &) = delete;
    TAccountBalanceCache &operator=(const TAccountBalanceCache &) = delete;

    // The balance of the accounts (empty: all) just before Date in the money type. Known is
    // False where it cannot be told: no money type, or a rate missing for one of the accounts.
    // A read that fails is told once for the accounts and money type, and not tried again
    // until an account or a rate changes.
    double GetBalance(const QString &accounts, TId moneyType, TDateTime date, TDateTime bringUpDate,
                      bool *known = nullptr);
    void Clear();
    // Told when balances may have changed (an account or a rate changed outside the cache's reads).
    std::function<void()> OnChanged;
    int QueryCount() const { return m_queries; }

private:
    void AccountChanged(const TNotification &);

    QHash<QString, double> m_values;
    QSet<QString> m_failed;
    // The accounts and money type whose failed read was told.
    QString m_told;
    QString m_broughtUpIds;
    TVariant m_broughtUpDate;
    bool m_reading = false;
    bool m_renotifyQueued = false;
    int m_queries = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class TBudgetBalance : public TCoatedObject
{
    K_COATED(TBudgetBalance, TCoatedObject)
public:
    TBudgetBalance();
    ~TBudgetBalance() override;
    double GetBeginBalance() const;
    double GetPlanBalance() const;
    double GetEndBalance() const;
    static void Published(TPublisher<TBudgetBalance> &p)
    {
        p.Property("BeginBalance", &TBudgetBalance::GetBeginBalance);
        p.Property("PlanBalance", &TBudgetBalance::GetPlanBalance);
        p.Property("EndBalance", &TBudgetBalance::GetEndBalance);
    }
    // The shown card (nil: none).
    void SetCard(TfrmBudgetCard *card) { m_card = card; }
    void NotifyAll() { NotifyAttrsChanged(QString()); }
    // Without the budget's money type, or where a rate is missing, a balance is unknown: no figure.
    bool IsCalcAttrNull(const QString &name) const override;
    TAccountBalanceCache *Cache() const { return m_cache.get(); }

private:
    // The forecast of the balance at the shown period's start (Plan: at its end); False when none applies.
    bool Forecast(bool plan, double &result) const;
    bool ShownPeriod(TDateTime &begin, TDateTime &end) const;
    double BalanceAt(TDateTime date, TDateTime bringUpDate) const;

    TfrmBudgetCard *m_card = nullptr;
    std::unique_ptr<TAccountBalanceCache> m_cache;
    std::unique_ptr<TBudgetCalendarDataLoader> m_loader;
    TBudgetCalcData *m_calendarData = nullptr;
    TBudgetCalendarForecastBeginData *m_beginData = nullptr;
    std::unique_ptr<TBudgetCalcDataManager> m_manager;
    IBudgetConstraintCalculatorPtr m_calculators[2]; // [0] expense, [1] income
    mutable qint64 m_stamps[2] = {-1, -1};
    // A balance read since the last check could not be told.
    mutable bool m_unknown = false;
};

class TfrmBudgetCard : public TfrmCard, public IBudgetConvertOwner
{
    Q_OBJECT
public:
    explicit TfrmBudgetCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmBudgetCard() override;

    // Header
    QLabel *lblName;
    TDBEditor *edName;
    QLabel *lblPeriodType;
    TDBEditorFixedStates *edPeriodType;
    TDBEditorLookup *edMoneyTypeView;
    QLabel *lblPeriodDetail;
    QFrame *pnlWeek, *pnlMonth, *pnlYear, *pnlCustom;
    TDBEditorFixedStates *edPeriodWeekDay;
    TDBEditorNumeric *edPeriodMonthDay;
    TDBEditorFixedStates *edPeriodYearMonth;
    TDBEditorNumeric *edPeriodYearMonthDay;
    TDBDateEdit *edAnchorDate;
    TDBEditorNumeric *edPeriodicityDays;
    QLabel *lblPeriod;
    QToolButton *sbPrior, *sbNext, *sbFixed, *sbSetBudgetDate;
    QLabel *edPeriod;
    // Pages
    QTabWidget *pcBudget;
    QWidget *tsSettings, *tsIncome, *tsExpenses, *tsSummary;
    TDBEditorLookup *edMoneyType;
    TObjectSelectList *oslFilters;
    QList<TDBEditorCheckBox *> IncludeBoxes;
    TfrBudgetLines *frIncome;
    TfrBudgetLines *frExpenses;
    QLabel *lblElapsed;
    TDBGrid *ugSummary;
    QLabel *lblBeginBalance, *lblPlanBalance, *lblEndBalance;
    TDBEditorNumeric *edBeginBalance, *edPlanBalance, *edEndBalance;
    QFrame *pnlWarnings;
    QLabel *imgWarning, *lblFactOverPlan, *lblPlanOverIncome;
    QLabel *lblDaily, *lblDailyPlan, *lblDailyFact, *lblDailyAdvice;
    QPushButton *btnConvert;
    TCoatedObjDataSet *codPeriodDetail;
    TDataSource *dsPeriodDetail;
    TCoatedColDataSet *ccdSummary;
    TDataSource *dsSummary;
    TCoatedObjDataSet *codBalance;
    TDataSource *dsBalance;

    const TStoredRecordClass *ObjectClass() const override { return TBudget::StoredClass(); }
    TBudget *GetBudget() const { return static_cast<TBudget *>(Object()); }
    TDateTime BudgetDate() const { return m_budgetDate; }
    void SetBudgetDate(TDateTime date);
    // Whether the budget has its money type, which every sum it shows is converted into.
    bool HasMoneyType() const;
    // The current period of BudgetDate; False without one.
    bool ShownPeriod(TDateTime &begin, TDateTime &end) const;
    void ShowPeriod();
    void Navigate(int delta);
    void SetFixed(bool fixed);
    void SelectBudgetDate();
    void RefreshLines();
    void UpdateSummary();
    void Convert();
    TPeriodDetail *PeriodDetail() const { return m_detail.get(); }
    TBudgetSummary *Summary() const { return m_summary.get(); }
    TBudgetBalance *Balance() const { return m_balance.get(); }
    TExpandedBudgetLines *ExpandedLines(bool isIncome) const { return isIncome ? m_incomeExpanded.get() : m_expenseExpanded.get(); }
    TfrBudgetLines *LinesFrame(bool isIncome) const { return isIncome ? frIncome : frExpenses; }
    // Expands the lines whose target keys the side's list holds; collects them back.
    void ApplyExpandedLines(bool isIncome);
    void CollectExpandedLines(bool isIncome);
    // Stored settings come before the budget is loaded: what needs it waits for the load.
    void ApplySettings(const TBudgetCardSettings &settings);

    // IBudgetConvertOwner
    TBudget *GetConvertedBudget() override { return GetBudget(); }
    TDataSource *GetBudgetDataSource() override { return dsCardData; }
    void BudgetConverted() override { RefreshLines(); }

protected:
    void InitForm() override;
    void AfterConstruction() override;
    void BeforeSave() override;
    void AfterCopyFrom(TStoredObject *source) override;
    void InitNewObject() override;

private:
    void BudgetEdited();
    void PageChanged();
    void UpdateWarnings();
    void UpdateDailySpending();
    void UpdatePeriodPanels();
    void SettingsChanged(const TNotification &);
    bool SummaryShown() const;

    std::unique_ptr<TPeriodDetail> m_detail;
    std::unique_ptr<TExpandedBudgetLines> m_incomeExpanded, m_expenseExpanded;
    std::unique_ptr<TBudgetFactDataLoader> m_factLoader;
    std::unique_ptr<TBudgetCalendarDataLoader> m_calendarLoader;
    TBudgetCalcData *m_factData = nullptr;
    TBudgetCalcData *m_calendarData = nullptr;
    TBudgetCalcData *m_todayData = nullptr;
    std::unique_ptr<TBudgetCalcDataManager> m_manager;
    std::unique_ptr<TBudgetSummary> m_summary;
    std::unique_ptr<TBudgetBalance> m_balance;
    std::unique_ptr<class TBudgetLinesChangeHandler> m_linesHandler;
    std::unique_ptr<TEventDataLink> m_cardLink;
    std::unique_ptr<TBudgetCardSettings> m_pendingSettings;
    TDateTime m_budgetDate;
    bool m_loaded = false;
    bool m_destroying = false;
    bool m_showing = false;
};

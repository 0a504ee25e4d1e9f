/*
 * Lets the user choose a period, columns and options, then builds and shows the consolidated sheet
 * for the budget lines passed in. The controls edit one settings object: the check boxes through a
 * data set, the range through its own frame. On opening, the range is derived from the first
 * line's budget and today's date, while the check boxes take the choices stored last time.
 * Accepting posts pending edits, checks the range, stores the settings and builds the report, in
 * that order.
 */
#include "UVLBudgetConsolidatedReportDlg.h"

#include "UDBEditors.h"
#include "UKCoatedDataSet.h"
#include "UKCoatedObjectRegistry.h"
#include "UKDateRangeFilter.h"
#include "UKDelayedCursor.h"
#include "UKException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUserSettings.h"
#include "UVLBudgetConsolidatedReport.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace {
const TCoatedClassRegistrar<TBudgetConsolidatedReportSettings> UVLBudgetConsolidatedReportDlgRegistered;

// Loading and saving share this key, so changing it loses the remembered choices.
QString UVLBudgetConsolidatedReportDlgKey()
{
    return QStringLiteral("BudgetConsolidatedReportDlg");
}
} // namespace

// Fits the range to the length of the budget's period and steps back one range (offset -1) where
// the current one may hold no finished period yet.
void SetBudgetConsolidatedReportDefaults(TDateRange &range, const TBudget &budget, TDateTime today)
{
    const TDateTime d = DateOf(today);
    int y, m, day;
    DecodeDate(d, y, m, day);
    TDateRangeType type = drtYear;
    int offset = 0;
    switch (budget.PeriodType) {
    case bptDay:
        type = drtWeek;
        offset = DayOfWeek(d) == 2 ? -1 : 0; // Monday
        break;
    case bptWeek:
        type = drtMonth;
        // Goes back a month when last week began before this month did. On Wednesday 8 May 2024, d
        // - 7 is 1 May, whose week starts in April, so the offset is -1; a week later that week
        // starts on 6 May and the offset is 0.
        offset = StartOfTheMonth(d) > StartOfTheWeek(d - 7) ? -1 : 0;
        break;
    case bptMonth:
        // The type stays drtYear from its initial value, as it does for quarters and years. In
        // January no month of the year has ended.
        offset = m == 1 ? -1 : 0;
        break;
    case bptQuarter:
        offset = m <= 3 ? -1 : 0;
        break;
    case bptYear:
        offset = -1;
        break;
    default: {
        // Custom periods go by their length in days: 3 gives a week, 10 a month, 15 a year, and
        // the previous range is taken in each case.
        const int days = budget.PeriodicityDays;
        type = days > 14 ? drtYear : days >= 4 ? drtMonth : drtWeek;
        offset = -1;
        break;
    }
    }
    TDateRangeChange change(range);
    range.SetDateRangeType(type);
    range.SetOffset(offset);
}

TfrmBudgetConsolidatedReportDlg::TfrmBudgetConsolidatedReportDlg(const TBudgetReportLines &lines, QWidget *parent)
    : TfrmGenericDialog(parent)
    , m_lines(lines)
    , m_settings(std::make_unique<TBudgetConsolidatedReportSettings>())
{
    setObjectName(QStringLiteral("frmBudgetConsolidatedReportDlg"));
    setWindowTitle(KTr("Сводный отчет по бюджету"));
    codSettings = new TCoatedObjDataSet(this);
    codSettings->setObjectName(QStringLiteral("codSettings"));
    dsSettings = new TDataSource(this);
    dsSettings->setObjectName(QStringLiteral("dsSettings"));
    dsSettings->SetDataSet(codSettings);
    codSettings->SetObject(m_settings.get());
    codSettings->Open();

    // The field must match a published attribute name of the settings; the caller places the box
    // in a layout.
    auto check = [this](QWidget *parent, const char *name, const QString &text, const char *field) {
        auto *box = new TDBEditorCheckBox(parent);
        box->setObjectName(QLatin1String(name));
        box->setText(text);
        box->SetDataSource(dsSettings);
        box->SetDataField(QLatin1String(field));
        return box;
    };
    gbPeriod = new QGroupBox(KTr(" Период "), pnlClient);
    gbPeriod->setObjectName(QStringLiteral("gbPeriod"));
    auto *period = new QVBoxLayout(gbPeriod);
    frDateRange = new TfrDateRangeFilter(gbPeriod);
    frDateRange->setObjectName(QStringLiteral("frDateRange"));
    period->addWidget(frDateRange);
    ClientLayout()->addWidget(gbPeriod);
    cbIncludeFuturePeriod =
        check(pnlClient, "cbIncludeFuturePeriod", KTr("Включать незавершенные периоды"), "IncludeFuturePeriod");
    cbShowAverage = check(pnlClient, "cbShowAverage", KTr("Показывать средние"), "ShowAverage");
    ClientLayout()->addWidget(cbIncludeFuturePeriod);
    ClientLayout()->addWidget(cbShowAverage);
    gbColumns = new QGroupBox(KTr(" Столбцы "), pnlClient);
    gbColumns->setObjectName(QStringLiteral("gbColumns"));
    auto *columns = new QVBoxLayout(gbColumns);
    cbShowPlan = check(gbColumns, "cbShowPlan", KTr("План"), "ShowPlan");
    cbShowFact = check(gbColumns, "cbShowFact", KTr("Факт"), "ShowFact");
    cbShowDiff = check(gbColumns, "cbShowDiff", KTr("Разница"), "ShowDiff");
    cbShowProgress = check(gbColumns, "cbShowProgress", KTr("Выполнение"), "ShowProgress");
    for (QWidget *w : {cbShowPlan, cbShowFact, cbShowDiff, cbShowProgress})
        columns->addWidget(w);
    ClientLayout()->addWidget(gbColumns);
    ClientLayout()->addStretch();

    // The first line's budget decides for all lines; without lines or a budget the range keeps its
    // initial value.
    if (!m_lines.isEmpty())
        if (TBudget *budget = m_lines.first().Source->GetBudget())
            SetBudgetConsolidatedReportDefaults(*m_settings->DateRange, *budget, DateRangeToday());
    // The options the user chose last time; the range follows the budget at hand.
    TBudgetConsolidatedReportSettings stored;
    // Copies the check box options by name and leaves out the stored range, which would overwrite
    // the one just derived.
    if (GetUserSettingsManager()->TryLoad(&stored, UVLBudgetConsolidatedReportDlgKey()))
        for (const char *name : {"IncludeFuturePeriod", "ShowAverage", "ShowDiff", "ShowFact", "ShowPlan", "ShowProgress"})
            m_settings->SetAttrValue(QLatin1String(name), stored.GetAttrValue(QLatin1String(name)));
    frDateRange->SetDateRange(m_settings->DateRange.get());
    resize(340, 300);
}

TfrmBudgetConsolidatedReportDlg::~TfrmBudgetConsolidatedReportDlg()
{
    // Members are destroyed before the base class deletes the child widgets, so the frame must let
    // go of the range while m_settings still exists.
    frDateRange->SetDateRange(nullptr);
    codSettings->Close();
}

void TfrmBudgetConsolidatedReportDlg::DoOK()
{
    // An edit still pending in the data set has to reach m_settings before it is read below.
    if (codSettings->State() != TDataSetState::dsBrowse)
        codSettings->Post();
    TVariant begin, end;
    m_settings->DateRange->GetBounds(begin, end);
    // A range open at either end is refused before saving, so it is neither stored nor reported
    // on.
    if (begin.IsNullOrEmpty() || end.IsNullOrEmpty())
        throw EKernel(KTr("Необходимо указать ограниченный период"));
    GetUserSettingsManager()->Save(m_settings.get(), UVLBudgetConsolidatedReportDlgKey());
    TBudgetConsolidatedKinds kinds;
    const std::pair<bool, TBudgetConsolidatedKind> chosen[] = {{m_settings->ShowPlan, bckPlan},
                                                               {m_settings->ShowFact, bckFact},
                                                               {m_settings->ShowDiff, bckDiff},
                                                               {m_settings->ShowProgress, bckProgress}};
    for (const auto &[on, kind] : chosen)
        if (on)
            kinds << kind;
    const ICursorHolderPtr cursor = GetDelayedCursor();
    TBudgetConsolidatedReport report(m_lines, m_settings->IncludeFuturePeriod, begin.AsDateTime(), end.AsDateTime());
    report.BuildSheet(kinds, m_settings->ShowAverage)->Show();
}

void ShowBudgetConsolidatedReport(const TBudgetReportLines &lines, QWidget *parent)
{
    TfrmBudgetConsolidatedReportDlg dialog(lines, parent);
    dialog.exec();
}

#include "moc_UVLBudgetConsolidatedReportDlg.cpp"

/*
 * Builds a spreadsheet that sets plan, fact, difference and progress of budget lines side by side
 * for consecutive periods, with averages if wanted. The constructor cuts the date range into
 * budget periods and loads facts and calendar once for the whole span, with one range data object
 * per period sharing out the rows. BuildSheet then runs a fact and a constraint calculator for
 * each period over the tree of the first line, gathers the values, and writes headers, figures and
 * borders. The first line must therefore be the root of the others.
 */
#include "UVLBudgetConsolidatedReport.h"

#include "UKRegistry.h"
#include "UKRegistryItemDM.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLBudgetGridRegistry.h"

namespace {

// Indexed by TBudgetConsolidatedKind, so the order must follow that enum.
const char *const UVLBudgetConsolidatedKindAttrs[] = {"ConstraintSum", "FactVal", "DiffVal", "Progress"};

// Grey text of the system palette, in the spreadsheet's BGR order.
const qint32 UVLBudgetConsolidatedGrey = 0x808080;
const qint32 UVLBudgetConsolidatedRed = 255;

TRegistryAttr *UVLBudgetConsolidatedAttr(const QString &name)
{
    return DataModule<TdmBudgetGridRegistry>()->riBudgetGrid->FindAttr(name);
}

// An attribute that is null or not a float gives an empty format.
QString UVLBudgetConsolidatedFormat(const TRegistryAttr *attr)
{
    const auto *type = attr ? dynamic_cast<const TRegistryFloat *>(attr->AttrType()) : nullptr;
    return type ? type->GetDisplayFormat() : QString();
}

struct UVLBudgetConsolidatedValues
{
    double Plan = 0, Fact = 0;
};

double UVLBudgetConsolidatedValue(TBudgetConsolidatedKind kind, const UVLBudgetConsolidatedValues &v, bool income)
{
    switch (kind) {
    case bckPlan: return v.Plan;
    case bckFact: return v.Fact;
    // Negative means worse than planned on either side: with plan 100 and fact 80, income gives
    // -20 and expense 20.
    case bckDiff: return income ? v.Fact - v.Plan : v.Plan - v.Fact;
    // A fraction, not a percentage: fact 80 of plan 100 gives 0.8. A zero plan gives 0 instead of
    // a division by zero.
    case bckProgress: return v.Plan == 0 ? 0 : v.Fact / v.Plan;
    }
    return 0;
}

} // namespace

TBudgetConsolidatedReport::TBudgetConsolidatedReport(const TBudgetReportLines &lines, bool includeFuturePeriod,
                                                     TDateTime beginDate, TDateTime endDate, TDateTime today)
    : m_lines(lines)
{
    TBudget *budget = Budget();
    const TDateTime end = DateOf(endDate);
    TDateTime current = DateOf(beginDate);
    // Collects the period starts and one closing entry, the day after the last period. For months
    // from 1 January to 31 March with today 15 February, the starts are 1 January and 1 February,
    // so only January is reported; with future periods they run on to 1 April and give three
    // months.
    while (budget) {
        TDateTime begin, last;
        if (!budget->GetPeriod(current, begin, last)) {
            // No further period exists, so the day after the range closes the list and ends the
            // loop.
            begin = end + 1;
            last = begin;
        }
        m_starts << begin;
        if (begin > end)
            break;
        if (!(DateOf(today) > last || includeFuturePeriod))
            break;
        // The day after the period rather than a shifted date: months clamp the day, periods do not.
        current = last + 1;
    }
    if (PeriodCount() < 1)
        return;
    m_factLoader = std::make_unique<TBudgetFactDataLoader>();
    m_calendarLoader = std::make_unique<TBudgetCalendarDataLoader>();
    for (int i = 0; i < PeriodCount(); ++i) {
        // A period ends the day before the next start, which is why the closing entry is needed.
        m_facts << TBudgetCalcRangeData::Create(m_factLoader.get(), m_starts.at(i), m_starts.at(i + 1) - 1);
        m_calendar << TBudgetCalcRangeData::Create(m_calendarLoader.get(), m_starts.at(i), m_starts.at(i + 1) - 1);
    }
    bool changed = false;
    for (TBudgetCalcDataLoader *loader : {static_cast<TBudgetCalcDataLoader *>(m_factLoader.get()),
                                          static_cast<TBudgetCalcDataLoader *>(m_calendarLoader.get())}) {
        // One update covers the span of all periods, so each source is read once however many
        // columns there are.
        loader->Update(budget, true, m_starts.first(), m_starts.last() - 1, changed);
        // A missing rate stops the report: a sheet of zeros would pass for figures.
        loader->LoadOrRaise();
    }
}

TBudgetConsolidatedReport::~TBudgetConsolidatedReport() = default;

TBudget *TBudgetConsolidatedReport::Budget() const
{
    return m_lines.isEmpty() ? nullptr : m_lines.first().Source->GetBudget();
}

bool TBudgetConsolidatedReport::IsIncome() const
{
    return !m_lines.isEmpty() && m_lines.first().Source->GetIsIncome();
}

QString TBudgetConsolidatedReport::PeriodText(int period) const
{
    const TDateTime start = m_starts.at(period);
    switch (Budget()->PeriodType) {
    case bptDay: return DateToStr(start);
    case bptWeek: return WeekCaption(start);
    case bptMonth: return FormatDateTime(u"mmmm yy", start);
    case bptQuarter: return QuarterCaption(start);
    case bptYear: return FormatDateTime(u"yyyy", start);
    default: return Format(QStringLiteral("%s - %s"), {DateToStr(start), DateToStr(m_starts.at(period + 1) - 1)});
    }
}

std::unique_ptr<TExcelData> TBudgetConsolidatedReport::BuildSheet(const TBudgetConsolidatedKinds &kinds,
                                                                  bool showAverage)
{
    auto sheet = std::make_unique<TExcelData>();
    // One name column, then a block of k columns per period and one for the averages: 2 kinds, 3
    // periods and averages give 1 + 4 * 2 = 9 columns.
    const int k = int(kinds.size()), n = PeriodCount(), a = showAverage ? 1 : 0;
    const int lineCount = int(m_lines.size());
    const int cols = 1 + (n + a) * k, rows = 2 + lineCount;
    sheet->SetColCount(cols);
    sheet->SetRowCount(rows);
    const bool income = IsIncome();

    // Values per period and line, then the averages.
    QList<QList<UVLBudgetConsolidatedValues>> values(n + a, QList<UVLBudgetConsolidatedValues>(lineCount));
    QList<UVLBudgetConsolidatedValues> sums(lineCount);
    for (int h = 0; h < n && lineCount > 0; ++h) {
        TBudgetFactCalculator facts(m_facts.at(h), income);
        // The today sums are not read here, so the period's calendar data serves for both
        // arguments.
        TBudgetConstraintCalculator plans(m_calendar.at(h), m_calendar.at(h), income);
        facts.SetRoot(m_lines.first().Source);
        plans.SetRoot(m_lines.first().Source);
        for (int i = 0; i < lineCount; ++i) {
            const IBudgetLineSourcePtr &line = m_lines.at(i).Source;
            UVLBudgetConsolidatedValues &v = values[h][i];
            // Here the plan includes the calendar: a constraint of 500 and planned operations of
            // 120 show as 620.
            v.Plan = RoundToDigits(plans.GetPlannedValue(line) + plans.GetCalendarSum(line), -2);
            v.Fact = facts.GetFactValue(line);
            AddFloatRounded(sums[i].Plan, -2, v.Plan);
            AddFloatRounded(sums[i].Fact, -2, v.Fact);
        }
    }
    if (a)
        for (int i = 0; i < lineCount; ++i) {
            // Progress in the average block comes from the averaged plan and fact: plans 100 and
            // 300 with facts 100 and 150 give 125 / 200 = 0.625, not the mean of 1 and 0.5.
            values[n][i].Plan = n == 0 ? 0 : sums[i].Plan / n;
            values[n][i].Fact = n == 0 ? 0 : sums[i].Fact / n;
        }

    TCellStyle name = sheet->GetDefaultStyle();
    name.FontStyle = cfsBold;
    // The caption spans both header rows.
    name.MergeRows = 1;
    name.VertAlignment = cvaCenter;
    sheet->SetValue(0, 0, UVLBudgetConsolidatedAttr(QStringLiteral("Name"))->Caption);
    sheet->SetStyle(0, 0, name);
    for (int i = 0; i < lineCount; ++i) {
        const TBudgetReportLine &line = m_lines.at(i);
        sheet->SetValue(2 + i, 0, QString(2 * line.Level, QLatin1Char(' ')) + line.Source->GetName());
        TCellStyle s = sheet->GetDefaultStyle();
        if (i == 0)
            s.FontStyle = cfsBold;
        if (!line.Included)
            s.FontColor = UVLBudgetConsolidatedGrey;
        sheet->SetStyle(2 + i, 0, s);
    }
    for (int h = 0; h < n + a; ++h) {
        const int first = h * k + 1;
        // Without kinds the blocks have no columns, so there is no cell for a period caption.
        if (k > 0) {
            TCellStyle head = sheet->GetDefaultStyle();
            head.FontStyle = cfsBold;
            head.HorAlignment = chaCenter;
            head.MergeCols = k - 1;
            sheet->SetValue(0, first, h < n ? PeriodText(h) : KTr("Средние"));
            sheet->SetStyle(0, first, head);
        }
        for (int j = 0; j < k; ++j) {
            const TRegistryAttr *attr = UVLBudgetConsolidatedAttr(QLatin1String(UVLBudgetConsolidatedKindAttrs[kinds.at(j)]));
            const QString format = UVLBudgetConsolidatedFormat(attr);
            sheet->SetValue(1, first + j, attr->Caption);
            for (int i = 0; i < lineCount; ++i) {
                const double value = UVLBudgetConsolidatedValue(kinds.at(j), values[h][i], income);
                TCellStyle s = sheet->GetDefaultStyle();
                s.NumberFormat = format;
                if (i == 0)
                    s.FontStyle = cfsBold;
                if (!m_lines.at(i).Included)
                    s.FontColor = UVLBudgetConsolidatedGrey;
                // Tested after the exclusion, so red wins over grey. The tolerance keeps tiny
                // negative remainders of the subtraction from turning red.
                if (CompareFloat(value, -0.00001, 0.00001) < 0)
                    s.FontColor = UVLBudgetConsolidatedRed;
                sheet->SetValue(2 + i, first + j, value);
                sheet->SetStyle(2 + i, first + j, s);
            }
        }
    }
    // Runs last and starts from each cell's present style, so fonts and formats set above are
    // kept.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            TCellStyle s = sheet->GetStyle(r, c);
            // Medium lines frame each block: with 3 kinds, columns 1 and 4 start a block and
            // columns 3 and 6 end one. Column 0 is a block of its own.
            const bool groupStart = c == 0 || (k > 0 && (c - 1) % k == 0);
            s.Borders[0] = groupStart ? CellBorderMedium : CellBorderThin;
            s.Borders[1] = (c == cols - 1 || (k > 0 && c % k == 0)) ? CellBorderMedium : CellBorderThin;
            s.Borders[2] = r == 0 ? CellBorderMedium : CellBorderThin;
            s.Borders[3] = r == rows - 1 ? CellBorderMedium : CellBorderThin;
            sheet->SetStyle(r, c, s);
        }
    return sheet;
}

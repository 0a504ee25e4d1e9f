/*
 * Keeps a tree of budget line sources as a flat list in which each row's subtree follows it
 * directly. Expanding a row inserts rows for its source's children, collapsing deletes them, and
 * Refresh matches existing rows to a new source by key. ExpandedKeys belongs to the collection, so
 * the user's choices outlive the rows themselves. Amounts are not cached in the rows but asked
 * from the shared calculators at each read, with separate tests deciding when a value counts as
 * Null. The parameter getters at the end turn a line or the unplanned facts into commodity ids for
 * reports.
 */
#include "UVLBudgetLine.h"

#include "UKRegistryTypes.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"

#include <QHash>
#include <cmath>

namespace {

// The calculators' sums are doubles, so a total that cancels out may miss 0 by a rounding error.
bool UVLBudgetLineZero(double v)
{
    return std::fabs(v) <= 1e-12;
}

bool UVLBudgetLineIs(const QString &name, const char *expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Lines

TBudgetLines *TBudgetLine::Lines() const
{
    return dynamic_cast<TBudgetLines *>(OwnerCollection());
}

// With HideZeroLines a child is dropped only when its plan, its calendar sum and its fact are all
// zero; one non-zero value keeps it. Without a source the list comes back empty.
void TBudgetLine::GetVisibleChildren(TBudgetLineSourceArray &children) const
{
    children.clear();
    if (!Source)
        return;
    Source->GetChildren(children);
    TBudgetLines *lines = Lines();
    if (!lines || !lines->HideZeroLines)
        return;
    // Backwards, so that removing an entry does not shift those still to be checked.
    for (int i = children.size() - 1; i >= 0; --i) {
        const IBudgetLineSourcePtr &c = children.at(i);
        if (UVLBudgetLineZero(lines->ConstraintCalculator->GetPlannedValue(c))
            && UVLBudgetLineZero(lines->ConstraintCalculator->GetCalendarSum(c))
            && UVLBudgetLineZero(lines->FactCalculator->GetFactValue(c)))
            children.removeAt(i);
    }
}

// Covers the whole subtree, not just direct children: all following rows that are deeper than this
// one. For row 2 at level 1, followed by levels 2, 3 and 1, the range is 3 to 4; with no deeper
// row after it the range is 3 to 2, which loops skip.
void TBudgetLine::GetChildRange(int &first, int &last) const
{
    first = Index() + 1;
    last = Index();
    const TBudgetLines *lines = Lines();
    if (!lines)
        return;
    const qint32 level = GetLevel();
    while (last + 1 < lines->LoadedCount() && lines->GetLine(last + 1)->GetLevel() > level)
        ++last;
}

void TBudgetLine::SetExpanded(bool value)
{
    // Besides saving work, this keeps a second expand from inserting the children twice.
    if (value == m_expanded)
        return;
    TBudgetLines *lines = Lines();
    const bool direct = IsDirectEdit();
    if (lines && Source) {
        if (value) {
            TBudgetLineSourceArray children;
            GetVisibleChildren(children);
            QList<TBudgetLine *> added;
            int at = Index() + 1;
            for (const IBudgetLineSourcePtr &c : std::as_const(children)) {
                TBudgetLine *line = lines->InsertLine(at++);
                line->ParentLine = this;
                line->Source = c;
                added << line;
            }
            // From the last child back, so that every subtree opens below its own line.
            for (int i = added.size() - 1; i >= 0; --i)
                if (lines->ExpandedKeys.contains(added.at(i)->Source->GetKey()))
                    added.at(i)->SetDerivedAttrValue(QStringLiteral("Expanded"), true);
            // Only a direct edit records the key. Derived expansion, as in the loop above or in
            // Refresh, merely replays what is already recorded.
            if (direct)
                lines->ExpandedKeys.insert(Source->GetKey());
        } else {
            // Removing a line collapses it first, so its subtree goes with it.
            while (Index() + 1 < lines->LoadedCount() && lines->GetLine(Index() + 1)->ParentLine == this)
                lines->Delete(Index() + 1);
            // The descendants' keys stay: expanding again restores them.
            if (direct)
                lines->ExpandedKeys.remove(Source->GetKey());
        }
    }
    m_expanded = value;
}

// Collapses while the row is still in the collection, since SetExpanded needs its index to find
// the children. The change is derived, so the key stays in ExpandedKeys and the row reopens if it
// comes back.
void TBudgetLine::BeforeRemove()
{
    if (m_expanded)
        SetDerivedAttrValue(QStringLiteral("Expanded"), false);
    TCoatedObject::BeforeRemove();
}

// Brings the rows below into line with the new source: children with a known key are moved and
// refreshed recursively, new ones inserted, and vanished ones deleted last. The source must not be
// null, as its key is read at once.
void TBudgetLine::Refresh(const IBudgetLineSourcePtr &source)
{
    Source = source;
    TBudgetLines *lines = Lines();
    if (!lines)
        return;
    int first, last;
    GetChildRange(first, last);
    if (lines->ExpandedKeys.contains(source->GetKey())) {
        // Only direct children are indexed; deeper rows are handled when their own parent is
        // refreshed.
        QHash<QString, TBudgetLine *> existing;
        for (int i = first; i <= last; ++i)
            if (TBudgetLine *l = lines->GetLine(i); l->ParentLine == this)
                existing.insert(l->Source->GetKey(), l);
        TBudgetLineSourceArray children;
        GetVisibleChildren(children);
        QSet<QString> kept;
        // The row where the next child belongs. Everything between first and p is already in its
        // final place.
        int p = first;
        for (const IBudgetLineSourcePtr &c : std::as_const(children)) {
            const QString key = c->GetKey();
            kept.insert(key);
            TBudgetLine *line = existing.value(key);
            if (line) {
                int from = line->Index(), subFirst, subLast;
                line->GetChildRange(subFirst, subLast);
                const int size = subLast - from + 1;
                // Moves the child together with its subtree, row by row. Moving row 5 to 2 shifts
                // rows 2 to 4 down by one but leaves row 6 where it was, so the second row of the
                // block is still found at from + 1 and goes to 3.
                if (from != p)
                    for (int k = 0; k < size; ++k)
                        lines->Move(from + k, p + k);
                line->Refresh(c);
            } else {
                line = lines->InsertLine(p);
                line->ParentLine = this;
                line->Source = c;
                if (lines->ExpandedKeys.contains(key))
                    line->SetDerivedAttrValue(QStringLiteral("Expanded"), true);
            }
            // The refresh or the expansion may have changed the size of the subtree, so its end is
            // measured again.
            int subFirst, subLast;
            line->GetChildRange(subFirst, subLast);
            p = subLast + 1;
        }
        // The range is stale after the inserts and moves. Going backwards is safe because deleting
        // a row also takes its subtree, which lies behind it, and leaves the lower indexes valid.
        GetChildRange(first, last);
        for (int i = last; i >= first; --i)
            if (TBudgetLine *l = lines->GetLine(i); l->ParentLine == this && !kept.contains(l->Source->GetKey()))
                lines->Delete(i);
    } else {
        for (int i = last; i >= first; --i)
            lines->Delete(i);
    }
    // The row's values come from its source, so they may all have changed without any attribute
    // being written.
    NotifyAttrsChanged(QString());
}

QString TBudgetLine::GetName() const
{
    return Source ? Source->GetName() : QString();
}

// Judged by the visible children, so a line whose children are all hidden as zero is not
// expandable.
bool TBudgetLine::GetIsExpandable() const
{
    TBudgetLineSourceArray children;
    GetVisibleChildren(children);
    return !children.isEmpty();
}

qint32 TBudgetLine::GetLevel() const
{
    qint32 level = 0;
    for (const TBudgetLine *p = ParentLine; p; p = p->ParentLine)
        ++level;
    return level;
}

bool TBudgetLine::GetBottomBranch() const
{
    const TBudgetLines *lines = Lines();
    if (!lines)
        return false;
    const qint32 level = GetLevel();
    for (int i = Index() + 1; i < lines->LoadedCount(); ++i)
        if (lines->GetLine(i)->GetLevel() == level)
            return true;
    return false;
}

qint32 TBudgetLine::GetConstraintType() const
{
    TBudgetConstraintType type = bctNone;
    double value = 0;
    if (Source)
        Source->GetConstraint(type, value);
    return type;
}

// A part is printed as a percent, so 12.5 gives "12.5%". The summary type has no number of its own
// to show, and without a constraint the text is empty.
QString TBudgetLine::GetConstraintValue() const
{
    TBudgetConstraintType type = bctNone;
    double value = 0;
    if (Source)
        Source->GetConstraint(type, value);
    switch (type) {
    case bctAmount:
        return FormatFloat(DataModule<TdmRegistryTypes>()->rfMoney->GetDisplayFormat(), value);
    case bctSummary:
        return KTr("Сумма");
    case bctPart:
        return Format(u"%g%%", {value});
    case bctNone:
        break;
    }
    return QString();
}

// Returns 0 when the line has no collection or source; PlannedNull is what tells that 0 from a
// real one.
double TBudgetLine::GetConstraintPlanned() const
{
    const TBudgetLines *lines = Lines();
    return lines && Source ? lines->ConstraintCalculator->GetPlannedValue(Source) : 0;
}

double TBudgetLine::GetConstraintCalendar() const
{
    const TBudgetLines *lines = Lines();
    return lines && Source ? lines->ConstraintCalculator->GetCalendarSum(Source) : 0;
}

double TBudgetLine::GetFactVal() const
{
    const TBudgetLines *lines = Lines();
    return lines && Source ? lines->FactCalculator->GetFactValue(Source) : 0;
}

double TBudgetLine::GetConstraintSum() const
{
    return RoundToDigits(GetConstraintPlanned() + GetConstraintCalendar(), -2);
}

// Makes a positive difference the favourable one on both sides. An expense planned at 100 with a
// fact of 120 gives (120 - 100) * -1 = -20, while the same numbers on the income side give 20.
double TBudgetLine::Sign() const
{
    const TBudgetLines *lines = Lines();
    return lines && lines->GetIsIncome() ? 1 : -1;
}

// A fraction, not a percent: a fact of 50 against 200 gives 0.25. The exact test for 0 is enough
// because the sum is already rounded to hundredths.
double TBudgetLine::GetProgress() const
{
    const double sum = GetConstraintSum();
    return sum == 0 ? 0 : GetFactVal() / sum;
}

double TBudgetLine::GetDiffVal() const
{
    return RoundToDigits((GetFactVal() - GetConstraintSum()) * Sign(), -2);
}

bool TBudgetLine::GetIncluded() const
{
    return !(Source && Source->GetExcluded());
}

void TBudgetLine::SetIncluded(bool value)
{
    if (Source)
        Source->SetExcluded(!value);
}

QString TBudgetLine::GetRemarks() const
{
    return Source ? Source->GetRemarks() : QString();
}

// The plan is spread evenly over the days of the period, and the calendar part due by today is
// added unscaled. The collection's date chooses the period, while the real current day decides how
// much of it has passed.
double TBudgetLine::GetConstraintTodaySum() const
{
    const TBudgetLines *lines = Lines();
    TDateTime begin, end;
    if (!lines || !Source || !lines->GetBudget()->GetCurrentPeriod(begin, end, lines->Date()))
        return 0;
    const double days = end.Value - begin.Value + 1;
    // Both ends of the period count. For a plan of 300 from the 1st to the 30th, on the 10th
    // elapsed is 10 and the share is 300 * 10 / 30 = 100. The limits give a finished period its
    // whole plan and a future one nothing.
    const double elapsed = qMax(0.0, qMin(::Date().Value, end.Value) - begin.Value + 1);
    return RoundToDigits(GetConstraintPlanned() * elapsed / days
                             + lines->ConstraintCalculator->GetCalendarTodaySum(Source),
                         -2);
}

double TBudgetLine::GetProgressToday() const
{
    const double sum = GetConstraintTodaySum();
    return sum == 0 ? 0 : GetFactVal() / sum;
}

double TBudgetLine::GetDiffTodayVal() const
{
    return RoundToDigits((GetFactVal() - GetConstraintTodaySum()) * Sign(), -2);
}

// A zero plan counts as Null unless the constraint is an amount or a part, where 0 is a plan in
// its own right.
bool TBudgetLine::PlannedNull() const
{
    if (!Lines() || !Source)
        return true;
    const qint32 type = GetConstraintType();
    return UVLBudgetLineZero(GetConstraintPlanned()) && type != bctAmount && type != bctPart;
}

bool TBudgetLine::CalendarNull() const
{
    return !Lines() || !Source || UVLBudgetLineZero(GetConstraintCalendar());
}

// One of the two parts is enough for the sum to have a value.
bool TBudgetLine::SumNull() const
{
    return PlannedNull() && CalendarNull();
}

// Follows the conditions of GetConstraintTodaySum. A line with a plan keeps a value even when the
// share elapsed so far is 0.
bool TBudgetLine::TodaySumNull() const
{
    const TBudgetLines *lines = Lines();
    TDateTime begin, end;
    if (!lines || !Source || !lines->GetBudget()->GetCurrentPeriod(begin, end, lines->Date()))
        return true;
    if (!PlannedNull())
        return false;
    return UVLBudgetLineZero(lines->ConstraintCalculator->GetCalendarTodaySum(Source));
}

// Differences and progress are Null together with the sum they are measured against, so the 0 that
// guards the division is not taken for real progress. Names not listed here are not Null.
bool TBudgetLine::IsCalcAttrNull(const QString &name) const
{
    if (UVLBudgetLineIs(name, "ConstraintPlanned"))
        return PlannedNull();
    if (UVLBudgetLineIs(name, "ConstraintCalendar"))
        return CalendarNull();
    if (UVLBudgetLineIs(name, "FactVal"))
        return !Lines() || !Source;
    if (UVLBudgetLineIs(name, "ConstraintValue"))
        return GetConstraintType() == bctNone;
    if (UVLBudgetLineIs(name, "ConstraintSum"))
        return SumNull();
    if (UVLBudgetLineIs(name, "ConstraintTodaySum"))
        return TodaySumNull();
    if (UVLBudgetLineIs(name, "DiffVal") || UVLBudgetLineIs(name, "Progress"))
        return !Lines() || !Source || SumNull();
    if (UVLBudgetLineIs(name, "ProgressToday") || UVLBudgetLineIs(name, "DiffTodayVal"))
        return !Lines() || !Source || TodaySumNull();
    return false;
}

// ---------------------------------------------------------------------------
// The collection

TBudgetLines::TBudgetLines(TBudget *budget, const IBudgetFactCalculatorPtr &factCalculator,
                           const IBudgetConstraintCalculatorPtr &constraintCalculator, bool isIncome,
                           TCoatedCollection *commodities, TCoatedCollection *commGroups)
    : TCoatedCollection(nullptr, ItemClass())
    , ConstraintCalculator(constraintCalculator)
    , FactCalculator(factCalculator)
    , m_partData(std::make_unique<TBudgetPartData>(budget, isIncome, commodities, commGroups))
    , m_date(::Date())
{
}

// The part data is a member and would be destroyed before the base collection's destructor runs,
// so clearing cannot be left to the base.
TBudgetLines::~TBudgetLines()
{
    // The lines' sources use the part data: they go first.
    Clear();
}

TBudget *TBudgetLines::GetBudget() const
{
    return m_partData ? m_partData->Budget : nullptr;
}

bool TBudgetLines::GetIsIncome() const
{
    return m_partData && m_partData->IsIncome;
}

// The rows stay as they are; only their values depend on the date, and views read those anew after
// the notification.
void TBudgetLines::SetDate(TDateTime date)
{
    if (date == m_date)
        return;
    m_date = date;
    NotifyChanged();
}

void TBudgetLines::Reset()
{
    Clear();
    InsertLine(0)->Source = MakeLineSource(m_partData.get(), nullptr);
}

TBudgetLine *TBudgetLines::FindLine(const QString &key) const
{
    for (int i = 0; i < LoadedCount(); ++i)
        if (GetLine(i)->Source && GetLine(i)->Source->GetKey() == key)
            return GetLine(i);
    return nullptr;
}

void TBudgetLines::FillReportParams(TBudgetLineReportParams &params) const
{
    params.Budget = GetBudget();
    params.IsIncome = GetIsIncome();
    params.ShownDate = m_date;
}

// Walks the sources and not the rows, which is why collapsed lines and hidden zero lines are
// included. A commodity met twice is kept once.
void CollectBudgetLineComms(const IBudgetLineSourcePtr &line, QSet<TId> &commIds)
{
    TBudgetLineSourceArray children;
    line->GetChildren(children);
    for (const IBudgetLineSourcePtr &c : std::as_const(children))
        CollectBudgetLineComms(c, commIds);
    if (const auto comm = std::dynamic_pointer_cast<IBudgetLineComm>(line))
        commIds.insert(comm->GetCommId());
}

void TBudgetGridParamsGetter::GetParams(TBudgetLineReportParams &params)
{
    KernelAssert(m_lines != nullptr, QStringLiteral("A budget grid without budget lines"));
    m_lines->FillReportParams(params);
    // Emptied first, so a reused parameter object carries no ids over when there is no current
    // line.
    params.CommIds.clear();
    if (TBudgetLine *line = m_currentLine ? m_currentLine() : nullptr; line && line->Source)
        CollectBudgetLineComms(line->Source, params.CommIds);
}

// Independent of the current row: the fact calculator supplies the ids.
void TBudgetUnplannedParamsGetter::GetParams(TBudgetLineReportParams &params)
{
    m_lines->FillReportParams(params);
    params.CommIds.clear();
    TIdArray ids;
    m_lines->FactCalculator->GetUnplannedComms(ids);
    for (TId id : std::as_const(ids))
        params.CommIds.insert(id);
}

// Percent-encoding leaves only ASCII, so the Latin-1 step loses nothing. A key of "a", #0, "b" is
// stored as "a%00b".
QString StoredBudgetLineKey(const QString &targetKey)
{
    return QString::fromLatin1(targetKey.toUtf8().toPercentEncoding());
}

// The exact reverse of StoredBudgetLineKey: a percent sign in the key was itself stored as "%25",
// so it cannot be mistaken for an escape.
QString BudgetLineKeyOfStored(const QString &stored)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(stored.toLatin1()));
}

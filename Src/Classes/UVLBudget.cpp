/*
 * Works out budget periods and keeps a budget's elements consistent while they are edited, copied
 * and saved. Items refer to their parent node by pointer until saving, when DoBeforeSave turns the
 * pointer into an id; a changed id attribute drops the pointer, which is then looked up again on
 * demand. Constraints are also keyed by side, element kind and target, and changes to their
 * attributes or parent pass through UpdateKey into the collection's index. The budget's edit and
 * save hooks rest on GetRequiredField and GetPeriod, so incomplete period settings stop the date
 * arithmetic early and are refused on save.
 */
#include "UVLBudget.h"

#include "UKAttrInfo.h"
#include "UKAttrInfoTypes.h"
#include "UKCoatedObjectRegistry.h"
#include "UKException.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UKUtil.h"
#include "UVLRefBookUtil.h"

#include <QLocale>
#include <cmath>

namespace {

bool UVLBudgetIs(const QString &name, const char *expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// The first day of the period of the month: the anchor's day clamped into the month.
TDateTime UVLBudgetMonthStart(int year, int month, int anchorDay)
{
    // Callers step a month number back or forward without caring about the year: month 0 of 2024
    // becomes December 2023, and 13 becomes January 2025.
    while (month < 1) {
        month += 12;
        --year;
    }
    while (month > 12) {
        month -= 12;
        ++year;
    }
    // An anchor day of 31 gives 30 April and 28 or 29 February, yet 31 again in May, because the
    // anchor's own day is used each time and not the previous start.
    return EncodeDate(year, month, qMin(anchorDay, DaysInAMonth(year, month)));
}

// The anchor's month and day in the year, the day clamped into the month (29 February).
TDateTime UVLBudgetYearStart(int year, int anchorMonth, int anchorDay)
{
    return EncodeDate(year, anchorMonth, qMin(anchorDay, DaysInAMonth(year, anchorMonth)));
}

int UVLBudgetIsoWeekday(TDateTime d)
{
    // DayOfWeek counts from Sunday as 1, so Sunday gives (1 + 5) % 7 + 1 = 7 and Monday (2 + 5) %
    // 7 + 1 = 1.
    return (DayOfWeek(d) + 5) % 7 + 1; // Monday 1 .. Sunday 7
}

// This date is a Monday as well as the first day of a month and a year, so with it weeks start on
// Monday and the longer periods match the calendar.
const TDateTime UVLBudgetDefaultAnchor = EncodeDate(1996, 1, 1);

} // namespace

// ---------------------------------------------------------------------------
// Budget items

TBudget *TBudgetItem::GetBudget() const
{
    // Null when the item is in no collection or the collection belongs to something other than a
    // budget; callers check for it.
    TCoatedCollection *c = OwnerCollection();
    return c ? dynamic_cast<TBudget *>(c->OwnerObject()) : nullptr;
}

int TBudgetNodeChildBasic::ParentAttrIndex() const
{
    // Looked up once per object, on first use, because the attribute's name comes from a virtual
    // method that the derived classes override.
    if (m_parentAttr < 0)
        m_parentAttr = AttrIndex(ParentAttrName());
    return m_parentAttr;
}

void TBudgetNodeChildBasic::ResolveParentNode()
{
    const TId id = AttrValue(ParentAttrIndex()).AsInt64();
    // Unsaved nodes have id 0 too, so searching for 0 could pick one of them; the id is taken to
    // mean the root instead.
    if (id == 0) {
        m_parentNode = nullptr;
    } else if (!m_parentNode || m_parentNode->Id() != id) {
        m_parentNode = nullptr;
        if (TBudget *budget = GetBudget()) {
            TBudgetNodes *nodes = budget->Nodes.get();
            for (int i = 0; i < nodes->Count(); ++i)
                if (nodes->GetNode(i)->Id() == id) {
                    m_parentNode = nodes->GetNode(i);
                    break;
                }
        }
    }
    // Set even when no node was found, so an unknown id reads as the root and is not searched for
    // again until the attribute changes.
    m_parentValid = true;
}

TBudgetNode *TBudgetNodeChildBasic::GetParentNode()
{
    if (!HasParentNode())
        return nullptr;
    if (!m_parentValid)
        ResolveParentNode();
    return m_parentNode;
}

// Changes only the pointer; the id attribute keeps its old value until DoBeforeSave. The pointer
// and the valid flag must be set before ParentNodeChanged, since a constraint rebuilds its key
// there through GetParentNode and would otherwise resolve the old id.
void TBudgetNodeChildBasic::SetParentNode(TBudgetNode *node)
{
    if (!HasParentNode())
        return;
    m_parentNode = node;
    m_parentValid = true;
    ParentNodeChanged();
    MarkModified(ParentAttrIndex());
}

bool TBudgetNodeChildBasic::IsInSubtreeOf(const TBudgetNodeChildBasic *node)
{
    // The walk stops only at a match or at the root, so the parent chain must not contain a cycle.
    // A null node gives False.
    for (TBudgetNodeChildBasic *p = this; p; p = p->GetParentNode())
        if (p == node)
            return true;
    return false;
}

void TBudgetNodeChildBasic::AttrChanged(int index)
{
    TBudgetItem::AttrChanged(index);
    if (index == ParentAttrIndex())
        m_parentValid = false;
}

void TBudgetNodeChildBasic::DoBeforeSave()
{
    TBudgetItem::DoBeforeSave();
    // When the pointer is not valid, the id attribute is the newer of the two and already holds
    // what has to be stored.
    if (!HasParentNode() || !m_parentValid)
        return;
    TVariant value = TVariant::Null();
    if (TBudgetNode *node = m_parentNode) {
        if (node->Id() == 0)
            node->Save(); // a new parent gets its id first
        value = node->Id();
    }
    const int index = ParentAttrIndex();
    const TVariant current = AttrValue(index);
    // Null and empty both stand for no parent, so an item under the root is not rewritten just
    // because the two differ in form.
    const bool same = (value.IsNull() && current.IsNullOrEmpty())
                      || (!value.IsNull() && !current.IsNullOrEmpty() && value.AsInt64() == current.AsInt64());
    if (!same) {
        // Setting the attribute can lead back to AttrChanged, which marks the pointer stale, so
        // the pointer and the flag are put back afterwards.
        TBudgetNode *keep = m_parentNode;
        SetDerivedAttrValue(ParentAttrName(), value);
        m_parentNode = keep; // the id now names the same node
        m_parentValid = true;
    }
}

// ---------------------------------------------------------------------------
// Nodes and node items

void TBudgetNode::InitAttrInfo(TAttrInfo *info)
{
    TBudgetNodeChild::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Name")}, {128});
}

void TBudgetNode::BeforeRemove()
{
    TBudgetNodeChild::BeforeRemove();
    TBudget *budget = GetBudget();
    if (!budget)
        return;
    // The list is a snapshot, so deleting from the collections does not disturb the loop. Each
    // child's index is asked for at the moment of its deletion, because earlier deletions shift
    // the positions.
    const QList<TBudgetNodeChild *> children = budget->GetChildren(this, IsIncome);
    for (int i = children.size() - 1; i >= 0; --i) {
        TBudgetNodeChild *child = children.at(i);
        child->OwnerCollection()->Delete(child->Index());
    }
}

void TBudgetNodeItem::DoBeforeSave()
{
    TBudgetNodeChild::DoBeforeSave();
    // Checked after the inherited call, because a parent given through SetParentNode reaches the
    // Parent field only there.
    KernelAssert(!(Deleted && Parent != 0), QStringLiteral("A deleted budget node item has a parent"));
}

void TBudgetNodes::CheckNameUnique(const QString &name, bool isIncome, const TBudgetNode *except)
{
    const QLocale locale(QLocale::Russian);
    const QString upper = locale.toUpper(name);
    for (int i = 0; i < Count(); ++i) {
        const TBudgetNode *node = GetNode(i);
        // The same name may stand once on the income side and once on the expense side. Pass the
        // node being renamed as the exception, or it clashes with itself; with null all nodes of
        // the side are compared.
        if (node != except && node->IsIncome == isIncome && locale.toUpper(node->Name) == upper)
            throw EUniqueIndexViolation(TBudgetNode::GetTableName(), {QStringLiteral("Name")});
    }
}

// ---------------------------------------------------------------------------
// Constraints and their key index

void TBudgetConstraint::InitAttrInfo(TAttrInfo *info)
{
    TBudgetNodeChildBasic::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Remarks")}, {512});
}

// The zero characters keep the parts apart: an expense constraint on commodity group 15 gets "0",
// "1" and "15". Nodes are identified by object and not by id, so that constraints on several
// unsaved nodes, all with id 0, stay distinct. A Target of 0 leaves the last part empty.
QString TBudgetConstraint::GetKey()
{
    QString key = QString::number(IsIncome ? 1 : 0) + QChar(0) + QString::number(qint32(TargetType)) + QChar(0);
    if (TargetType == betNode || TargetType == betRoot)
        key += ObjectToHex(GetParentNode());
    else if (Target != 0)
        key += QString::number(Target);
    return key;
}

void TBudgetConstraint::UpdateKey()
{
    auto *owner = dynamic_cast<TBudgetConstraints *>(OwnerCollection());
    // Not the stored collection's answer, which is also true while it fetches the rows to be keyed.
    if (!owner || owner->TCoatedCollection::IsDestroying())
        return;
    const QString key = GetKey();
    // An equal key alone is not enough to skip the work: the constraint must also be found in the
    // index or among the duplicates.
    if (key == m_key && (owner->m_index.value(key) == this || owner->m_duplicates.contains(this)))
        return;
    owner->Reindex(this, key);
}

void TBudgetConstraint::AttrChanged(int index)
{
    // The inherited call comes first, as it marks the parent pointer stale when Target changed;
    // the key would otherwise be built from the former node.
    TBudgetNodeChildBasic::AttrChanged(index);
    UpdateKey();
}

void TBudgetConstraint::AttrEdited(int index)
{
    TBudgetNodeChildBasic::AttrEdited(index);
    // The meaning of the value depends on the constraint type, so a number entered for an amount
    // does not carry over to a part.
    if (UVLBudgetIs(AttrsInfo().Values.At(index)->Name, "ConstraintType"))
        SetDerivedAttrValue(QStringLiteral("ConstrValue"), TVariant::Null());
}

void TBudgetConstraint::BeforeRemove()
{
    // Taken out while its key can still be read, so that neither the index nor the duplicate list
    // keeps a pointer to a removed constraint.
    if (auto *owner = dynamic_cast<TBudgetConstraints *>(OwnerCollection()))
        owner->Unindex(this);
    TBudgetNodeChildBasic::BeforeRemove();
}

void TBudgetConstraints::Unindex(TBudgetConstraint *c)
{
    // A duplicate is not in the index, so the constraint indexed under the key stays as it is.
    if (m_duplicates.removeOne(c))
        return;
    if (m_index.value(c->m_key) != c)
        return; // never keyed
    m_index.remove(c->m_key);
    // The key passes to the latest remaining duplicate. With A indexed and B and C as duplicates,
    // removing A indexes C and leaves B in the list; without this step FindSame would miss both.
    for (int i = m_duplicates.size() - 1; i >= 0; --i) {
        TBudgetConstraint *d = m_duplicates.at(i);
        if (d->GetKey() == c->m_key) {
            m_index.insert(c->m_key, d);
            m_duplicates.removeAt(i);
            break;
        }
    }
}

void TBudgetConstraints::Reindex(TBudgetConstraint *c, const QString &newKey)
{
    // Must run before m_key is overwritten, because the old entry is found by the old key. Under
    // the new key the constraint already indexed keeps its place and the newcomer becomes a
    // duplicate.
    Unindex(c);
    if (m_index.contains(newKey))
        m_duplicates.append(c);
    else
        m_index.insert(newKey, c);
    c->m_key = newKey;
}

TBudgetConstraint *TBudgetConstraints::FindSame(TBudgetConstraint *pattern)
{
    Count(); // every constraint loaded and keyed
    // If the pattern is itself the indexed constraint, it is returned, so a caller looking for a
    // clash has to compare the result with it.
    return m_index.value(pattern->GetKey());
}

void TBudgetConstraints::OnBeforeSave()
{
    TParentedCollection::OnBeforeSave();
    // Leaves one constraint per key to be saved, the indexed one. The loop ends only because each
    // deletion shortens the list, so BeforeRemove must go on calling Unindex.
    while (!m_duplicates.isEmpty()) {
        TBudgetConstraint *d = m_duplicates.last();
        Delete(d->Index()); // leaves the list through BeforeRemove
    }
}

// ---------------------------------------------------------------------------
// The budget

TBudget::TBudget()
    : Nodes(std::make_unique<TBudgetNodes>(this))
    , Constraints(std::make_unique<TBudgetConstraints>(this))
    , Items(std::make_unique<TBudgetNodeItems>(this))
{
    SetAttrValue(QStringLiteral("PeriodType"), qint32(bptMonth));
    // These six start switched on although their field initialisers say false; IncludeExchanges
    // and IncludeTransfers stay off.
    for (const char *flag : {"IncludeExpenses", "IncludeIncome", "IncludeExchangeFee", "IncludeTransferFee",
                             "IncludeCreditPrincipal", "IncludeCreditInterest"})
        SetAttrValue(QLatin1String(flag), true);
}

TBudget::~TBudget()
{
    Items.reset();
    Nodes.reset();
    Constraints.reset();
}

void TBudget::InitAttrInfo(TAttrInfo *info)
{
    TVersionedObject::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Name")}, {128});
}

bool TBudget::PeriodTypeValid() const
{
    // The type is a plain integer, so both Null and numbers outside the enumeration have to be
    // ruled out.
    return !IsAttrNull(QStringLiteral("PeriodType")) && PeriodType >= bptDay && PeriodType <= bptCustom;
}

QString TBudget::GetRequiredField() const
{
    // A length below 1 counts as missing, which also keeps GetPeriod from dividing by zero. Daily
    // periods need neither setting.
    if (PeriodType == bptCustom && (IsAttrNull(QStringLiteral("PeriodicityDays")) || PeriodicityDays < 1))
        return QStringLiteral("PeriodicityDays");
    if (PeriodType >= bptWeek && PeriodType <= bptCustom && IsAttrNull(QStringLiteral("AnchorDate")))
        return QStringLiteral("AnchorDate");
    return QString();
}

bool TBudget::GetPeriod(TDateTime date, TDateTime &begin, TDateTime &end) const
{
    if (!PeriodTypeValid() || !GetRequiredField().isEmpty())
        return false;
    const TDateTime d = DateOf(date);
    int ay = 0, am = 0, ad = 0, y = 0, m = 0, dd = 0;
    if (PeriodType != bptDay)
        DecodeDate(AnchorDate, ay, am, ad);
    DecodeDate(d, y, m, dd);
    switch (PeriodType) {
    case bptDay:
        begin = end = d;
        return true;
    case bptWeek: {
        // Takes the anchor's weekday within the date's own week and steps back when that lies
        // ahead. With a Wednesday anchor and a Tuesday date, 3 > 2, so the period runs from the
        // previous Wednesday to that Tuesday.
        TDateTime b = StartOfTheWeek(d) + (UVLBudgetIsoWeekday(AnchorDate) - 1);
        if (UVLBudgetIsoWeekday(b) > UVLBudgetIsoWeekday(d))
            b -= 7;
        begin = b;
        end = b + 6;
        return true;
    }
    case bptMonth:
    case bptQuarter: {
        const int step = PeriodType == bptMonth ? 1 : 3;
        // Only the anchor's day counts here, not its month: quarters begin in January, April, July
        // or October. For 10 April and anchor day 15, first is 4, but 15 April lies ahead, so
        // first becomes 1 and the period is 15 January to 14 April.
        int first = PeriodType == bptMonth ? m : (m - 1) / 3 * 3 + 1;
        TDateTime b = UVLBudgetMonthStart(y, first, ad);
        if (b > d) {
            first -= step;
            b = UVLBudgetMonthStart(y, first, ad);
        }
        begin = b;
        // The end is the day before the next computed start, so periods meet without gaps even
        // when days are clamped: with anchor day 31, the period from 28 February 2023 ends on 30
        // March.
        end = UVLBudgetMonthStart(y, first + step, ad) - 1;
        return true;
    }
    case bptYear: {
        int year = y;
        TDateTime b = UVLBudgetYearStart(year, am, ad);
        // For an anchor of 29 February and the date 10 January 2024, the start falls back to 28
        // February 2023 and the end is 28 February 2024.
        if (b > d)
            b = UVLBudgetYearStart(--year, am, ad);
        begin = b;
        end = UVLBudgetYearStart(year + 1, am, ad) - 1;
        return true;
    }
    case bptCustom: {
        const TDateTime a = DateOf(AnchorDate);
        // Rounding down, not towards zero, places dates before the anchor correctly. With 10-day
        // periods, a date 3 days before the anchor gives k = -1, a period from 10 days before the
        // anchor to the day before it.
        const qint64 k = qint64(std::floor(std::round(d - a) / double(PeriodicityDays)));
        begin = a + double(k * PeriodicityDays);
        end = begin + double(PeriodicityDays - 1);
        return true;
    }
    default:
        return false;
    }
}

bool TBudget::GetCurrentPeriod(TDateTime &begin, TDateTime &end, TDateTime date) const
{
    return GetPeriod(IsAttrNull(QStringLiteral("EndDate")) ? date : EndDate, begin, end);
}

int TBudget::PeriodsBetween(TDateTime from, TDateTime to) const
{
    TDateTime fb, fe, tb, te;
    // Both dates are reduced to the starts of their periods, so the divisions below leave no
    // remainder: quarter starts of 15 January and 15 July are 6 months or 2 periods apart. Dates
    // in one period give 0, and so do incomplete settings.
    if (!GetPeriod(from, fb, fe) || !GetPeriod(to, tb, te))
        return 0;
    const int days = int(std::abs(std::round(tb - fb)));
    int fy, fm, fd, ty, tm, td;
    DecodeDate(fb, fy, fm, fd);
    DecodeDate(tb, ty, tm, td);
    const int months = (ty - fy) * 12 + (tm - fm);
    switch (PeriodType) {
    case bptDay: return days;
    case bptWeek: return days / 7;
    case bptCustom: return PeriodicityDays > 0 ? days / PeriodicityDays : 0;
    case bptMonth: return months;
    case bptQuarter: return months / 3;
    case bptYear: return ty - fy;
    default: return 0;
    }
}

TDateTime TBudget::IncPeriod(int n, TDateTime date) const
{
    // Moves the date as given, without aligning it to a period start; a negative n goes back, and
    // an unknown type returns the date unchanged.
    switch (PeriodType) {
    case bptDay: return date + n;
    case bptWeek: return date + 7.0 * n;
    case bptMonth: return IncMonth(date, n);
    case bptQuarter: return IncMonth(date, 3 * n);
    case bptYear: return IncMonth(date, 12 * n);
    case bptCustom: return date + double(n) * PeriodicityDays;
    default: return date;
    }
}

QList<TBudgetNodeChild *> TBudget::GetChildren(const TBudgetNode *parent, bool isIncome)
{
    QList<TBudgetNodeChild *> children;
    for (TParentedCollection *c : {static_cast<TParentedCollection *>(Nodes.get()),
                                   static_cast<TParentedCollection *>(Items.get())}) {
        for (int i = 0; i < c->Count(); ++i) {
            auto *child = static_cast<TBudgetNodeChild *>(c->GetItem(i));
            // Parents are compared as pointers, so children of a node not yet saved are found as
            // well. Nodes precede node items in the result.
            if (child->IsIncome != isIncome || child->GetParentNode() != parent)
                continue;
            if (auto *item = dynamic_cast<TBudgetNodeItem *>(child); item && item->Deleted)
                continue;
            children << child;
        }
    }
    return children;
}

void TBudget::AttrEdited(int index)
{
    TVersionedObject::AttrEdited(index);
    const QString name = AttrsInfo().Values.At(index)->Name;
    if (UVLBudgetIs(name, "PeriodType")) {
        // A custom period has no sensible default start, so its anchor is cleared and
        // GetRequiredField asks for it until one is entered.
        if (PeriodType == bptDay || PeriodType == bptCustom || !PeriodTypeValid())
            SetDerivedAttrValue(QStringLiteral("AnchorDate"), TVariant::Null());
        else
            SetDerivedAttrValue(QStringLiteral("AnchorDate"), UVLBudgetDefaultAnchor);
    }
    // Keeps EndDate on the last day of its period: with months starting on the 1st, 10 March
    // becomes 31 March. After a change of PeriodType this already uses the anchor set above. A
    // date that is a period's end maps to itself, so repeating the step changes nothing.
    if ((UVLBudgetIs(name, "AnchorDate") || UVLBudgetIs(name, "EndDate") || UVLBudgetIs(name, "PeriodicityDays")
         || UVLBudgetIs(name, "PeriodType"))
        && !IsAttrNull(QStringLiteral("EndDate"))) {
        TDateTime begin, end;
        if (GetCurrentPeriod(begin, end, EndDate) && DateOf(end) != DateOf(EndDate))
            SetDerivedAttrValue(QStringLiteral("EndDate"), end);
    }
}

void TBudget::DoBeforeSave()
{
    TVersionedObject::DoBeforeSave();
    // Comes before the zero is filled in below, so a custom period without a length is refused and
    // only the other types get 0.
    const QString missing = GetRequiredField();
    if (!missing.isEmpty())
        throw EFieldRequired(GetTableName(), this, missing);
    // The unique index compares the period length: a Null one would let two equal budgets in.
    if (IsAttrNull(QStringLiteral("PeriodicityDays")))
        SetDerivedAttrValue(QStringLiteral("PeriodicityDays"), 0);
}

QString BudgetNodeKey(const TBudgetNode *node)
{
    if (!node)
        return QString();
    // The side character makes the key non-empty even for a node without a name, which keeps it
    // apart from the root.
    return QChar(node->IsIncome ? 1 : 0) + node->Name;
}

void TBudget::AfterAssignFrom(const TCoatedObject &source, TBitArray &values, TBitArray &collections)
{
    // The copied items must point to this budget's nodes, not the source's, so each parent is
    // found again by side and name.
    TVersionedObject::AfterAssignFrom(source, values, collections);
    const auto *other = dynamic_cast<const TBudget *>(&source);
    if (!other)
        return;
    QHash<QString, TBudgetNode *> own;
    for (int i = 0; i < Nodes->Count(); ++i)
        own.insert(BudgetNodeKey(Nodes->GetNode(i)), Nodes->GetNode(i));
    const QList<QPair<TParentedCollection *, TParentedCollection *>> pairs{
        {Nodes.get(), other->Nodes.get()}, {Constraints.get(), other->Constraints.get()},
        {Items.get(), other->Items.get()}};
    for (const auto &[mine, theirs] : pairs) {
        // Items are paired by position, so the copy has to keep the source's order; the smaller
        // count guards against collections of different length.
        const int n = qMin(mine->Count(), theirs->Count());
        for (int j = 0; j < n; ++j) {
            auto *item = static_cast<TBudgetNodeChildBasic *>(mine->GetItem(j));
            if (!item->HasParentNode())
                continue;
            auto *sourceItem = static_cast<TBudgetNodeChildBasic *>(theirs->GetItem(j));
            const QString key = BudgetNodeKey(sourceItem->GetParentNode());
            // A source parent that is the root, or has no namesake here, leaves the item as the
            // copy made it.
            if (TBudgetNode *node = own.value(key); node && !key.isEmpty())
                item->SetParentNode(node);
        }
    }
}

// ---------------------------------------------------------------------------
// Registration

namespace {
// The constant exists to run the registrations during static initialisation, before any budget
// class is looked up by the program's main code.
const bool UVLBudgetRegistered = [] {
    const TCoatedClassRegistrar<TBudget> budget;
    const TCoatedClassRegistrar<TBudgetNode> node;
    const TCoatedClassRegistrar<TBudgetNodeItem> nodeItem;
    const TCoatedClassRegistrar<TBudgetConstraint> constraint;
    GetParentedObjectRegistry().Register(TBudgetItem::StaticClass(), QStringLiteral("Budget"));
    // Attributes published as pt::TBudgetNodeId, such as Parent, are thereby tied to the
    // TBudgetNode class.
    RegisterReferenceType(TypeInfoOf<pt::TBudgetNodeId>(), TBudgetNode::StoredClass());
    return true;
}();
} // namespace

void CheckBudgetPlanAmount(double value)
{
    CheckFloatBounds(value, 0, 0, afHasMin);
    try {
        // The result is dropped; the conversion is tried only for the error it raises when the
        // amount does not fit, which is passed on as a user-facing exception with the same text.
        TCurrency::FromDouble(value);
    } catch (const EConvertError &e) {
        throw EGUIException(e.Message());
    }
}

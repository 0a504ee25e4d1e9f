/*
 * Turns one side of a budget into a tree of short-lived line objects that can be listed, limited,
 * moved, renamed and deleted. A single TBudgetPartData holds the budget, the side and the lookup
 * indexes; the lines keep plain pointers to it, so it has to outlive them. Reading goes from a
 * line to its child objects, which MakeLineSource wraps by class and MakeSortedLineSources puts in
 * order. Changes go the other way, into the budget's nodes, node items and constraints, and the
 * next listing picks them up. A commodity or group without a node item appears only as an implicit
 * line below its reference group.
 */
#include "UVLBudgetLineSource.h"

#include "UKAttrInfo.h"
#include "UKCoatedCollectionIndex.h"
#include "UKCollation.h"
#include "UKKernelImages.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLBudgetCommIndex.h"
#include "UVLBudgetRegistry.h"
#include "UVLCommGroup.h"
#include "UVLCommodity.h"
#include "UVLDM.h"

#include <algorithm>

namespace {

// Stands in as the parent id of commodity groups that have no parent, so that GetParent of such a
// line still ends at a group line. It is kept apart from 0, which does the same for commodities
// without a parent.
const TId UVLBudgetLineSourceAllGroups = -12345;

// An id as the index keys it: a Null reference reads as empty text.
QStringList UVLBudgetLineSourceIdKeys(TId id)
{
    // Id 0 gives two keys, the empty text and "0", because an unset reference and a stored zero
    // mean the same here; id 42 gives just "42".
    return id == 0 ? QStringList{QString(), QStringLiteral("0")} : QStringList{QString::number(id)};
}

TBudgetConstraintType UVLBudgetLineSourceDefaultType(TBudgetElementType kind)
{
    // This is both what a line without a constraint reports and what SetConstraintData compares
    // with to decide whether a constraint is worth keeping. The two uses must agree, or a dropped
    // constraint would read back as a different type.
    return kind == betComm ? bctNone : bctSummary;
}

TCoatedCollection *UVLBudgetLineSourceDMCollection(bool comms)
{
    TDM *dm = DM();
    KernelAssert(dm != nullptr, QStringLiteral("Budget lines need the application data module"));
    return dm->CollectionOf(comms ? dm->ccdCommodities : dm->ccdCommGroups);
}

} // namespace

// ---------------------------------------------------------------------------
// Part data

TBudgetPartData::TBudgetPartData(TBudget *budget, bool isIncome, TCoatedCollection *commodities,
                                 TCoatedCollection *commGroups)
    : Budget(budget)
    , IsIncome(isIncome)
{
    // The data module is needed only for a collection the caller leaves out; with both passed in,
    // the part data works without it.
    if (!commodities)
        commodities = UVLBudgetLineSourceDMCollection(true);
    if (!commGroups)
        commGroups = UVLBudgetLineSourceDMCollection(false);
    budget->Items->Count(); // an index sees only what is loaded
    // Keyed by the item id alone, so commodity 5, group 5 and the same ids on the other side all
    // share the key "5". FindNodeItem has to sort them out.
    m_items = std::make_unique<TCoatedCollectionIndex>(budget->Items.get(), QStringLiteral("Item"));
    m_parents = std::make_unique<TBudgetCommIndex>(commodities, commGroups);
    m_commIds = std::make_unique<TCoatedCollectionIndex>(commodities, QStringLiteral("Id"));
    m_groupIds = std::make_unique<TCoatedCollectionIndex>(commGroups, QStringLiteral("Id"));
}

// Defined here and not in the header because the index classes are only forward declared there,
// and unique_ptr needs the complete types to destroy them.
TBudgetPartData::~TBudgetPartData() = default;

// Looks up the candidates by id text, then filters by kind, side and id. If several items match,
// the one with the lowest index in the collection wins, so the answer does not depend on the order
// in which the index returns them.
TBudgetNodeItem *TBudgetPartData::FindNodeItem(TBudgetNodeItemType itemType, TId id) const
{
    TBudgetNodeItem *found = nullptr;
    int foundIndex = -1;
    for (const QString &key : UVLBudgetLineSourceIdKeys(id))
        for (TCoatedObject *o : m_items->FindAll(key)) {
            auto *item = static_cast<TBudgetNodeItem *>(o);
            if (item->ItemType == itemType && item->IsIncome == IsIncome && item->Item == id
                && (!found || item->Index() < foundIndex)) {
                found = item;
                foundIndex = item->Index();
            }
        }
    return found;
}

// Gives the id a node item on this side, reusing an existing one even if it is marked deleted, so
// that repeated placing does not pile up duplicates. With keep true the item is live under the
// node (null: the top level); with keep false it stays only as a deletion mark.
TBudgetNodeItem *TBudgetPartData::PlaceItem(TBudgetNodeItemType itemType, TBudgetNode *node, bool keep, TId id)
{
    TBudgetNodeItem *item = FindNodeItem(itemType, id);
    if (!item) {
        item = Budget->Items->AddNodeItem();
        item->SetAttrValue(QStringLiteral("ItemType"), qint32(itemType));
        item->SetAttrValue(QStringLiteral("Item"), id);
        item->SetAttrValue(QStringLiteral("IsIncome"), IsIncome);
    }
    item->SetAttrValue(QStringLiteral("Deleted"), !keep);
    item->SetParentNode(node);
    return item;
}

// Id 0 means no reference, so it is answered with null before the index is asked.
TCoatedObject *TBudgetPartData::FindReference(bool isComm, TId id) const
{
    return id == 0 ? nullptr : (isComm ? m_commIds : m_groupIds)->FindFirst(QString::number(id));
}

// The two folder ids are answered before the lookup, as their names are fixed texts. An id whose
// record cannot be found gives an empty name.
QString TBudgetPartData::ItemName(bool isComm, TId id) const
{
    if (id == UVLBudgetLineSourceAllGroups)
        return KTr("Все");
    if (id == 0)
        return KTr("Неклассифицированные");
    const TCoatedObject *o = FindReference(isComm, id);
    return o ? o->GetAttrValue(QStringLiteral("Name")).AsString() : QString();
}

// Collects child groups first, then child commodities, and skips those that have a node item,
// deleted ones included. With commodities 7 and 8 in group 5 and a node item for 7, only 8 is
// returned: 7 is either shown where it was placed or was deleted.
QList<TObject *> TBudgetPartData::GetFreeReferenceChildren(TId id) const
{
    QList<TObject *> children;
    for (bool isComm : {false, true})
        for (TId child : isComm ? m_parents->ChildComms(id) : m_parents->ChildGroups(id)) {
            if (FindNodeItem(isComm ? bnitComm : bnitCommGroup, child))
                continue;
            TCoatedObject *o = FindReference(isComm, child);
            // Also catches an id that the parent index lists but the collection does not hold.
            // MakeLineSource later picks the line type by these same two classes.
            KernelAssert(o && (isComm ? o->InheritsFrom(TCommodity::StaticClass())
                                      : o->InheritsFrom(TCommGroup::StaticClass())),
                         QStringLiteral("A budget reference child is neither a commodity group nor a commodity"));
            children << o;
        }
    return children;
}

// ---------------------------------------------------------------------------
// The base source

QString TBudgetBasicSource::GetKey()
{
    // The zero characters keep the parts from running into each other. Since the key starts with
    // the part data object, the same line made from another TBudgetPartData has a different key.
    return ObjectToHex(m_data) + QChar(0) + QString::number(qint32(GetElementType())) + QChar(0) + GetIdentText();
}

QString TBudgetBasicSource::GetTargetKey()
{
    return QString::number(qint32(GetElementType())) + QChar(0) + GetTargetIdentText();
}

TStoredImage TBudgetBasicSource::GetImage()
{
    // The switch has no default on purpose of the check below it: an element kind without a case
    // leaves the pointer null and fails the assertion.
    TdmKernelImages &images = GetKernelImages();
    TStoredImage *image = nullptr;
    switch (GetElementType()) {
    case betComm:
        image = images.Find(TdmBudgetRegistry::siBudgetComm);
        break;
    case betCommGroup:
        image = images.siFolder;
        break;
    case betNode:
    case betRoot:
        image = images.Find(TdmBudgetRegistry::siBudget16);
        break;
    }
    KernelAssert(image != nullptr, QStringLiteral("A budget line kind without a picture"));
    return *image;
}

// Describes the wanted constraint in a temporary pattern of side, element type and target, and
// searches for its match. A new constraint is filled by the same lambda, so the next search with
// the same pattern can find it.
TBudgetConstraint *TBudgetBasicSource::FindConstraint(bool create)
{
    TBudgetConstraints *constraints = m_data->Budget->Constraints.get();
    auto fill = [this](TBudgetConstraint *c) {
        c->SetAttrValue(QStringLiteral("IsIncome"), m_data->IsIncome);
        c->SetAttrValue(QStringLiteral("TargetType"), qint32(GetElementType()));
        FillConstraintTarget(c);
    };
    TBudgetConstraint pattern;
    fill(&pattern);
    TBudgetConstraint *found = constraints->FindSame(&pattern);
    if (!found && create) {
        found = constraints->AddConstraint();
        fill(found);
    }
    return found;
}

void TBudgetBasicSource::GetConstraint(TBudgetConstraintType &type, double &value)
{
    if (TBudgetConstraint *c = FindConstraint(false)) {
        type = c->ConstraintType;
        value = c->ConstrValue;
    } else {
        type = UVLBudgetLineSourceDefaultType(GetElementType());
        value = 0;
    }
}

QString TBudgetBasicSource::GetRemarks()
{
    TBudgetConstraint *c = FindConstraint(false);
    return c ? c->Remarks : QString();
}

TBudgetConstraintCalendar TBudgetBasicSource::GetConstraintCalendar()
{
    TBudgetConstraint *c = FindConstraint(false);
    return c ? c->ConstraintCalendar : bccInherited;
}

bool TBudgetBasicSource::GetExcluded()
{
    TBudgetConstraint *c = FindConstraint(false);
    return c && c->Excluded;
}

// Writes all five settings at once, and only if something besides the value differs from the
// defaults. SetConstraint(bctNone, 100) on a commodity with no other settings stores nothing and
// reads back as 0. With a remark present the 100 is stored, but clearing that remark later removes
// the constraint and the 100 with it.
void TBudgetBasicSource::SetConstraintData(TBudgetConstraintType type, TBudgetConstraintCalendar calendar,
                                           const QString &remarks, bool excluded, double value)
{
    if (type != UVLBudgetLineSourceDefaultType(GetElementType()) || calendar != bccInherited || excluded
        || !remarks.isEmpty()) {
        TBudgetConstraint *c = FindConstraint(true);
        c->SetAttrValue(QStringLiteral("ConstraintType"), qint32(type));
        c->SetAttrValue(QStringLiteral("ConstrValue"), value);
        c->SetAttrValue(QStringLiteral("ConstraintCalendar"), qint32(calendar));
        c->SetAttrValue(QStringLiteral("Excluded"), excluded);
        c->SetAttrValue(QStringLiteral("Remarks"), remarks);
    } else if (TBudgetConstraint *c = FindConstraint(false)) {
        // A constraint of defaults only is never kept; its value goes with it.
        c->OwnerCollection()->Delete(c->Index());
    }
}

void TBudgetBasicSource::SetConstraint(TBudgetConstraintType type, double value)
{
    // The other settings are read back first because SetConstraintData overwrites every one of
    // them; the three setters below do the same with their own share.
    SetConstraintData(type, GetConstraintCalendar(), GetRemarks(), GetExcluded(), value);
}

void TBudgetBasicSource::SetConstraintCalendar(TBudgetConstraintCalendar value)
{
    TBudgetConstraintType type;
    double v;
    GetConstraint(type, v);
    SetConstraintData(type, value, GetRemarks(), GetExcluded(), v);
}

void TBudgetBasicSource::SetExcluded(bool value)
{
    TBudgetConstraintType type;
    double v;
    GetConstraint(type, v);
    SetConstraintData(type, GetConstraintCalendar(), GetRemarks(), value, v);
}

void TBudgetBasicSource::SetRemarks(const QString &text)
{
    TBudgetConstraintType type;
    double v;
    GetConstraint(type, v);
    SetConstraintData(type, GetConstraintCalendar(), text, GetExcluded(), v);
}

// Subclasses supply only the raw child objects; wrapping and ordering are the same for all lines.
// Whatever the list held before is replaced.
void TBudgetBasicSource::GetChildren(TBudgetLineSourceArray &children)
{
    MakeSortedLineSources(m_data, GetChildObjects(), children);
}

void TBudgetBasicSource::Delete()
{
    KernelAssert(CanDelete(), QStringLiteral("The root of a budget side cannot be deleted"));
    // The constraint has to go first: it is found through the line's element, which DeleteElement
    // may remove from the budget.
    if (TBudgetConstraint *c = FindConstraint(false))
        c->OwnerCollection()->Delete(c->Index());
    DeleteElement();
}

// ---------------------------------------------------------------------------
// Root and nodes

QString TBudgetRootSource::GetName()
{
    return KTr("Все");
}

QString TBudgetRootSource::GetIdentText()
{
    return ObjectToHex(m_data->Budget);
}

QList<TObject *> TBudgetRootSource::GetChildObjects()
{
    QList<TObject *> objects;
    for (TBudgetNodeChild *c : m_data->Budget->GetChildren(nullptr, m_data->IsIncome))
        objects << c;
    return objects;
}

void TBudgetRootSource::CreateNode(const QString &name, IBudgetLineSourcePtr &source)
{
    // The creator is a temporary, so each call makes another group. To create once and rename
    // afterwards, keep the object from NewBudgetNodeCreate instead.
    TBudgetNodeCreate(m_data, nullptr).CreateNode(name, source);
}

void TBudgetRootSource::AddChildComms(const TIdArray &commGroupIds, const TIdArray &commIds)
{
    TBudgetLineAddChildComms(m_data, nullptr).AddChildComms(commGroupIds, commIds);
}

QString TBudgetNodeSource::GetName()
{
    return m_node->Name;
}

QString TBudgetNodeSource::GetIdentText()
{
    return ObjectToHex(m_node);
}

QString TBudgetNodeSource::GetTargetIdentText()
{
    // Uses the stored id where GetIdentText uses the object, because the target key must not
    // depend on objects of the current run.
    return QString::number(m_node->Id());
}

QList<TObject *> TBudgetNodeSource::GetChildObjects()
{
    QList<TObject *> objects;
    for (TBudgetNodeChild *c : m_data->Budget->GetChildren(m_node, m_data->IsIncome))
        objects << c;
    return objects;
}

void TBudgetNodeSource::FillConstraintTarget(TBudgetConstraint *constraint)
{
    // A budget group is targeted by a node link, whereas commodities and commodity groups are
    // targeted by the id in "Target".
    constraint->SetParentNode(m_node);
}

void TBudgetNodeSource::GetParent(IBudgetLineSourcePtr &parent)
{
    // A top-level node has no parent node, and MakeLineSource turns that null into the root line.
    MakeLineSource(m_data, m_node->GetParentNode(), parent);
}

void TBudgetNodeSource::DeleteElement()
{
    // This source still holds the node pointer afterwards, so it should be dropped and not asked
    // again.
    m_node->OwnerCollection()->Delete(m_node->Index()); // its children go with it
}

bool TBudgetNodeSource::CanMoveTo(const IBudgetNodeTargetPtr &target)
{
    // A missing target and the root both give a null node, which is a legal destination for any
    // group. Otherwise the target must lie outside this node's subtree, or the tree would get a
    // loop.
    TBudgetNode *node = target ? target->GetNode() : nullptr;
    return !node || !node->IsInSubtreeOf(m_node);
}

void TBudgetNodeSource::MoveTo(const IBudgetNodeTargetPtr &target)
{
    KernelAssert(CanMoveTo(target), QStringLiteral("A budget group cannot move into its own subtree"));
    m_node->SetParentNode(target ? target->GetNode() : nullptr);
}

void TBudgetNodeSource::CreateNode(const QString &name, IBudgetLineSourcePtr &source)
{
    TBudgetNodeCreate(m_data, m_node).CreateNode(name, source);
}

void TBudgetNodeSource::AddChildComms(const TIdArray &commGroupIds, const TIdArray &commIds)
{
    TBudgetLineAddChildComms(m_data, m_node).AddChildComms(commGroupIds, commIds);
}

void TBudgetNodeSource::SetName(const QString &name)
{
    // The name is checked before it is written, so a check that throws leaves the old name in
    // place.
    m_data->Budget->Nodes->CheckNameUnique(name, m_data->IsIncome, m_node);
    m_node->SetAttrValue(QStringLiteral("Name"), name);
}

// ---------------------------------------------------------------------------
// Node items

TBudgetNodeItemSource::TBudgetNodeItemSource(TBudgetPartData *data, TBudgetNodeItem *item)
    : TBudgetBasicSource(data)
    , m_item(item)
{
    // The name is taken once at construction; a later rename shows up when the line is made again.
    m_name = data->ItemName(item->ItemType == bnitComm, item->Item);
}

TBudgetElementType TBudgetNodeItemSource::GetElementType()
{
    return m_item->ItemType == bnitComm ? betComm : betCommGroup;
}

QString TBudgetNodeItemSource::GetIdentText()
{
    return ObjectToHex(m_item);
}

QString TBudgetNodeItemSource::GetTargetIdentText()
{
    return QString::number(qint32(m_item->ItemType)) + QChar(0) + QString::number(m_item->Item);
}

QList<TObject *> TBudgetNodeItemSource::GetChildObjects()
{
    if (m_item->ItemType == bnitComm)
        return {};
    // Only children without their own node item come back, and these become implicit lines.
    return m_data->GetFreeReferenceChildren(m_item->Item);
}

void TBudgetNodeItemSource::FillConstraintTarget(TBudgetConstraint *constraint)
{
    // The target is the commodity or group id, not the node item. The implicit line of the same id
    // fills in the same values, so a limit survives when the line is placed, moved or given a new
    // item.
    constraint->SetAttrValue(QStringLiteral("Target"), m_item->Item);
}

void TBudgetNodeItemSource::GetParent(IBudgetLineSourcePtr &parent)
{
    MakeLineSource(m_data, m_item->GetParentNode(), parent);
}

void TBudgetNodeItemSource::DeleteElement()
{
    // The item is marked and not removed, because without it GetFreeReferenceChildren would list
    // the commodity or group under its reference group again.
    m_item->SetAttrValue(QStringLiteral("Deleted"), true);
    m_item->SetParentNode(nullptr);
}

void TBudgetNodeItemSource::MoveTo(const IBudgetNodeTargetPtr &target)
{
    m_item->SetParentNode(target ? target->GetNode() : nullptr);
}

TId TBudgetNodeItemCommSource::GetCommId()
{
    return Item()->Item;
}

// ---------------------------------------------------------------------------
// Implicit lines

TBudgetCommOrGroupSource::TBudgetCommOrGroupSource(TBudgetPartData *data, TId id, bool isComm)
    : TBudgetBasicSource(data)
    , m_id(id)
    , m_isComm(isComm)
{
    if (TCoatedObject *o = data->FindReference(isComm, id))
        m_name = o->GetAttrValue(QStringLiteral("Name")).AsString();
}

QString TBudgetCommOrGroupSource::GetIdentText()
{
    return QString::number(m_id);
}

QList<TObject *> TBudgetCommOrGroupSource::GetChildObjects()
{
    if (m_isComm)
        return {};
    return m_data->GetFreeReferenceChildren(m_id);
}

void TBudgetCommOrGroupSource::FillConstraintTarget(TBudgetConstraint *constraint)
{
    constraint->SetAttrValue(QStringLiteral("Target"), m_id);
}

// Climbs the reference tree, not the budget nodes. For a commodity whose Parent is 5, the result
// is the placed line of group 5 if that group has a node item, and otherwise the implicit line of
// group 5.
void TBudgetCommOrGroupSource::GetParent(IBudgetLineSourcePtr &parent)
{
    const TCoatedObject *o = m_data->FindReference(m_isComm, m_id);
    TId parentId = o ? o->GetAttrValue(QStringLiteral("Parent")).AsInt64() : 0;
    // A commodity without a parent stays with id 0, the unclassified folder; only groups move on
    // to the all-groups folder.
    if (parentId == 0 && !m_isComm)
        parentId = UVLBudgetLineSourceAllGroups;
    if (TBudgetNodeItem *item = m_data->FindNodeItem(bnitCommGroup, parentId))
        MakeLineSource(m_data, item, parent);
    else
        parent = std::make_shared<TBudgetCommGroupSource>(m_data, parentId);
}

void TBudgetCommOrGroupSource::DeleteElement()
{
    // A deleted node item hides the line from its group's children.
    m_data->PlaceItem(ItemType(), nullptr, false, m_id);
}

void TBudgetCommOrGroupSource::MoveTo(const IBudgetNodeTargetPtr &target)
{
    // Moving gives the implicit line a node item, so from the next listing on it appears as a
    // placed line with another key and no longer under its reference group.
    m_data->PlaceItem(ItemType(), target ? target->GetNode() : nullptr, true, m_id);
}

// ---------------------------------------------------------------------------
// Helpers

void TBudgetLineAddChildComms::AddChildComms(const TIdArray &commGroupIds, const TIdArray &commIds)
{
    // The kind goes along with each id, so group 5 and commodity 5 get separate items.
    for (TId id : commGroupIds)
        m_data->PlaceItem(bnitCommGroup, m_node, true, id);
    for (TId id : commIds)
        m_data->PlaceItem(bnitComm, m_node, true, id);
}

void TBudgetNodeCreate::CreateNode(const QString &name, IBudgetLineSourcePtr &source)
{
    TBudget *budget = m_data->Budget;
    // Comes before AddNode, so a name that makes the check throw leaves no half-made group behind.
    // On the first call m_created is still null; later it is the group being renamed.
    budget->Nodes->CheckNameUnique(name, m_data->IsIncome, m_created);
    if (!m_created) {
        m_created = budget->Nodes->AddNode();
        m_created->SetAttrValue(QStringLiteral("IsIncome"), m_data->IsIncome);
        m_created->SetParentNode(m_parent);
    }
    m_created->SetAttrValue(QStringLiteral("Name"), name);
    MakeLineSource(m_data, m_created, source);
}

IBudgetNodeCreatePtr NewBudgetNodeCreate(const IBudgetLineSourcePtr &line)
{
    // Only root and budget group lines implement IBudgetNodeTarget, so placed and implicit
    // commodity lines fail this cast. A null line fails it too and also gives null.
    const auto target = std::dynamic_pointer_cast<IBudgetNodeTarget>(line);
    const auto basic = std::dynamic_pointer_cast<TBudgetBasicSource>(line);
    if (!target || !basic)
        return nullptr;
    return std::make_shared<TBudgetNodeCreate>(basic->PartData(), target->GetNode());
}

// Chooses the line class from the run-time class of the element. Budget nodes and node items are
// wrapped as objects, while reference records are reduced to their id. For an element of another
// class the source is left untouched and the assertion fails.
void MakeLineSource(TBudgetPartData *data, TObject *element, IBudgetLineSourcePtr &source)
{
    if (!element)
        source = std::make_shared<TBudgetRootSource>(data);
    else if (auto *node = dynamic_cast<TBudgetNode *>(element))
        source = std::make_shared<TBudgetNodeSource>(data, node);
    else if (auto *item = dynamic_cast<TBudgetNodeItem *>(element)) {
        // A placed commodity needs its own class, since only that one answers IBudgetLineComm.
        if (item->ItemType == bnitComm)
            source = std::make_shared<TBudgetNodeItemCommSource>(data, item);
        else
            source = std::make_shared<TBudgetNodeItemSource>(data, item);
    } else if (element->InheritsFrom(TCommGroup::StaticClass()))
        source = std::make_shared<TBudgetCommGroupSource>(data, static_cast<TCoatedObject *>(element)
                                                                    ->GetAttrValue(QStringLiteral("Id"))
                                                                    .AsInt64());
    else if (element->InheritsFrom(TCommodity::StaticClass()))
        source = std::make_shared<TBudgetCommSource>(
            data, static_cast<TCoatedObject *>(element)->GetAttrValue(QStringLiteral("Id")).AsInt64());
    else
        KernelAssert(false, element->ClassName());
}

IBudgetLineSourcePtr MakeLineSource(TBudgetPartData *data, TObject *element)
{
    IBudgetLineSourcePtr source;
    MakeLineSource(data, element, source);
    return source;
}

bool CompareLineSources(const IBudgetLineSourcePtr &a, const IBudgetLineSourcePtr &b)
{
    const TBudgetElementType ka = a->GetElementType(), kb = b->GetElementType();
    if (ka != kb)
        return ka > kb;
    const int byName = RussianCollator(Qt::CaseInsensitive).compare(a->GetName(), b->GetName());
    if (byName != 0)
        return byName < 0;
    // Lines with the same name still need a fixed order within the run. Keys contain object text,
    // so namesakes may swap places in another run.
    return a->GetKey() < b->GetKey();
}

void MakeSortedLineSources(TBudgetPartData *data, const QList<TObject *> &elements, TBudgetLineSourceArray &sources)
{
    sources.clear();
    sources.reserve(elements.size());
    // A null element would turn into a second root line here, so the list must not contain any.
    for (TObject *e : elements)
        sources << MakeLineSource(data, e);
    std::sort(sources.begin(), sources.end(), CompareLineSources);
}

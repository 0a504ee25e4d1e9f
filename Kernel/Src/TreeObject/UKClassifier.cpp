/*
 * Builds the tree of classifier groups and keeps classified objects out of groups that have
 * subgroups. TClassifier loads the groups once into a flat list ordered by Parent, and each tree
 * level below it takes its rows from that list by parent id. The leaf rule is held from two sides:
 * a group's save refuses a new parent that already holds objects, and the handler added by the
 * registry refuses an object's save into a group with children. Both checks run after the save and
 * report by exception.
 */
#include "UKClassifier.h"

#include "UKCoatedObjectQuery.h"
#include "UKStorageUtil.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKTreeUtil.h"

namespace {

const TStoredRecordClass *GroupStoredClass(const TClass *groupClass)
{
    const TStoredRecordClass *cls = FindStoredClass(groupClass);
    KernelAssert(cls && cls->InheritsFrom(TClassifierGroup::StaticClass()),
                 QStringLiteral("A classifier needs a group class"));
    return cls;
}

// Whether the select of the class with the condition and its one parameter gives a row.
bool AnyRow(const TStoredRecordClass *cls, const QString &where, const QString &param, const TVariant &value,
            const IStoragePtr &storage)
{
    // One row answers the question, so the Id alone is selected and the result is not read
    // further.
    IQueryPtr q = cls->CreateSelectQuery(QString(), where, storage, {QStringLiteral("Id")});
    q->SetParamValueByName(param, value);
    q->Execute();
    return q->Next();
}

} // namespace

// ---------------------------------------------------------------------------

TClassifier *TClassifierGroupBasic::GetClassifier()
{
    return dynamic_cast<TClassifier *>(GetRoot());
}

// The group is edited and saved as a separate record, not as a node of the loaded tree. A
// cancelled edit leaves through Abort before Save, so nothing is stored.
TId TClassifierGroupBasic::AddChildNode()
{
    TClassifier *classifier = GetClassifier();
    KernelAssert(classifier != nullptr && classifier->GroupEditor() != nullptr,
                 QStringLiteral("Groups are added inside a classifier with an editor"));
    std::unique_ptr<TStoredRecord> record = StoredClassOf(GetChildClass())->CreateInStorage(Storage());
    auto *group = dynamic_cast<TClassifierGroup *>(record.get());
    KernelAssert(group != nullptr, QStringLiteral("The child class of a classifier node is a group class"));
    // Under the folder "Все" (-12345) the new group gets Parent 0, under group 7 it gets 7.
    group->SetAttrValue(QStringLiteral("Parent"), TClassifier::FolderIdToGroupId(Id()));
    if (!classifier->GroupEditor()->EditGroup(group, group->GetNameAttr()))
        Abort();
    group->Save();
    return group->Id();
}

// ---------------------------------------------------------------------------

std::unique_ptr<TObjTree> TClassifierGroup::CreateChildren()
{
    return std::make_unique<TClassifierGroups>(this, GetCoatedClass());
}

// A sibling is a child of the same parent, so the new group gets its Parent and its editor by the
// parent node's AddChildNode.
TId TClassifierGroup::AddSiblingNode()
{
    TObjTreeObject *parent = GetParentNode();
    KernelAssert(parent != nullptr, QStringLiteral("A group without parent node has no siblings to add"));
    return parent->AddChildNode();
}

bool TClassifierGroup::CanMoveUnder(TObjTreeObject *newParent)
{
    // The classifier root is no TClassifierGroupBasic and fails the cast, as does a null parent.
    // Id 0 is the folder "Неклассифицированные", which takes no groups; "Все" passes with -12345.
    return dynamic_cast<TClassifierGroupBasic *>(newParent) != nullptr && newParent->Id() != 0;
}

// The changed Parent is saved inside an edit, so that a refusal, such as one from DoAfterSave,
// cancels the edit before the exception goes on to the caller.
void TClassifierGroup::DoMoveTo(TObjTreeObject *newParent)
{
    BeginEdit();
    try {
        SetAttrValue(QStringLiteral("Parent"), TClassifier::FolderIdToGroupId(newParent->Id()));
        Save();
        CommitEdit();
    } catch (...) {
        (void)CancelEdit();
        throw;
    }
}

// The editor works on a copy loaded by id, so a cancelled or failed edit leaves the attributes of
// this node untouched.
void TClassifierGroup::EditNode()
{
    TClassifier *classifier = GetClassifier();
    KernelAssert(classifier != nullptr && classifier->GroupEditor() != nullptr,
                 QStringLiteral("Groups are edited inside a classifier with an editor"));
    std::unique_ptr<TStoredRecord> record = GetStoredClass()->CreateInStorage(Storage());
    auto *group = static_cast<TClassifierGroup *>(record.get());
    group->LoadById(Id());
    if (!classifier->GroupEditor()->EditGroup(group, GetNameAttr()))
        Abort();
    group->Save();
}

void TClassifierGroup::DeleteNode()
{
    DeleteById(GetStoredClass(), Storage(), Id());
}

void TClassifierGroup::DoAfterSave(bool wasNew)
{
    TClassifierGroupBasic::DoAfterSave(wasNew);
    // This needs m_savedParent to hold the parent from before the save; if WriteState ran first,
    // the two would be equal and both checks would be skipped. A new top-level group also leaves
    // here, its Parent and m_savedParent both being 0.
    if (Parent == m_savedParent)
        return;
    const QString table = GetStoredClass()->GetTableName();
    // The tree check also covers a move to the top level; the check for classified objects below
    // needs a real parent group and is left out for 0.
    CheckTreeIntegrity(table, QStringLiteral("Parent"), Storage(), Id());
    if (Parent == 0)
        return;
    // Looks for objects that lie directly in the new parent, through each attribute registered for
    // this group class. If group 7 holds one object, a group saved with Parent 7 is refused.
    for (const TClassifierRegistryItem &item : GetClassifierRegistry().GetClassifiedClasses(ClassType()))
        if (AnyRow(FindStoredClass(item.ObjectClass), item.AttrName + QStringLiteral(" = :GroupId"),
                   QStringLiteral("GroupId"), Parent, Storage()))
            throw EGUIException(KTr("Непустая группа классификатора не может быть использована в качестве родительской"));
}

void TClassifierGroup::WriteState(TStoredRecordStateWriter &writer)
{
    TClassifierGroupBasic::WriteState(writer);
    writer.WriteInt64(m_savedParent, Parent);
}

// ---------------------------------------------------------------------------

const TCoatedClass *TClassifierFolder::GetChildClass() const
{
    auto *classifier = dynamic_cast<TClassifier *>(GetParentNode());
    // A folder whose parent node is no classifier falls back to the base group class.
    const TClass *groupClass = classifier ? classifier->GroupClass() : TClassifierGroup::StaticClass();
    return GroupStoredClass(groupClass)->Coated();
}

std::unique_ptr<TObjTree> TClassifierFolder::CreateChildren()
{
    return std::make_unique<TClassifierGroups>(this, GetChildClass());
}

// Gives one level of groups in one of three ways: no rows without an owner or under a folder other
// than "Все", rows from the classifier's flat list inside a classifier, and a select from the
// group table elsewhere.
void TClassifierGroups::GetLoadQuery(IQueryPtr &query)
{
    TObjTreeObject *owner = GetOwnerNode();
    auto *folder = dynamic_cast<TClassifierFolder *>(owner);
    if (!owner || (folder && !folder->IsAllFolder())) {
        query = CreateEmptyIdQuery();
        return;
    }
    const TId parentId = TClassifier::FolderIdToGroupId(owner->Id());
    if (auto *classifier = dynamic_cast<TClassifier *>(owner->GetRoot())) {
        TVariantDynMatrix rows;
        const TAttrsInfoPtr info = GetClassAttrsInfo(ActualItemClass());
        // The values are matched to the attributes by position, so the rows must follow the order
        // of ActualItemClass, from which the metadata below is made too.
        for (TClassifierGroup *g : classifier->PlainGroups()->GroupsWithParent(parentId)) {
            TVariantDynArray row;
            for (int i = 0; i < info->Values.Count(); ++i)
                row << g->AttrValue(i);
            rows << row;
        }
        query = std::make_shared<TUserDefinedQuery>(std::make_shared<TCoatedObjectMetaData>(ActualItemClass()), rows);
        return;
    }
    // Top-level rows have a Null parent in the table, which a comparison with a parameter would
    // not find, hence the separate condition for 0.
    query = StoredItemClass()->CreateSelectQuery(
        QString(), parentId ? QStringLiteral("Parent = :Parent") : QStringLiteral("Parent IS NULL"), Storage());
    if (parentId)
        query->SetParamValueByName(QStringLiteral("Parent"), parentId);
}

// The flat list is ordered by Parent alone, so the order by name within a level comes from here. A
// class without the attribute Name gets no sort attributes.
QList<int> TClassifierGroups::GetSortAttrs() const
{
    const TAttrsInfoPtr info = GetClassAttrsInfo(ActualItemClass());
    const int index = info->Values.Find(QStringLiteral("Name"));
    return index >= 0 ? QList<int>{index} : QList<int>{};
}

void TClassiferFolders::GetLoadQuery(IQueryPtr &query)
{
    auto md = std::make_shared<TUserDefinedMetaData>(QStringList{QStringLiteral("Id"), QStringLiteral("Name")},
                                                     QList<TAttrType>{atInt64, atString});
    query = std::make_shared<TUserDefinedQuery>(
        md, TVariantDynMatrix{{TVariant(qint64(TClassifierFolder::UnclassifiedFolderId)), KTr("Неклассифицированные")},
                              {TVariant(qint64(TClassifierFolder::AllFolderId)), KTr("Все")}});
}

// ---------------------------------------------------------------------------

void TClassifierGroupsPlain::GetLoadQuery(IQueryPtr &query)
{
    // GroupsWithParent relies on this order: it reads the groups of one parent as an unbroken run
    // and stops at the first other parent.
    query = StoredItemClass()->CreateSelectQuery(QStringLiteral("Parent"), QString(), Storage());
}

void TClassifierGroupsPlain::Refresh()
{
    // The index holds positions in the old list, so it is emptied together with the scan position
    // before the reload.
    m_firstOfParent.clear();
    m_scanPos = 0;
    TAutoRefreshCollection::Refresh();
}

// The index is filled only as far as a search has to go. With the parents 0, 0, 5, 5, 9 a search
// for 5 records 0 at position 0 and 5 at position 2, stops the scan at 3 and returns items 2 and
// 3. A later search for 9 goes on from 3. An id that is no group's parent runs the scan to the end
// and gives an empty list.
QList<TClassifierGroup *> TClassifierGroupsPlain::GroupsWithParent(TId parentId)
{
    if (!m_firstOfParent.contains(parentId)) {
        for (; HasItem(m_scanPos); ++m_scanPos) {
            const TId p = static_cast<TClassifierGroup *>(GetItem(m_scanPos))->Parent;
            if (!m_firstOfParent.contains(p))
                m_firstOfParent.insert(p, m_scanPos);
            if (p == parentId) {
                // The break skips the loop's own increment, so the position is moved past the
                // found item here.
                ++m_scanPos;
                break;
            }
        }
    }
    QList<TClassifierGroup *> out;
    auto it = m_firstOfParent.constFind(parentId);
    if (it == m_firstOfParent.constEnd())
        return out;
    for (int i = it.value(); HasItem(i); ++i) {
        auto *g = static_cast<TClassifierGroup *>(GetItem(i));
        if (g->Parent != parentId)
            break;
        out << g;
    }
    return out;
}

// ---------------------------------------------------------------------------

std::unique_ptr<TClassifier> TClassifier::Create(const TClass *groupClass, IEditClassifierGroupPtr groupEditor)
{
    auto classifier = std::make_unique<TClassifier>();
    classifier->Init(groupClass, std::move(groupEditor));
    return classifier;
}

// Must run before the child groups are loaded, since TClassifierGroups reads PlainGroups() of the
// root without a null check. A class that is no group class fails the assertion before the members
// are set.
void TClassifier::Init(const TClass *groupClass, IEditClassifierGroupPtr groupEditor)
{
    const TStoredRecordClass *cls = GroupStoredClass(groupClass);
    m_groupClass = groupClass;
    m_editor = std::move(groupEditor);
    // The collection's constructor is given no storage, so the storage is set just ahead of it.
    TStoredRecordCollection::SetPendingStorage(Storage());
    m_plain = std::make_unique<TClassifierGroupsPlain>(nullptr, cls->Coated());
    m_plain->Refresh();
    // The root's key row is made in memory: loading it reads no table.
    TStoredRecordStateWriter writer;
    LoadFromRow(CreateIdRow(0), writer);
}

std::unique_ptr<TObjTree> TClassifier::CreateChildren()
{
    return std::make_unique<TClassiferFolders>(this);
}

// Gives null for an id that is neither folder's. The cast relies on CreateChildren, which makes a
// collection of TClassifierFolder items.
TClassifierFolder *TClassifier::Folder(TId id)
{
    TObjTree *folders = Children();
    for (int i = 0; i < folders->Count(); ++i)
        if (folders->GetNode(i)->Id() == id)
            return static_cast<TClassifierFolder *>(folders->GetNode(i));
    return nullptr;
}

// ---------------------------------------------------------------------------

TClassifierRegistry &GetClassifierRegistry()
{
    static TClassifierRegistry registry;
    return registry;
}

void TClassifierRegistry::Register(const TClass *objectClass, const QString &attrName, const TClass *groupClass)
{
    QList<TClassifierRegistryItem> &items = m_items[groupClass];
    // One object class can be tied to a group class by one attribute only, even if the second name
    // differs; it may still be registered for other group classes. The check comes before the
    // handler is registered, so a refused pair adds no second handler.
    for (const TClassifierRegistryItem &item : std::as_const(items))
        if (item.ObjectClass == objectClass)
            throw EKernel(Format(KTr("Пара классифицируемый объект (%0:s), узел классификатора (%1:s) уже зарегистрирована"),
                                 {objectClass->ClassName(), groupClass->ClassName()}));
    items.append({objectClass, attrName});
    GetStoredRecordOperationHandlers()->Register(
        objectClass, std::make_shared<TClassifiedObjectChangeHandler>(attrName, groupClass));
}

QString TClassifierRegistry::GetGroupAttr(const TClass *objectClass, const TClass *groupClass) const
{
    // The group class is the outer walk, so the nearest group class wins over the nearest object
    // class: a pair of a base object class with this very group class is taken before a pair of
    // the exact object class with a parent group class. The walks end before TClassifierGroup and
    // TStoredObject, and a search without a match throws.
    for (const TClass *g = groupClass; g && g != TClassifierGroup::StaticClass(); g = g->ClassParent()) {
        const QList<TClassifierRegistryItem> items = m_items.value(g);
        for (const TClass *o = objectClass; o && o != TStoredObject::StaticClass(); o = o->ClassParent())
            for (const TClassifierRegistryItem &item : items)
                if (item.ObjectClass == o)
                    return item.AttrName;
    }
    throw EKernel(Format(KTr("Пара классифицируемый объет (%0:s), узел классификатора (%1:s) не найдена"),
                         {objectClass->ClassName(), groupClass->ClassName()}));
}

QList<TClassifierRegistryItem> TClassifierRegistry::GetClassifiedClasses(const TClass *groupClass) const
{
    return m_items.value(groupClass);
}

// ---------------------------------------------------------------------------

namespace {
class TClassifiedObjectState : public TStoredRecordState
{
public:
    QString GroupText;
};
} // namespace

std::unique_ptr<TStoredRecordState> TClassifiedObjectChangeHandler::CreateState(TStoredRecord *record)
{
    auto state = std::make_unique<TClassifiedObjectState>();
    state->GroupText = record->GetAttrValue(m_attrName).AsString();
    return state;
}

// An object is checked when its group has changed to a non-empty one. Saves that keep the group or
// clear it pass without a query. Without a remembered state the old text is empty, so a filled
// group is checked.
void TClassifiedObjectChangeHandler::AfterSave(TStoredRecord *record, bool, TStoredRecordState *state)
{
    auto *old = dynamic_cast<TClassifiedObjectState *>(state);
    const QString oldText = old ? old->GroupText : QString();
    const TVariant group = record->GetAttrValue(m_attrName);
    const QString newText = group.AsString();
    if (oldText == newText || newText.isEmpty())
        return;
    // A row whose Parent is the object's group shows that the group has subgroups. An object moved
    // from group 3 to group 7 is refused if some group has Parent 7.
    if (AnyRow(GroupStoredClass(m_groupClass), QStringLiteral("Parent = :Parent"), QStringLiteral("Parent"),
               group.AsInt64(), record->Storage()))
        throw EGUIException(KTr("Добавлять объекты в родительскую группу классификатора запрещено"));
}

/*
 * Turns a tree of coated objects into nested Begin, WriteValue and End events, and such events
 * back into objects. The writer walks an object depth first and drives the write assistant it was
 * given. The reader passes a destination to a read assistant, which replays its stored form into
 * it. That destination keeps a stack of open elements mirroring the nesting and ties each to an
 * object or collection of the tree being filled. An element with no counterpart stays on the stack
 * with null targets, so its content is skipped while Begin and End still pair up.
 */
#include "UKCoatedObjectStreamer.h"

#include "UKCoatedObjectRegistry.h"
#include "UKException.h"
#include "UKTranslate.h"

namespace {

const TCoatedClass *CoatedClassOf(const TClass *cls)
{
    return cls ? FindCoatedClass(cls) : nullptr;
}

std::unique_ptr<TCoatedObject> CreateCoated(const TCoatedClass *cls)
{
    return cls->Create();
}

} // namespace

const TCoatedClass *FindCoatedClassOfCode(quint16 regCode)
{
    // Code 0 stands for no class and is answered without asking the registry.
    const TClass *cls = regCode ? GetCoatedObjectRegistry().FindClass(regCode) : nullptr;
    return cls ? CoatedClassOf(cls) : nullptr;
}

const TCoatedClass *CoatedClassOfCode(quint16 regCode)
{
    // A registered class that is no coated class still comes out as nullptr, so the caller has to
    // test the result.
    return CoatedClassOf(GetCoatedObjectRegistry().GetClass(regCode));
}

// ---------------------------------------------------------------------------
// Writer

TCoatedObjectWriter::TCoatedObjectWriter(ICoatedObjectWriteAssistantPtr assistant)
    : m_assistant(std::move(assistant))
    , m_meta(Supports<ICoatedObjectWriteMetaDataAssistant>(m_assistant))
{
    // m_meta is null when the assistant takes no class descriptions; DescribeClass tests it before
    // use.
    KernelAssert(m_assistant != nullptr, QStringLiteral("TCoatedObjectWriter: no assistant"));
}

// Class numbers and the record of described classes stay in the writer between calls, so a second
// Write reuses the numbers and does not describe a class again.
void TCoatedObjectWriter::Write(const TCoatedObject *obj)
{
    KernelAssert(obj != nullptr, QStringLiteral("TCoatedObjectWriter::Write: no object"));
    WriteObject(obj, QString());
}

// Numbers the classes in the order they are first met: with an empty table the first gets 0 + 1 =
// 1, the next 2. Zero is left free because the protocol uses it for an unknown class.
int TCoatedObjectWriter::LocalNumber(const TCoatedClass *cls)
{
    if (const auto it = m_numbers.constFind(cls); it != m_numbers.constEnd())
        return it.value();
    const int n = int(m_numbers.size()) + 1;
    m_numbers.insert(cls, n);
    return n;
}

// Sends the description of a class once, just before the first element that needs it. For a
// sub-object or collection this happens while the parent object is still open, so a receiver must
// accept class calls between BeginObject and EndObject.
void TCoatedObjectWriter::DescribeClass(const TCoatedClass *cls)
{
    const int n = LocalNumber(cls);
    if (!m_meta || m_described.contains(n))
        return;
    m_described.insert(n);
    const TAttrsInfoPtr attrs = GetClassAttrsInfo(cls);
    m_meta->BeginClass(n);
    // Values, then collections, then objects: the same order in which WriteBody sends the content.
    for (int i = 0; i < attrs->Values.Count(); ++i) {
        const TAttrInfo *a = attrs->Values.At(i);
        m_meta->DeclareAttr(a->Name, akValue, int(a->AttrType));
    }
    for (int i = 0; i < attrs->Collections.Count(); ++i)
        m_meta->DeclareAttr(attrs->Collections.At(i)->Name, akCollection, 0);
    for (int i = 0; i < attrs->Objects.Count(); ++i)
        m_meta->DeclareAttr(attrs->Objects.At(i)->Name, akObject, 0);
    m_meta->EndClass();
}

// Takes the object's own class, not the declared one of the attribute, so a sub-object of a
// descendant class is written with its full set of attributes.
void TCoatedObjectWriter::WriteObject(const TCoatedObject *obj, const QString &name)
{
    const TCoatedClass *cls = obj->GetCoatedClass();
    DescribeClass(cls);
    const int n = LocalNumber(cls);
    const quint16 r = GetCoatedObjectRegistry().FindCode(cls->Class());
    WriteBody(obj, obj->AttrsInfo(), name, r, n);
}

// The attributes may belong to an ancestor of the object's class. For collection items they are
// those of the item class, so an item of a descendant class is written without its additional
// attributes, although objClass names its real class.
void TCoatedObjectWriter::WriteBody(const TCoatedObject *obj, const TAttrsInfo &attrs,
                                    const QString &name, quint16 regCode, int localNo)
{
    const TCoatedClass *objClass = obj->GetCoatedClass();
    // Stands outside the try because an element whose Begin failed was not opened and must not get
    // an End. What the receiver puts into objClass is not used by the writer.
    m_assistant->BeginObject(localNo, regCode, objClass, name);
    try {
        for (int i = 0; i < attrs.Values.Count(); ++i) {
            const QString &attrName = attrs.Values.At(i)->Name;
            // A null attribute is sent as an explicit Null rather than left out, so the receiver
            // can overwrite an older value.
            m_assistant->WriteValue(attrName, obj->IsAttrIndexNull(i) ? TVariant::Null() : obj->AttrValue(i));
        }
        // Attribute indexes of cls are valid in a descendant, whose own attributes come after.
        for (int i = 0; i < attrs.Collections.Count(); ++i)
            if (const TCoatedCollection *coll = obj->GetCollectionAttr(i))
                WriteCollection(coll, attrs.Collections.At(i)->Name);
        // An absent sub-object or collection gives no event at all, unlike a null value. Present
        // ones recurse through WriteObject.
        for (int i = 0; i < attrs.Objects.Count(); ++i)
            if (const TCoatedObject *sub = obj->GetObjectAttr(i))
                WriteObject(sub, attrs.Objects.At(i)->Name);
    } catch (...) {
        // Closes the element before the exception goes on; as it passes the outer levels each
        // closes its own, and the assistant's Begin and End calls stay balanced.
        m_assistant->EndObject();
        throw;
    }
    m_assistant->EndObject();
}

void TCoatedObjectWriter::WriteCollection(const TCoatedCollection *coll, const QString &name)
{
    const TCoatedClass *itemClass = coll->ActualItemClass();
    // Described even when the collection turns out to be empty, since BeginCollection sends the
    // number of the item class anyway.
    DescribeClass(itemClass);
    const int n = LocalNumber(itemClass);
    const quint16 r = GetCoatedObjectRegistry().FindCode(itemClass->Class());
    // Fetched once and held during the loop, as WriteBody takes the attributes by reference for
    // each item.
    const TAttrsInfoPtr attrs = GetClassAttrsInfo(itemClass);
    const TCoatedClass *objClass = itemClass;
    m_assistant->BeginCollection(n, r, objClass, name);
    try {
        const int count = coll->Count();
        for (int i = 0; i < count; ++i)
            WriteBody(coll->GetItem(i), *attrs, QString(), r, n);
    } catch (...) {
        m_assistant->EndCollection();
        throw;
    }
    m_assistant->EndCollection();
}

// ---------------------------------------------------------------------------
// Reader

TCoatedObjectReader::TCoatedObjectReader(ICoatedObjectReadAssistantPtr assistant)
    : m_assistant(std::move(assistant))
{
    KernelAssert(m_assistant != nullptr, QStringLiteral("TCoatedObjectReader: no assistant"));
}

// Fills the given object, which stays the caller's. Stream items are added to what its collections
// already hold, and values set before a failed or incomplete replay are kept.
bool TCoatedObjectReader::ReadInto(TCoatedObject *obj)
{
    KernelAssert(obj != nullptr, QStringLiteral("TCoatedObjectReader::ReadInto: no object"));
    const auto dest = std::make_shared<TCoatedObjectReaderDest>(obj);
    return m_assistant->Replay(dest);
}

// Sets obj even when the result is false: it then holds the partly filled root, or nullptr when no
// top object began. If the replay throws, obj keeps its former value.
bool TCoatedObjectReader::ReadNew(std::unique_ptr<TCoatedObject> &obj)
{
    // A root created before an exception dies with the destination.
    const auto dest = std::make_shared<TCoatedObjectReaderDest>(nullptr);
    const bool result = m_assistant->Replay(dest);
    obj = dest->TakeCreatedRoot();
    return result;
}

// ---------------------------------------------------------------------------
// Stack-based write assistant

void TCoatedObjectWriteStackItem::Init(quint16, const QString &, const TCoatedClass *&)
{
}

// Descendants that need more state per element return their own item class here; they may then
// cast the items handed to the Do methods.
std::unique_ptr<TCoatedObjectWriteStackItem> TCoatedObjectStackBasedWriteAssistant::NewStackItem()
{
    return std::make_unique<TCoatedObjectWriteStackItem>();
}

// The item joins the stack after Init has succeeded, so during Init the top is still the parent.
// Parent pointers survive growth of the vector, because it moves the owning pointers and not the
// items.
TCoatedObjectWriteStackItem *TCoatedObjectStackBasedWriteAssistant::Push(bool isCollection, quint16 regCode,
                                                                         const QString &name,
                                                                         const TCoatedClass *&objClass)
{
    std::unique_ptr<TCoatedObjectWriteStackItem> item = NewStackItem();
    item->Assistant = this;
    item->IsCollection = isCollection;
    item->Parent = Top();
    item->Init(regCode, name, objClass); // a failing Init frees the item
    m_stack.push_back(std::move(item));
    return m_stack.back().get();
}

std::unique_ptr<TCoatedObjectWriteStackItem> TCoatedObjectStackBasedWriteAssistant::Pop()
{
    KernelAssert(!m_stack.empty(), QStringLiteral("End without Begin"));
    std::unique_ptr<TCoatedObjectWriteStackItem> item = std::move(m_stack.back());
    m_stack.pop_back();
    return item;
}

void TCoatedObjectStackBasedWriteAssistant::BeginCollection(int localClassNo, quint16 regCode,
                                                            const TCoatedClass *&objClass, const QString &name)
{
    // A collection is an attribute, so it needs an open object around it and can be neither the
    // top element nor a direct child of another collection.
    KernelAssert(!m_stack.empty() && !Top()->IsCollection, QStringLiteral("BeginCollection outside an object"));
    TCoatedObjectWriteStackItem *item = Push(true, regCode, name, objClass);
    DoBeginCollection(localClassNo, regCode, item, objClass, name);
}

void TCoatedObjectStackBasedWriteAssistant::EndCollection()
{
    // Popped first, so that in DoEndCollection the top is already the enclosing object; the item
    // itself lives until this method returns. EndObject works the same way.
    std::unique_ptr<TCoatedObjectWriteStackItem> item = Pop();
    DoEndCollection(item.get());
}

void TCoatedObjectStackBasedWriteAssistant::BeginObject(int localClassNo, quint16 regCode,
                                                        const TCoatedClass *&objClass, const QString &name)
{
    // The surroundings are not checked, because an object may open at the top, as an item of a
    // collection or as an attribute of another object.
    TCoatedObjectWriteStackItem *item = Push(false, regCode, name, objClass);
    DoBeginObject(localClassNo, regCode, item, objClass, name);
}

void TCoatedObjectStackBasedWriteAssistant::EndObject()
{
    std::unique_ptr<TCoatedObjectWriteStackItem> item = Pop();
    DoEndObject(item.get());
}

void TCoatedObjectStackBasedWriteAssistant::WriteValue(const QString &name, const TVariant &value)
{
    KernelAssert(!m_stack.empty() && !Top()->IsCollection, QStringLiteral("WriteValue outside an object"));
    DoWriteValue(name, value, Top());
}

// ---------------------------------------------------------------------------
// Reader destination

TCoatedCollection *TCoatedObjectReaderDestStackItem::FindCollectionInParent(const QString &name,
                                                                            const TCoatedClass *&objClass) const
{
    // The cast holds because the destination's NewStackItem makes items of this class.
    const auto *parent = static_cast<const TCoatedObjectReaderDestStackItem *>(Parent);
    if (!parent || !parent->Object)
        return nullptr;
    const int index = parent->Object->AttrsInfo().Collections.Find(name);
    if (index < 0)
        return nullptr;
    TCoatedCollection *coll = parent->Object->GetCollectionAttr(index);
    // When the sender names a class, the collection's item class must inherit from it; otherwise
    // the collection is treated as missing and its items are skipped.
    if (!coll || (objClass && !coll->ActualItemClass()->InheritsFrom(objClass)))
        return nullptr;
    objClass = coll->ActualItemClass();
    return coll;
}

// Picks the target by the kind of parent: none means the root, a collection means a new item, an
// object means one of its sub-objects. If nothing fits, Object and Collection stay null, and
// elements nested below find nothing either.
void TCoatedObjectReaderDestStackItem::Init(quint16 regCode, const QString &name, const TCoatedClass *&objClass)
{
    auto *dest = static_cast<TCoatedObjectReaderDest *>(Assistant);
    const auto *parent = static_cast<const TCoatedObjectReaderDestStackItem *>(Parent);
    if (IsCollection) {
        Collection = FindCollectionInParent(name, objClass);
        return;
    }
    if (!parent) {
        // A root that does not descend from the class named is left untouched, and the content is
        // skipped without an error.
        if (dest->m_root) {
            if (!objClass || dest->m_root->GetCoatedClass()->InheritsFrom(objClass))
                Object = dest->m_root;
        } else {
            const TCoatedClass *cls = objClass ? objClass : CoatedClassOfCode(regCode);
            // An unregistered code has already raised in CoatedClassOfCode; this catches a
            // registered class that is not coated.
            if (!cls)
                RaiseKernelErrorFmt(KTr("Класс с кодом %d не зарегистрирован"), {int(regCode)});
            dest->m_createdRoot = CreateCoated(cls);
            dest->m_root = dest->m_createdRoot.get();
            Object = dest->m_root;
        }
    } else if (parent->Collection) {
        // The class is tested before Add, so an unsuitable item leaves no empty one behind.
        if (!objClass || parent->Collection->ActualItemClass()->InheritsFrom(objClass))
            Object = parent->Collection->Add();
    } else if (parent->Object) {
        // Sub-objects are not created here; the stream fills the one the parent already has, and
        // content for a null one is skipped.
        const int index = parent->Object->AttrsInfo().Objects.Find(name);
        if (index >= 0) {
            TCoatedObject *sub = parent->Object->GetObjectAttr(index);
            if (sub && (!objClass || sub->GetCoatedClass()->InheritsFrom(objClass)))
                Object = sub;
        }
    }
    // Tells the sender the class really used. For a skipped element objClass stays as it came.
    if (Object)
        objClass = Object->GetCoatedClass();
}

TCoatedObjectReaderDest::TCoatedObjectReaderDest(TCoatedObject *root)
    : m_root(root)
{
}

std::unique_ptr<TCoatedObjectWriteStackItem> TCoatedObjectReaderDest::NewStackItem()
{
    return std::make_unique<TCoatedObjectReaderDestStackItem>();
}

// Names the object does not know and read-only attributes are passed over without an error, so a
// stream may carry more than the object can take.
void TCoatedObjectReaderDest::DoWriteValue(const QString &name, const TVariant &value,
                                           TCoatedObjectWriteStackItem *item)
{
    TCoatedObject *obj = static_cast<TCoatedObjectReaderDestStackItem *>(item)->Object;
    if (!obj)
        return;
    const int index = obj->FindAttr(name);
    if (index < 0 || obj->AttrsInfo().Values.At(index)->ReadOnly)
        return;
    obj->SetAttrValueByIndex(index, value);
}

// ---------------------------------------------------------------------------
// Hosted write assistant

TCoatedObjectHostedWriteAssistant::TCoatedObjectHostedWriteAssistant(ICoatedObjectWriteAssistantPtr hosted)
    : m_hosted(std::move(hosted))
    , m_hostedMeta(Supports<ICoatedObjectWriteMetaDataAssistant>(m_hosted))
{
    KernelAssert(m_hosted != nullptr, QStringLiteral("TCoatedObjectHostedWriteAssistant: nothing hosted"));
}

// This class offers the description interface whatever it hosts, so a writer will send class calls
// to it. They end here when the hosted assistant does not take them.
void TCoatedObjectHostedWriteAssistant::BeginClass(int localClassNo)
{
    if (m_hostedMeta)
        m_hostedMeta->BeginClass(localClassNo);
}

void TCoatedObjectHostedWriteAssistant::EndClass()
{
    if (m_hostedMeta)
        m_hostedMeta->EndClass();
}

void TCoatedObjectHostedWriteAssistant::DeclareAttr(const QString &name, int kind, int typeCode)
{
    if (m_hostedMeta)
        m_hostedMeta->DeclareAttr(name, kind, typeCode);
}

// objClass is passed on by reference, so the hosted assistant's answer gets back to the sender.
void TCoatedObjectHostedWriteAssistant::BeginCollection(int localClassNo, quint16 regCode,
                                                        const TCoatedClass *&objClass, const QString &name)
{
    m_hosted->BeginCollection(localClassNo, regCode, objClass, name);
}

void TCoatedObjectHostedWriteAssistant::BeginObject(int localClassNo, quint16 regCode,
                                                    const TCoatedClass *&objClass, const QString &name)
{
    m_hosted->BeginObject(localClassNo, regCode, objClass, name);
}

void TCoatedObjectHostedWriteAssistant::EndCollection()
{
    m_hosted->EndCollection();
}

void TCoatedObjectHostedWriteAssistant::EndObject()
{
    m_hosted->EndObject();
}

void TCoatedObjectHostedWriteAssistant::WriteValue(const QString &name, const TVariant &value)
{
    m_hosted->WriteValue(name, value);
}

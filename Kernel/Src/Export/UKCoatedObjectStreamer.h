#pragma once
// Coated objects as a stream of events and back: a writer walks an object
// tree and feeds a write assistant; a read assistant replays some stored form
// into any write assistant; the reader destination rebuilds coated objects.

#include "UKCoatedObject.h"

#include <QHash>
#include <QSet>
#include <memory>
#include <vector>

// The event protocol. LocalClassNo numbers the classes of one stream from 1
// (0: unknown); RegCode is the class code (0: none); ObjClass goes in as the
// class the sender knows (nullptr: none) and comes out as the class the
// receiver used; Name is the attribute name, empty for the top object and
// for collection items.
class ICoatedObjectWriteAssistant : public virtual IInterface
{
public:
    virtual void BeginCollection(int localClassNo, quint16 regCode, const TCoatedClass *&objClass,
                                 const QString &name) = 0;
    virtual void EndCollection() = 0;
    virtual void BeginObject(int localClassNo, quint16 regCode, const TCoatedClass *&objClass,
                             const QString &name) = 0;
    virtual void EndObject() = 0;
    virtual void WriteValue(const QString &name, const TVariant &value) = 0;
};
using ICoatedObjectWriteAssistantPtr = std::shared_ptr<ICoatedObjectWriteAssistant>;

// Optional on a write assistant: class descriptions. Kind is the TAttrKind;
// TypeCode the TAttrType of a value attribute, else 0.
class ICoatedObjectWriteMetaDataAssistant : public virtual IInterface
{
public:
    virtual void BeginClass(int localClassNo) = 0;
    virtual void DeclareAttr(const QString &name, int kind, int typeCode) = 0;
    virtual void EndClass() = 0;
};
using ICoatedObjectWriteMetaDataAssistantPtr = std::shared_ptr<ICoatedObjectWriteMetaDataAssistant>;

class ICoatedObjectReadAssistant : public virtual IInterface
{
public:
    // Tells whether a complete top object was read.
    virtual bool Replay(const ICoatedObjectWriteAssistantPtr &dest) = 0;
};
using ICoatedObjectReadAssistantPtr = std::shared_ptr<ICoatedObjectReadAssistant>;

class ICoatedObjectWriter : public virtual IInterface
{
public:
    virtual void Write(const TCoatedObject *obj) = 0;
};

class ICoatedObjectReader : public virtual IInterface
{
public:
    virtual bool ReadInto(TCoatedObject *obj) = 0;
    virtual bool ReadNew(std::unique_ptr<TCoatedObject> &obj) = 0;
};

// The coated class registered under the code; nullptr when none is or when
// the registered class is no coated class.
const TCoatedClass *FindCoatedClassOfCode(quint16 regCode);
// The same, but a code not registered raises the registry's error.
const TCoatedClass *CoatedClassOfCode(quint16 regCode);

class TCoatedObjectWriter : public ICoatedObjectWriter
{
public:
    explicit TCoatedObjectWriter(ICoatedObjectWriteAssistantPtr assistant);
    void Write(const TCoatedObject *obj) override;

private:
    void WriteObject(const TCoatedObject *obj, const QString &name);
    void WriteBody(const TCoatedObject *obj, const TAttrsInfo &attrs, const QString &name, quint16 regCode,
                   int localNo);
    void WriteCollection(const TCoatedCollection *coll, const QString &name);
    void DescribeClass(const TCoatedClass *cls);
    int LocalNumber(const TCoatedClass *cls);

    ICoatedObjectWriteAssistantPtr m_assistant;
    ICoatedObjectWriteMetaDataAssistantPtr m_meta;
    QHash<const TCoatedClass *, int> m_numbers;
    QSet<int> m_described;
};

class TCoatedObjectReader : public ICoatedObjectReader
{
public:
    explicit TCoatedObjectReader(ICoatedObjectReadAssistantPtr assistant);
    bool ReadInto(TCoatedObject *obj) override;
    bool ReadNew(std::unique_ptr<TCoatedObject> &obj) override;

private:
    ICoatedObjectReadAssistantPtr m_assistant;
};

class TCoatedObjectStackBasedWriteAssistant;

// One open object or collection of a stack-based assistant.
class TCoatedObjectWriteStackItem : public TObject
{
    K_CLASS(TCoatedObjectWriteStackItem, TObject)
public:
    TCoatedObjectWriteStackItem() = default;
    virtual void Init(quint16 regCode, const QString &name, const TCoatedClass *&objClass);

    TCoatedObjectStackBasedWriteAssistant *Assistant = nullptr;
    bool IsCollection = false;
    TCoatedObjectWriteStackItem *Parent = nullptr; // nullptr for the top object
};

class TCoatedObjectStackBasedWriteAssistant : public ICoatedObjectWriteAssistant
{
public:
    void BeginCollection(int localClassNo, quint16 regCode, const TCoatedClass *&objClass,
                         const QString &name) override;
    void EndCollection() override;
    void BeginObject(int localClassNo, quint16 regCode, const TCoatedClass *&objClass,
                     const QString &name) override;
    void EndObject() override;
    void WriteValue(const QString &name, const TVariant &value) override;

    int StackDepth() const { return int(m_stack.size()); }

protected:
    virtual void DoBeginCollection(int, quint16, TCoatedObjectWriteStackItem *, const TCoatedClass *&,
                                   const QString &)
    {
    }
    virtual void DoEndCollection(TCoatedObjectWriteStackItem *) {}
    virtual void DoBeginObject(int, quint16, TCoatedObjectWriteStackItem *, const TCoatedClass *&, const QString &)
    {
    }
    virtual void DoEndObject(TCoatedObjectWriteStackItem *) {}
    virtual void DoWriteValue(const QString &, const TVariant &, TCoatedObjectWriteStackItem *) {}
    // The stack item of this assistant's kind.
    virtual std::unique_ptr<TCoatedObjectWriteStackItem> NewStackItem();

    TCoatedObjectWriteStackItem *Top() const { return m_stack.empty() ? nullptr : m_stack.back().get(); }

private:
    TCoatedObjectWriteStackItem *Push(bool isCollection, quint16 regCode, const QString &name,
                                      const TCoatedClass *&objClass);
    std::unique_ptr<TCoatedObjectWriteStackItem> Pop();

    std::vector<std::unique_ptr<TCoatedObjectWriteStackItem>> m_stack;
};

// Stands for the object or collection of the destination that a stream
// element fills; both nullptr when the element has no counterpart.
class TCoatedObjectReaderDestStackItem : public TCoatedObjectWriteStackItem
{
    K_CLASS(TCoatedObjectReaderDestStackItem, TCoatedObjectWriteStackItem)
public:
    void Init(quint16 regCode, const QString &name, const TCoatedClass *&objClass) override;
    // The collection attribute Name of the parent item's object.
    TCoatedCollection *FindCollectionInParent(const QString &name, const TCoatedClass *&objClass) const;

    TCoatedObject *Object = nullptr;
    TCoatedCollection *Collection = nullptr;
};

// Builds coated objects from the events: into the root given, or into a new
// root made from the stream's class, which the destination owns until taken.
class TCoatedObjectReaderDest : public TCoatedObjectStackBasedWriteAssistant
{
public:
    explicit TCoatedObjectReaderDest(TCoatedObject *root = nullptr);

    TCoatedObject *Root() const { return m_root; }
    std::unique_ptr<TCoatedObject> TakeCreatedRoot() { return std::move(m_createdRoot); }

protected:
    void DoWriteValue(const QString &name, const TVariant &value, TCoatedObjectWriteStackItem *item) override;
    std::unique_ptr<TCoatedObjectWriteStackItem> NewStackItem() override;

private:
    friend class TCoatedObjectReaderDestStackItem;
    TCoatedObject *m_root;
    std::unique_ptr<TCoatedObject> m_createdRoot;
};

// Sits between a source and another assistant; every call is forwarded
// unchanged, the class calls only when the hosted assistant takes them.
class TCoatedObjectHostedWriteAssistant : public ICoatedObjectWriteAssistant,
                                          public ICoatedObjectWriteMetaDataAssistant
{
public:
    explicit TCoatedObjectHostedWriteAssistant(ICoatedObjectWriteAssistantPtr hosted);

    void BeginClass(int localClassNo) override;
    void EndClass() override;
    void DeclareAttr(const QString &name, int kind, int typeCode) override;
    void BeginCollection(int localClassNo, quint16 regCode, const TCoatedClass *&objClass,
                         const QString &name) override;
    void BeginObject(int localClassNo, quint16 regCode, const TCoatedClass *&objClass,
                     const QString &name) override;
    void EndCollection() override;
    void EndObject() override;
    void WriteValue(const QString &name, const TVariant &value) override;

protected:
    const ICoatedObjectWriteAssistantPtr &Hosted() const { return m_hosted; }

private:
    ICoatedObjectWriteAssistantPtr m_hosted;
    ICoatedObjectWriteMetaDataAssistantPtr m_hostedMeta;
};

#include "UKSparseArray.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKVariant.h"

namespace {

QString MissingItemText(qint64 key)
{
    return Format(KTr("Элемент с индексом %d не существует."), {key});
}

// Two owners of one object would free it twice.
[[noreturn]] void RaiseOwnerClone()
{
    RaiseKernelError(KTr("Контейнер, владеющий объектами, нельзя копировать."));
}

} // namespace

ESparseArray::ESparseArray(qint64 key)
    : Exception(MissingItemText(key))
    , Key(key)
{
}

// TCustomSparseArray

TCustomSparseArray::TCustomSparseArray() = default;

TCustomSparseArray::~TCustomSparseArray() = default;

bool TCustomSparseArray::Exists(qint64 key) const
{
    void *slot = nullptr;
    return m_tree.Find(key, slot);
}

bool TCustomSparseArray::Remove(qint64 key)
{
    if (!Exists(key))
        return false;
    DeleteItem(key);
    return true;
}

void TCustomSparseArray::DeleteItem(qint64 key)
{
    void *slot = nullptr;
    if (!m_tree.Find(key, slot))
        RaiseKernelError(MissingItemText(key));
    // Unlinked before the release, so a destructor that looks back into the
    // array finds a consistent tree.
    m_tree.Delete(key);
    ReleaseSlot(slot);
}

void TCustomSparseArray::Clear()
{
    QList<void *> released;
    released.reserve(m_tree.Count());
    m_tree.ForEach([&released](qint64, void *slot) { released.append(slot); });
    m_tree.Clear();
    for (void *slot : released)
        ReleaseSlot(slot);
}

TInt64DynArray TCustomSparseArray::Keys() const
{
    return m_tree.Keys();
}

int TCustomSparseArray::Count() const
{
    return m_tree.Count();
}

void TCustomSparseArray::ReleaseSlot(void *)
{
}

void TCustomSparseArray::PutSlot(qint64 key, void *slot)
{
    void *old = nullptr;
    if (m_tree.Find(key, old) && old != slot)
        ReleaseSlot(old);
    m_tree.Put(key, slot);
}

void TCustomSparseArray::RaiseMissing(qint64 key) const
{
    throw ESparseArray(key);
}

// TObjectSparseArray

TObjectSparseArray::TObjectSparseArray() = default;

TObject *TObjectSparseArray::GetItem(qint64 key)
{
    return GetValue<TObject *>(key);
}

void TObjectSparseArray::PutItem(qint64 key, TObject *value)
{
    PutSlot(key, value);
}

void TObjectSparseArray::CopyItemFrom(const TObjectSparseArray &source, qint64 key)
{
    PutItem(key, source.GetValue<TObject *>(key));
}

bool TObjectSparseArray::TryGet(qint64 key, TObject *&value) const
{
    return TryGetValue(key, value);
}

TObject *TObjectSparseArray::GetDef(qint64 key, TObject *def) const
{
    TObject *value = nullptr;
    return TryGetValue(key, value) ? value : def;
}

IObjectSparseArrayPtr TObjectSparseArray::Clone() const
{
    std::shared_ptr<TObjectSparseArray> copy = NewEmpty();
    for (qint64 key : Keys())
        copy->CopyItemFrom(*this, key);
    return copy;
}

std::shared_ptr<TObjectSparseArray> TObjectSparseArray::NewEmpty() const
{
    return std::make_shared<TObjectSparseArray>();
}

// TReferencedItemSparseArray

TReferencedItemSparseArray::TReferencedItemSparseArray() = default;

void TReferencedItemSparseArray::ReleaseSlot(void *slot)
{
    ReleaseItem(static_cast<TObject *>(slot));
}

// TObjectOwnerSparseArray

TObjectOwnerSparseArray::TObjectOwnerSparseArray() = default;

TObjectOwnerSparseArray::~TObjectOwnerSparseArray()
{
    TCustomSparseArray::Clear();
}

void TObjectOwnerSparseArray::ReleaseItem(TObject *value)
{
    delete value;
}

IObjectSparseArrayPtr TObjectOwnerSparseArray::Clone() const
{
    RaiseOwnerClone();
}

// TSelfFilledObjectSparseArray

TSelfFilledObjectSparseArray::TSelfFilledObjectSparseArray(IObjectSparseArrayFillerPtr filler)
    : m_filler(std::move(filler))
{
}

TObject *TSelfFilledObjectSparseArray::GetItem(qint64 key)
{
    TObject *value = nullptr;
    if (TryGetValue(key, value))
        return value;
    if (!m_filler)
        RaiseMissing(key);
    std::unique_ptr<TObject> created(m_filler->CreateObject(key));
    PutItem(key, created.get());
    return created.release();
}

// TStringSparseArray

TStringSparseArray::TStringSparseArray() = default;

TStringSparseArray::~TStringSparseArray()
{
    TCustomSparseArray::Clear();
}

QString TStringSparseArray::GetString(qint64 key)
{
    return GetValue<QString>(key);
}

void TStringSparseArray::PutItem(qint64 key, const QString &value)
{
    PutValue(key, value);
}

void TStringSparseArray::CopyItemFrom(const TStringSparseArray &source, qint64 key)
{
    PutItem(key, source.GetValue<QString>(key));
}

bool TStringSparseArray::TryGetString(qint64 key, QString &value) const
{
    return TryGetValue(key, value);
}

QString TStringSparseArray::GetDef(qint64 key, const QString &def) const
{
    QString value;
    return TryGetValue(key, value) ? value : def;
}

IStringSparseArrayPtr TStringSparseArray::Clone() const
{
    std::shared_ptr<TStringSparseArray> copy = NewEmpty();
    for (qint64 key : Keys())
        copy->CopyItemFrom(*this, key);
    return copy;
}

void TStringSparseArray::ReleaseSlot(void *slot)
{
    KernelDetail::TSlot<QString>::Free(slot);
}

std::shared_ptr<TStringSparseArray> TStringSparseArray::NewEmpty() const
{
    return std::make_shared<TStringSparseArray>();
}

// TSelfFilledStringSparseArray

TSelfFilledStringSparseArray::TSelfFilledStringSparseArray(IStringSparseArrayFillerPtr filler)
    : m_filler(std::move(filler))
{
}

QString TSelfFilledStringSparseArray::GetString(qint64 key)
{
    QString value;
    if (TryGetValue(key, value))
        return value;
    if (!m_filler)
        RaiseMissing(key);
    value = m_filler->GetString(key);
    PutItem(key, value);
    return value;
}

std::shared_ptr<TStringSparseArray> TSelfFilledStringSparseArray::NewEmpty() const
{
    return std::make_shared<TSelfFilledStringSparseArray>(m_filler);
}

// TFloatSparseArray

TFloatSparseArray::TFloatSparseArray() = default;

TFloatSparseArray::~TFloatSparseArray()
{
    TCustomSparseArray::Clear();
}

double TFloatSparseArray::GetFloat(qint64 key)
{
    return GetValue<double>(key);
}

void TFloatSparseArray::PutItem(qint64 key, double value)
{
    PutValue(key, value);
}

void TFloatSparseArray::CopyItemFrom(const TFloatSparseArray &source, qint64 key)
{
    PutItem(key, source.GetValue<double>(key));
}

bool TFloatSparseArray::TryGetFloat(qint64 key, double &value) const
{
    return TryGetValue(key, value);
}

double TFloatSparseArray::GetDef(qint64 key, double def) const
{
    double value = 0;
    return TryGetValue(key, value) ? value : def;
}

IFloatSparseArrayPtr TFloatSparseArray::Clone() const
{
    auto copy = std::make_shared<TFloatSparseArray>();
    for (qint64 key : Keys())
        copy->CopyItemFrom(*this, key);
    return copy;
}

void TFloatSparseArray::ReleaseSlot(void *slot)
{
    KernelDetail::TSlot<double>::Free(slot);
}

// TIntegerSparseArray

TIntegerSparseArray::TIntegerSparseArray() = default;

qint32 TIntegerSparseArray::GetInteger(qint64 key)
{
    return GetValue<qint32>(key);
}

void TIntegerSparseArray::PutItem(qint64 key, qint32 value)
{
    PutValue(key, value);
}

void TIntegerSparseArray::CopyItemFrom(const TIntegerSparseArray &source, qint64 key)
{
    PutItem(key, source.GetValue<qint32>(key));
}

bool TIntegerSparseArray::TryGetInteger(qint64 key, qint32 &value) const
{
    return TryGetValue(key, value);
}

qint32 TIntegerSparseArray::GetDef(qint64 key, qint32 def) const
{
    qint32 value = 0;
    return TryGetValue(key, value) ? value : def;
}

IIntegerSparseArrayPtr TIntegerSparseArray::Clone() const
{
    auto copy = std::make_shared<TIntegerSparseArray>();
    for (qint64 key : Keys())
        copy->CopyItemFrom(*this, key);
    return copy;
}

// TInterfaceSparseArray

TInterfaceSparseArray::TInterfaceSparseArray() = default;

TInterfaceSparseArray::~TInterfaceSparseArray()
{
    TCustomSparseArray::Clear();
}

IInterfacePtr TInterfaceSparseArray::GetInterface(qint64 key)
{
    return GetValue<IInterfacePtr>(key);
}

void TInterfaceSparseArray::PutItem(qint64 key, const IInterfacePtr &value)
{
    PutValue(key, value);
}

void TInterfaceSparseArray::CopyItemFrom(const TInterfaceSparseArray &source, qint64 key)
{
    PutItem(key, source.GetValue<IInterfacePtr>(key));
}

bool TInterfaceSparseArray::TryGetInterface(qint64 key, IInterfacePtr &value) const
{
    return TryGetValue(key, value);
}

IInterfacePtr TInterfaceSparseArray::GetDef(qint64 key, const IInterfacePtr &def) const
{
    IInterfacePtr value;
    return TryGetValue(key, value) ? value : def;
}

IInterfaceSparseArrayPtr TInterfaceSparseArray::Clone() const
{
    auto copy = std::make_shared<TInterfaceSparseArray>();
    for (qint64 key : Keys())
        copy->CopyItemFrom(*this, key);
    return copy;
}

void TInterfaceSparseArray::ReleaseSlot(void *slot)
{
    KernelDetail::TSlot<IInterfacePtr>::Free(slot);
}

IObjectSparseArrayPtr CreateIdSet(const TInt64DynArray &ids)
{
    auto set = std::make_shared<TObjectSparseArray>();
    for (qint64 id : ids)
        set->Put(id, nullptr);
    return set;
}

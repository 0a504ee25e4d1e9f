#include "UKMap.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKVariant.h"

namespace {

QString MissingItemText(const QString &key)
{
    return Format(KTr("Объект с ключом \"%s\" не существует."), {key});
}

// Two owners of one object would free it twice.
[[noreturn]] void RaiseOwnerClone()
{
    RaiseKernelError(KTr("Контейнер, владеющий объектами, нельзя копировать."));
}

QString UpperAscii(const QString &key)
{
    QString result = key;
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            c = QChar(char16_t(u - (u'a' - u'A')));
    }
    return result;
}

} // namespace

EMap::EMap(const QString &key)
    : Exception(MissingItemText(key))
    , Key(key)
{
}

// TCustomMap

TCustomMap::TCustomMap(int keyMode)
    : m_keyMode(keyMode)
{
}

TCustomMap::~TCustomMap() = default;

QString TCustomMap::TransformKey(const QString &key) const
{
    switch (m_keyMode) {
    case 1:
        return UpperAscii(key);
    case 2:
        return key.toUpper();
    default:
        return key;
    }
}

bool TCustomMap::Exists(const QString &key) const
{
    void *slot = nullptr;
    return m_tree.Find(TransformKey(key), slot);
}

bool TCustomMap::Remove(const QString &key)
{
    if (!Exists(key))
        return false;
    DeleteItem(key);
    return true;
}

void TCustomMap::DeleteItem(const QString &key)
{
    const QString storedKey = TransformKey(key);
    void *slot = nullptr;
    if (!m_tree.Find(storedKey, slot))
        RaiseKernelError(MissingItemText(key));
    // Unlinked before the release, so a destructor that looks back into the
    // map finds a consistent tree.
    m_tree.Delete(storedKey);
    ReleaseSlot(slot);
}

void TCustomMap::Clear()
{
    QList<void *> released;
    released.reserve(m_tree.Count());
    m_tree.ForEach([&released](const QString &, void *slot) { released.append(slot); });
    m_tree.Clear();
    for (void *slot : released)
        ReleaseSlot(slot);
}

TStringDynArray TCustomMap::Keys() const
{
    return m_tree.Keys();
}

int TCustomMap::Count() const
{
    return m_tree.Count();
}

void TCustomMap::ReleaseSlot(void *)
{
}

void TCustomMap::PutSlot(const QString &storedKey, void *slot)
{
    void *old = nullptr;
    if (m_tree.Find(storedKey, old) && old != slot)
        ReleaseSlot(old);
    m_tree.Put(storedKey, slot);
}

void TCustomMap::RaiseMissing(const QString &key) const
{
    throw EMap(key);
}

// TObjectMap

TObjectMap::TObjectMap(int keyMode)
    : TCustomMap(keyMode)
{
}

TObject *TObjectMap::GetItem(const QString &key)
{
    return GetValue<TObject *>(key);
}

void TObjectMap::PutItem(const QString &key, TObject *value)
{
    PutSlot(TransformKey(key), value);
}

void TObjectMap::CopyItemFrom(const TObjectMap &source, const QString &key)
{
    PutItem(key, source.GetValue<TObject *>(key));
}

bool TObjectMap::TryGet(const QString &key, TObject *&value) const
{
    return TryGetValue(key, value);
}

TObject *TObjectMap::GetDef(const QString &key, TObject *def) const
{
    TObject *value = nullptr;
    return TryGetValue(key, value) ? value : def;
}

IObjectMapPtr TObjectMap::Clone() const
{
    std::shared_ptr<TObjectMap> copy = NewEmpty();
    for (const QString &key : Keys())
        copy->CopyItemFrom(*this, key);
    return copy;
}

std::shared_ptr<TObjectMap> TObjectMap::NewEmpty() const
{
    return std::make_shared<TObjectMap>(KeyMode());
}

// TReferencedItemMap

TReferencedItemMap::TReferencedItemMap(int keyMode)
    : TObjectMap(keyMode)
{
}

void TReferencedItemMap::ReleaseSlot(void *slot)
{
    ReleaseItem(static_cast<TObject *>(slot));
}

// TObjectOwnerMap

TObjectOwnerMap::TObjectOwnerMap(int keyMode)
    : TReferencedItemMap(keyMode)
{
}

TObjectOwnerMap::~TObjectOwnerMap()
{
    TCustomMap::Clear();
}

void TObjectOwnerMap::ReleaseItem(TObject *value)
{
    delete value;
}

IObjectMapPtr TObjectOwnerMap::Clone() const
{
    RaiseOwnerClone();
}

// TSelfFilledObjectMap

TSelfFilledObjectMap::TSelfFilledObjectMap(IObjectMapFillerPtr filler, int keyMode)
    : TObjectOwnerMap(keyMode)
    , m_filler(std::move(filler))
{
}

TObject *TSelfFilledObjectMap::GetItem(const QString &key)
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

// TStringMap

TStringMap::TStringMap(int keyMode)
    : TCustomMap(keyMode)
{
}

TStringMap::~TStringMap()
{
    TCustomMap::Clear();
}

QString TStringMap::GetString(const QString &key)
{
    return GetValue<QString>(key);
}

void TStringMap::PutItem(const QString &key, const QString &value)
{
    PutValue(key, value);
}

void TStringMap::CopyItemFrom(const TStringMap &source, const QString &key)
{
    PutItem(key, source.GetValue<QString>(key));
}

bool TStringMap::TryGetString(const QString &key, QString &value) const
{
    return TryGetValue(key, value);
}

QString TStringMap::GetDef(const QString &key, const QString &def) const
{
    QString value;
    return TryGetValue(key, value) ? value : def;
}

IStringMapPtr TStringMap::Clone() const
{
    std::shared_ptr<TStringMap> copy = NewEmpty();
    for (const QString &key : Keys())
        copy->CopyItemFrom(*this, key);
    return copy;
}

void TStringMap::ReleaseSlot(void *slot)
{
    KernelDetail::TSlot<QString>::Free(slot);
}

std::shared_ptr<TStringMap> TStringMap::NewEmpty() const
{
    return std::make_shared<TStringMap>(KeyMode());
}

// TDefValueStringMap

TDefValueStringMap::TDefValueStringMap(const QString &defValue, int keyMode)
    : TStringMap(keyMode)
    , m_defValue(defValue)
{
}

QString TDefValueStringMap::GetString(const QString &key)
{
    return GetDef(key, m_defValue);
}

std::shared_ptr<TStringMap> TDefValueStringMap::NewEmpty() const
{
    return std::make_shared<TDefValueStringMap>(m_defValue, KeyMode());
}

// TFloatMap

TFloatMap::TFloatMap(int keyMode)
    : TCustomMap(keyMode)
{
}

TFloatMap::~TFloatMap()
{
    TCustomMap::Clear();
}

double TFloatMap::GetFloat(const QString &key)
{
    return GetValue<double>(key);
}

void TFloatMap::PutItem(const QString &key, double value)
{
    PutValue(key, value);
}

void TFloatMap::CopyItemFrom(const TFloatMap &source, const QString &key)
{
    PutItem(key, source.GetValue<double>(key));
}

bool TFloatMap::TryGetFloat(const QString &key, double &value) const
{
    return TryGetValue(key, value);
}

double TFloatMap::GetDef(const QString &key, double def) const
{
    double value = 0;
    return TryGetValue(key, value) ? value : def;
}

IFloatMapPtr TFloatMap::Clone() const
{
    auto copy = std::make_shared<TFloatMap>(KeyMode());
    for (const QString &key : Keys())
        copy->CopyItemFrom(*this, key);
    return copy;
}

void TFloatMap::ReleaseSlot(void *slot)
{
    KernelDetail::TSlot<double>::Free(slot);
}

// TIntegerMap

TIntegerMap::TIntegerMap(int keyMode)
    : TCustomMap(keyMode)
{
}

qint32 TIntegerMap::GetInteger(const QString &key)
{
    return GetValue<qint32>(key);
}

void TIntegerMap::PutItem(const QString &key, qint32 value)
{
    PutValue(key, value);
}

void TIntegerMap::CopyItemFrom(const TIntegerMap &source, const QString &key)
{
    PutItem(key, source.GetValue<qint32>(key));
}

bool TIntegerMap::TryGetInteger(const QString &key, qint32 &value) const
{
    return TryGetValue(key, value);
}

qint32 TIntegerMap::GetDef(const QString &key, qint32 def) const
{
    qint32 value = 0;
    return TryGetValue(key, value) ? value : def;
}

IIntegerMapPtr TIntegerMap::Clone() const
{
    auto copy = std::make_shared<TIntegerMap>(KeyMode());
    for (const QString &key : Keys())
        copy->CopyItemFrom(*this, key);
    return copy;
}

// TInterfaceMap

TInterfaceMap::TInterfaceMap(int keyMode)
    : TCustomMap(keyMode)
{
}

TInterfaceMap::~TInterfaceMap()
{
    TCustomMap::Clear();
}

IInterfacePtr TInterfaceMap::GetInterface(const QString &key)
{
    return GetValue<IInterfacePtr>(key);
}

void TInterfaceMap::PutItem(const QString &key, const IInterfacePtr &value)
{
    PutValue(key, value);
}

void TInterfaceMap::CopyItemFrom(const TInterfaceMap &source, const QString &key)
{
    PutItem(key, source.GetValue<IInterfacePtr>(key));
}

bool TInterfaceMap::TryGetInterface(const QString &key, IInterfacePtr &value) const
{
    return TryGetValue(key, value);
}

IInterfacePtr TInterfaceMap::GetDef(const QString &key, const IInterfacePtr &def) const
{
    IInterfacePtr value;
    return TryGetValue(key, value) ? value : def;
}

IInterfaceMapPtr TInterfaceMap::Clone() const
{
    std::shared_ptr<TInterfaceMap> copy = NewEmpty();
    for (const QString &key : Keys())
        copy->CopyItemFrom(*this, key);
    return copy;
}

void TInterfaceMap::ReleaseSlot(void *slot)
{
    KernelDetail::TSlot<IInterfacePtr>::Free(slot);
}

std::shared_ptr<TInterfaceMap> TInterfaceMap::NewEmpty() const
{
    return std::make_shared<TInterfaceMap>(KeyMode());
}

// TSelfFilledInterfaceMap

TSelfFilledInterfaceMap::TSelfFilledInterfaceMap(IInterfaceMapFillerPtr filler, int keyMode)
    : TInterfaceMap(keyMode)
    , m_filler(std::move(filler))
{
}

IInterfacePtr TSelfFilledInterfaceMap::GetInterface(const QString &key)
{
    IInterfacePtr value;
    if (TryGetValue(key, value))
        return value;
    if (!m_filler)
        RaiseMissing(key);
    value = m_filler->CreateInterface(key);
    PutItem(key, value);
    return value;
}

std::shared_ptr<TInterfaceMap> TSelfFilledInterfaceMap::NewEmpty() const
{
    return std::make_shared<TSelfFilledInterfaceMap>(m_filler, KeyMode());
}

IObjectMapPtr CreateKeySet(const TStringDynArray &keys, int keyMode)
{
    auto set = std::make_shared<TObjectMap>(keyMode);
    for (const QString &key : keys)
        set->Put(key, nullptr);
    return set;
}

namespace {

bool HoldsKeysOf(const IMapPtr &holder, const IMapPtr &other)
{
    if (!other)
        return true;
    const TStringDynArray keys = other->Keys();
    if (!holder)
        return keys.isEmpty();
    for (const QString &key : keys) {
        if (!holder->Exists(key))
            return false;
    }
    return true;
}

} // namespace

bool SameKeySets(const IMapPtr &a, const IMapPtr &b)
{
    return HoldsKeysOf(a, b) && HoldsKeysOf(b, a);
}

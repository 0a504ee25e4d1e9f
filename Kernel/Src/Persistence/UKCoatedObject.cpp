/*
 * Gives objects and collections attributes that can be read and written by name or index, with
 * null and modified flags, notifications, nested edit levels, copying and ordered ownership of
 * items. A write goes through SetAttrValueByIndex: the descriptor's chain checks the value,
 * WriteValue stores it with its null flag, and AttrChanged marks the object as modified and then
 * tells the consumers. Notifications climb from an item to its owners with growing depth, and
 * BeginUpdate suppresses them until the matching EndUpdate. Less common state lives in a TExtra
 * block that is allocated on demand and freed when empty.
 */
#include "UKCoatedObject.h"

#include "UKAppException.h"
#include "UKException.h"
#include "UKUtil.h"

#include <QHash>

#include <algorithm>
#include <climits>

// ---------------------------------------------------------------------------
// TEventNotifier

struct TEventNotifier::TExtra
{
    // Plain pointers, not owned: a consumer has to be removed before it is destroyed, or Notify
    // would still call it.
    QList<IConsumer *> Consumers;
    ISpecialConsumer *Special = nullptr;
    bool HasBlanks = false;
    // The edit levels of a coated object.
    std::vector<std::unique_ptr<TRestoreLevel>> EditLevels;
    // The flag words of a coated object's attributes past the first 64.
    std::unique_ptr<quint64[]> RestFlags;
    // Why values read into a coated object's attributes could not be held.
    std::unique_ptr<QHash<int, QString>> Unreadable;
};

TEventNotifier::TEventNotifier() = default;
// Defined here, where TExtra is complete, because destroying m_extra needs the full type.
TEventNotifier::~TEventNotifier() = default;

TEventNotifier::TExtra &TEventNotifier::Extra()
{
    if (!m_extra)
        m_extra = std::make_unique<TExtra>();
    return *m_extra;
}

// Frees the block once nothing in it is in use, so a reference obtained from Extra() must not be
// used after this call. A field added to TExtra needs its own test here, or its contents would be
// lost with the block.
void TEventNotifier::TrimExtra()
{
    if (m_extra && m_extra->Consumers.isEmpty() && !m_extra->Special && !m_extra->HasBlanks &&
        m_extra->EditLevels.empty() && !m_extra->RestFlags && !m_extra->Unreadable)
        m_extra.reset();
}

IConsumer *TEventNotifier::GetConsumer(int index) const
{
    CheckIndex(index, 0, ConsumerCount() - 1);
    return m_extra->Consumers.at(index);
}

int TEventNotifier::ConsumerCount() const
{
    return m_extra ? int(m_extra->Consumers.size()) : 0;
}

ISpecialConsumer *TEventNotifier::SpecialConsumer() const
{
    return m_extra ? m_extra->Special : nullptr;
}

void TEventNotifier::SetSpecialConsumer(ISpecialConsumer *consumer)
{
    // Clearing takes the other branch so that no block is allocated merely to store a null
    // pointer.
    if (consumer)
        Extra().Special = consumer;
    else if (m_extra)
        m_extra->Special = nullptr;
    TrimExtra();
}

void TEventNotifier::AddConsumer(IConsumer *consumer)
{
    // Duplicates are not filtered: a consumer added twice is called twice, and RemoveConsumer
    // takes out both entries.
    Extra().Consumers.append(consumer);
}

void TEventNotifier::RemoveConsumer(IConsumer *consumer)
{
    if (!m_extra)
        return;
    if (m_notifyDepth > 0) {
        // The running loop reads the list by index: blank, squeeze later.
        for (IConsumer *&c : m_extra->Consumers)
            if (c == consumer) {
                c = nullptr;
                m_extra->HasBlanks = true;
            }
    } else {
        m_extra->Consumers.removeAll(consumer);
        TrimExtra();
    }
}

void TEventNotifier::EndUpdate(bool notify)
{
    KernelAssert(m_updateCount > 0, QStringLiteral("EndUpdate without BeginUpdate"));
    // Updates nest: after two BeginUpdate calls the first EndUpdate leaves the count at 1 and
    // stays silent, and the second sends ncAllChanged. With notify false, the changes made
    // meanwhile are not announced at all.
    if (--m_updateCount == 0 && notify)
        Notify(this, ncAllChanged);
}

void TEventNotifier::Notify(TEventNotifier *sender, int code, int depth, const TVariantDynArray &params)
{
    // During an update notifications are dropped, not queued, and they do not climb to the owner
    // either.
    if (m_updateCount > 0)
        return;
    // Counts the running notifications of this object, which nest when a consumer causes another
    // one. The destructor does the counting down, so it also happens if something raises.
    struct TDepth
    {
        TEventNotifier *n;
        explicit TDepth(TEventNotifier *notifier)
            : n(notifier)
        {
            ++n->m_notifyDepth;
        }
        ~TDepth()
        {
            // Blanked entries are squeezed out by the outermost notification. Doing it in a nested
            // one would shift the list under the index of the outer loop.
            if (--n->m_notifyDepth == 0 && n->m_extra && n->m_extra->HasBlanks) {
                n->m_extra->Consumers.removeAll(nullptr);
                n->m_extra->HasBlanks = false;
                n->TrimExtra();
            }
        }
    } guard(this);
    // Read afresh per index: consumers added meanwhile are reached (a list
    // with consumers is never freed while a notification runs).
    for (qsizetype i = 0; m_extra && i < m_extra->Consumers.size(); ++i) {
        IConsumer *c = m_extra->Consumers.at(i);
        if (!c)
            continue;
        // The try block is inside the loop, so an exception from one consumer goes to the handler
        // and the loop can carry on with the next.
        try {
            c->ObjectChanged(sender, code, depth, params);
        } catch (...) {
            HandleApplicationException(this);
        }
    }
    // The owner gets the original sender and a depth one higher. A change of an item has depth 0
    // for the item's own consumers, 1 for those of its collection and 2 for those of the object
    // that owns the collection.
    if (m_owner)
        m_owner->Notify(sender, code, depth + 1, params);
}

void TEventNotifier::CallSpecialConsumer(int code, const TVariantDynArray &params, TVariant &result)
{
    // Cleared first, so without a special consumer the caller gets an empty variant and not an old
    // value.
    result = TVariant();
    if (ISpecialConsumer *special = SpecialConsumer())
        special->SpecialRequest(this, code, params, result);
}

// ---------------------------------------------------------------------------
// TCoatedClass and the insertion protocol

namespace {
// The collection and index of the item being constructed by TCoatedCollection::Insert.
thread_local TCoatedCollection *t_pendingCollection = nullptr;
// Has a meaning only while t_pendingCollection is set. Both are thread-local, so inserts running
// on different threads do not pick up each other's collection.
thread_local int t_pendingIndex = -1;

// Shared parameter lists of the -7 notification, so that marking allocates nothing.
const TVariantDynArray &StateParams(bool state)
{
    static const TVariantDynArray on{true}, off{false};
    return state ? on : off;
}

QStringList SplitNames(const QString &names)
{
    QStringList parts = names.split(u';', Qt::SkipEmptyParts);
    for (QString &p : parts)
        p = p.trimmed();
    return parts;
}
} // namespace

std::unique_ptr<TCoatedObject> TCoatedClass::Create() const
{
    std::unique_ptr<TObject> obj(m_class->Create());
    auto *coated = dynamic_cast<TCoatedObject *>(obj.get());
    KernelAssert(coated != nullptr, m_class->ClassName());
    // obj keeps ownership until the cast has been checked; then it must let go before the result
    // takes the pointer, or the object would be deleted twice.
    obj.release();
    return std::unique_ptr<TCoatedObject>(coated);
}

TAssignFromMap TAssignFromMap::Build(const TCoatedClass *target, const TCoatedClass *source)
{
    // Entry i is the position in the source of the attribute named like the target's attribute i,
    // negative if there is none. For a target with A, B, C and a source with C, A, the entries are
    // 1, negative, 0.
    TAssignFromMap map;
    const TAttrsInfoPtr ti = GetClassAttrsInfo(target);
    const TAttrsInfoPtr si = GetClassAttrsInfo(source);
    for (int i = 0; i < ti->Values.Count(); ++i)
        map.Values.append(si->Values.Find(ti->Values.At(i)->Name));
    for (int i = 0; i < ti->Collections.Count(); ++i)
        map.Collections.append(si->Collections.Find(ti->Collections.At(i)->Name));
    // Kind 1 means the same class, 2 a source class derived from the target's, 3 the reverse and 4
    // classes in neither relation. Equality is tested first, so it cannot be taken for
    // inheritance.
    if (target == source)
        map.Kind = 1;
    else if (source->InheritsFrom(target))
        map.Kind = 2;
    else if (target->InheritsFrom(source))
        map.Kind = 3;
    else
        map.Kind = 4;
    return map;
}

// ---------------------------------------------------------------------------
// TCoatedObject

TCoatedObject::TCoatedObject()
{
    // This base constructor runs before the derived ones, so they already see the owner and the
    // index that Insert left in the thread-local pair.
    if (t_pendingCollection) {
        SetOwner(t_pendingCollection);
        m_index = t_pendingIndex;
        // Cleared at once: a derived constructor may create further coated objects, and they would
        // otherwise take this collection as their owner too.
        t_pendingCollection = nullptr;
        t_pendingIndex = -1;
        // Values a constructor sets are not news to the collection's consumers: the
        // item is not among its items yet, and they may still hold rows it replaces.
        BeginUpdate();
    }
}

TCoatedObject::~TCoatedObject()
{
    NotifyDestroying();
}

// Sends ncDestroying once. Delete calls it while the item is still whole, and the destructor's
// later call then does nothing. For an object destroyed in another way the destructor sends it,
// when the derived parts are already gone, so consumers should not read attributes then.
void TCoatedObject::NotifyDestroying()
{
    if (m_destroyNotified)
        return;
    m_destroyNotified = true;
    Notify(this, ncDestroying);
}

const TCoatedClass *TCoatedObject::CoatedClass()
{
    static const TCoatedClass cls(StaticClass(), nullptr, nullptr, &TCoatedObject::ChooseAttrInfoClass,
                                  &TCoatedObject::InitAttrInfo);
    return &cls;
}

void TCoatedObject::ChooseAttrInfoClass(TAttrKind kind, const QString &, const TClass *&infoClass)
{
    if (kind == akCollection)
        infoClass = TCoatedCollectionAttrInfo::StaticClass();
}

TAttrBits &TAttrBits::operator=(const TAttrBits &other)
{
    if (this == &other)
        return *this;
    m_first = other.m_first;
    const int words = RestWords(other.m_size);
    // The array is reused when the word counts agree. A new one can stay uninitialized, because
    // the copy below fills it completely.
    if (RestWords(m_size) != words)
        m_rest.reset(words > 0 ? new quint64[size_t(words)] : nullptr);
    std::copy_n(other.m_rest.get(), words, m_rest.get());
    m_size = other.m_size;
    return *this;
}

void TAttrBits::fill(bool value)
{
    const quint64 all = value ? ~quint64(0) : 0;
    m_first = all;
    std::fill_n(m_rest.get(), RestWords(m_size), all);
    ClearTail();
}

void TAttrBits::resize(int size)
{
    KernelAssert(size >= 0, QStringLiteral("A negative count of attribute flags"));
    const int oldWords = RestWords(m_size);
    const int words = RestWords(size);
    if (words != oldWords) {
        // The trailing parentheses zero the new words, so added flags start cleared. The copy
        // takes the smaller word count, which serves both growing and shrinking.
        std::unique_ptr<quint64[]> rest(words > 0 ? new quint64[size_t(words)]() : nullptr);
        std::copy_n(m_rest.get(), std::min(words, oldWords), rest.get());
        m_rest = std::move(rest);
    }
    m_size = size;
    ClearTail();
}

// Keeps the bits past m_size at zero. Otherwise growing from 10 to 20 flags, which stays within
// one word, could bring up old bits as set flags.
void TAttrBits::ClearTail()
{
    if (m_size == 0) {
        m_first = 0;
        return;
    }
    // With 70 flags the last word uses (70 - 1) % 64 + 1 = 6 bits and is masked with 0x3F. With 64
    // the result is 64 and the mask is skipped, since shifting a 64-bit value by 64 is undefined.
    const int used = (m_size - 1) % 64 + 1;
    if (used < 64)
        Word(m_size - 1) &= (quint64(1) << used) - 1;
}

// Flags past the first 64 attributes are stored in blocks of FlagKinds words, one block per 64
// attributes. Attribute 130 is in block 130 / 64 - 1 = 1, so its word is FlagKinds + f. An index
// below 64 must not get here, as its block would be -1.
quint64 &TCoatedObject::RestFlagWord(TFlag f, int index) const
{
    // Bind made the words for every attribute of the bound class.
    return FindExtra()->RestFlags[size_t((index / 64 - 1) * FlagKinds + f)];
}

void TCoatedObject::FillFlags(TFlag f, bool value)
{
    const int count = FlagCount();
    const quint64 all = value ? ~quint64(0) : 0;
    for (int w = 0; w * 64 < count; ++w) {
        // For 70 attributes the first word gets 64 bits and the second 70 - 64 = 6, so bits that
        // belong to no attribute stay zero.
        const int used = std::min(64, count - w * 64);
        FlagWord(f, w * 64) = used < 64 ? all & ((quint64(1) << used) - 1) : all;
    }
}

void TCoatedObject::ResizeFlags(int oldCount, int count) const
{
    KernelAssert(count >= oldCount, QStringLiteral("The attributes of an object shrink"));
    // Up to 64 attributes need no extra words, 65 to 128 need one block of FlagKinds words, and
    // 129 start a second one.
    const auto restWords = [](int n) { return n > 64 ? (n - 1) / 64 * FlagKinds : 0; };
    const int oldWords = restWords(oldCount);
    const int words = restWords(count);
    if (words == oldWords)
        return;
    std::unique_ptr<quint64[]> rest(new quint64[size_t(words)]());
    TExtra &extra = const_cast<TCoatedObject *>(this)->Extra();
    // Growth appends whole blocks, so the old words keep their places and a plain copy preserves
    // the flags.
    std::copy_n(extra.RestFlags.get(), oldWords, rest.get());
    extra.RestFlags = std::move(rest);
}

// Ties the object to the descriptors of its present class. It can run more than once: for an
// ancestor class while that constructor is using attributes, and later for the full class with its
// longer list.
void TCoatedObject::Bind() const
{
    const TCoatedClass *cls = GetCoatedClass();
    // Inside an ancestor's destructor the object keeps its own class's descriptors.
    if (m_info && !cls->InheritsFrom(m_info->Class))
        return;
    const TAttrsInfo *info = GetClassAttrsInfo(cls).get();
    // Ancestors' attributes come first, so flags set while an ancestor's
    // constructor ran keep their indexes.
    const int old = FlagCount();
    const int count = info->Values.Count();
    ResizeFlags(old, count);
    // Attributes new to the object start as null, while flags below old keep what a constructor
    // has already set.
    for (int i = old; i < count; ++i)
        SetFlag(fNull, i, true);
    m_info = info;
}

TVariant TCoatedObject::GetAttrValue(const QString &name) const
{
    TVariant v;
    GetAttrValueByIndex(AttrIndex(name), v);
    return v;
}

TVariant TCoatedObject::AttrValue(int index) const
{
    TVariant v;
    GetAttrValueByIndex(index, v);
    return v;
}

void TCoatedObject::SetAttrValue(const QString &name, const TVariant &value)
{
    SetAttrValueByIndex(AttrIndex(name), value);
}

void TCoatedObject::SetAttrValueIfChanged(const QString &name, const TVariant &value)
{
    const int index = AttrIndex(name);
    TVariant current;
    GetAttrValueByIndex(index, current);
    const TAttrType type = Info().Values.At(index)->AttrType;
    // The value is compared as given, before the validator chain could change it. If it is equal,
    // nothing is written, so there is neither a modified mark nor a notification.
    const bool differs = (type == atString || type == atBlob) ? current.AsString() != value.AsString()
                                                                : CompareVariants(current, value) != 0;
    if (differs)
        SetAttrValueByIndex(index, value);
}

void TCoatedObject::SetDerivedAttrValue(const QString &name, const TVariant &value)
{
    // While this is above zero, IsDirectEdit answers false and the write does not call AttrEdited;
    // marking and notifying go on as usual. A counter, unlike a flag, stays right when one derived
    // set causes another.
    ++m_derivedSetDepth;
    try {
        SetAttrValue(name, value);
    } catch (...) {
        --m_derivedSetDepth;
        throw;
    }
    --m_derivedSetDepth;
}

void TCoatedObject::GetAttrValueByIndex(int index, TVariant &value) const
{
    const TAttrInfo *ai = Info().Values.Get(index);
    bool isNull;
    // NeverNull overrides the stored flag, a read-only attribute asks IsCalcAttrNull, and the
    // others use fNull. For a null attribute the property's getter is not called.
    if (ai->NeverNull)
        isNull = false;
    else if (ai->ReadOnly)
        isNull = IsCalcAttrNull(ai->Name);
    else
        isNull = TestFlag(fNull, index);
    if (isNull) {
        value = TVariant::Null();
        return;
    }
    const TPropInfo &p = *ai->PropInfo;
    switch (ai->AttrType) {
    case atInteger:
        value = p.Typed<qint32>().Get(*this);
        break;
    case atInt64:
        value = p.Typed<qint64>().Get(*this);
        break;
    case atBoolean:
        value = p.Typed<bool>().Get(*this);
        break;
    case atFloat:
        value = p.Typed<double>().Get(*this);
        break;
    case atDateTime:
        value = p.Typed<TDateTime>().Get(*this);
        break;
    case atCurrency:
        value = p.Typed<TCurrency>().Get(*this);
        break;
    case atString:
    case atBlob:
        value = p.Typed<QString>().Get(*this);
        break;
    }
}

template <class S>
void TCoatedObject::WriteValue(const TAttrInfo &ai, int index, const S &value, bool isNull)
{
    const TPropAccess<S> &access = ai.PropInfo->Typed<S>();
    if (!access.Set)
        RaiseReadOnlyAttr(ai.Name);
    if (isNull) {
        // Tells the setter that the default value it receives stands for null; it can ask through
        // IsSettingNullByIndex.
        SetFlag(fSettingNull, index, true);
        struct TFinish
        {
            TCoatedObject &o;
            int i;
            ~TFinish()
            {
                // The null flag is taken from fSettingNull, not simply set: a setter that clears
                // it through SetSettingNull leaves the attribute non-null. As this is a
                // destructor, fSettingNull is also reset when the setter raises.
                o.SetFlag(fNull, i, o.TestFlag(fSettingNull, i));
                o.SetFlag(fSettingNull, i, false);
            }
        } finish{*this, index};
        access.Set(*this, S());
    } else {
        access.Set(*this, value);
        // Comes after the setter, so if that raises, the attribute keeps its former null state.
        SetFlag(fNull, index, false);
    }
}

// Converts the variant to the attribute's type, lets the chain change or refuse the value, and
// then stores it. Conversion and chain come before the store, so an exception from them leaves the
// attribute untouched. The casts rely on AttrType matching the descriptor's class.
void TCoatedObject::SetAttrValueByIndex(int index, const TVariant &value)
{
    const TAttrInfo *ai = Info().Values.Get(index);
    bool isNull = value.IsNull();
    switch (ai->AttrType) {
    case atInteger: {
        qint32 v = value.AsInteger();
        static_cast<const TIntegerAttrInfo *>(ai)->Process(this, index, v, isNull);
        WriteValue(*ai, index, v, isNull);
        break;
    }
    case atInt64: {
        qint64 v = 0;
        // An empty text is a Null id.
        const TVarType t = value.Type();
        // Tested before the conversion to a number; v then stays 0 and the chain still runs, with
        // isNull set.
        if ((t == TVarType::String || value.IsNullOrEmpty()) && value.AsString().isEmpty())
            isNull = true;
        else
            v = value.AsInt64();
        static_cast<const TInt64AttrInfo *>(ai)->Process(this, index, v, isNull);
        WriteValue(*ai, index, v, isNull);
        break;
    }
    case atBoolean: {
        bool v = value.AsBoolean();
        static_cast<const TBooleanAttrInfo *>(ai)->Process(this, index, v, isNull);
        WriteValue(*ai, index, v, isNull);
        break;
    }
    case atFloat: {
        double v = value.AsDouble();
        static_cast<const TFloatAttrInfo *>(ai)->Process(this, index, v, isNull);
        WriteValue(*ai, index, v, isNull);
        break;
    }
    case atDateTime: {
        TDateTime v = value.AsDateTime();
        static_cast<const TDateTimeAttrInfo *>(ai)->Process(this, index, v, isNull);
        WriteValue(*ai, index, v, isNull);
        break;
    }
    case atCurrency: {
        // The chain works on the raw amount, in which 12.34 is 123400; WriteValue gets it back as
        // a TCurrency.
        qint64 v = value.AsCurrency().Raw;
        static_cast<const TCurrencyAttrInfo *>(ai)->Process(this, index, v, isNull);
        WriteValue(*ai, index, TCurrency::FromRaw(v), isNull);
        break;
    }
    case atString: {
        QString v = value.AsString();
        static_cast<const TStringAttrInfo *>(ai)->Process(this, index, v, isNull);
        WriteValue(*ai, index, v, isNull);
        break;
    }
    case atBlob: {
        QString v = value.AsString();
        static_cast<const TBlobAttrInfo *>(ai)->Process(this, index, v, isNull);
        WriteValue(*ai, index, v, isNull);
        break;
    }
    }
    // Runs even if the new value equals the old one; SetAttrValueIfChanged is there for callers
    // that want to avoid this.
    AttrChanged(index);
    if (IsDirectEdit())
        AttrEdited(index);
}

bool TCoatedObject::IsAttrIndexNull(int index) const
{
    TVariant v;
    GetAttrValueByIndex(index, v);
    return v.IsNull();
}

void TCoatedObject::SetAttrNull(const QString &name, bool isNull)
{
    const int index = AttrIndex(name);
    if (isNull) {
        SetAttrValueByIndex(index, TVariant::Null());
        return;
    }
    // An attribute that already has a value keeps it; going on would overwrite it with zero or an
    // empty text.
    if (!IsAttrIndexNull(index))
        return;
    switch (Info().Values.At(index)->AttrType) {
    case atBoolean:
        SetAttrValueByIndex(index, false);
        break;
    case atString:
    case atBlob:
        SetAttrValueByIndex(index, QString());
        break;
    case atFloat:
    case atDateTime:
    case atCurrency:
        // One zero serves the three types, because SetAttrValueByIndex converts it to the type of
        // the attribute.
        SetAttrValueByIndex(index, TCurrency());
        break;
    case atInteger:
    case atInt64:
        SetAttrValueByIndex(index, 0);
        break;
    }
}

bool TCoatedObject::IsSettingNullByIndex(int index) const
{
    CheckIndex(index, 0, AttrCount() - 1);
    return TestFlag(fSettingNull, index);
}

void TCoatedObject::SetSettingNull(const QString &name, bool value)
{
    SetFlag(fSettingNull, AttrIndex(name), value);
}

bool TCoatedObject::IsCalcAttrNull(const QString &name) const
{
    return TestFlag(fNull, AttrIndex(name));
}

bool TCoatedObject::IsCalcAttrModified(const QString &name) const
{
    return TestFlag(fModified, AttrIndex(name));
}

bool TCoatedObject::IsAttrIndexModified(int index) const
{
    const TAttrInfo *ai = Info().Values.Get(index);
    return ai->ReadOnly ? IsCalcAttrModified(ai->Name) : TestFlag(fModified, index);
}

void TCoatedObject::SetUnreadable(int index, const QString &reason)
{
    TExtra &extra = Extra();
    if (!extra.Unreadable)
        extra.Unreadable = std::make_unique<QHash<int, QString>>();
    extra.Unreadable->insert(index, reason);
}

void TCoatedObject::ClearUnreadable()
{
    if (TExtra *extra = FindExtra(); extra && extra->Unreadable) {
        extra->Unreadable.reset();
        TrimExtra();
    }
}

bool TCoatedObject::HasUnreadable() const
{
    const TExtra *extra = FindExtra();
    return extra && extra->Unreadable;
}

QString TCoatedObject::UnreadableReason(int index) const
{
    const TExtra *extra = FindExtra();
    // A reason counts only while the attribute is null. Once a value has been set, the old entry
    // is ignored, so writes need not remove it.
    if (!extra || !extra->Unreadable || !IsAttrIndexNull(index))
        return {};
    return extra->Unreadable->value(index);
}

bool TCoatedObject::IsModified() const
{
    if (HasOtherModifications())
        return true;
    const TAttrsInfo &info = Info();
    for (int i = 0; i < info.Values.Count(); ++i)
        if (IsAttrIndexModified(i))
            return true;
    // A changed collection makes the object modified although none of its own flags is set, which
    // is the case after MarkModified(-1).
    for (int i = 0; i < info.Collections.Count(); ++i)
        if (GetCollectionAttr(i)->Modified())
            return true;
    return false;
}

void TCoatedObject::MarkModified(int index)
{
    // With -1 the object is reported as modified without naming an attribute; a collection does
    // this to its owner when it has changed itself.
    if (index != -1) {
        CheckIndex(index, 0, AttrCount() - 1);
        SetFlag(fModified, index, true);
    }
    // The mark climbs: the collection may pass it to its owner object, which marks its own
    // collection in turn, and so on upwards.
    if (TCoatedCollection *c = OwnerCollection())
        c->SetModified(true);
    ModifiedChanged(true);
    Notify(this, ncModifiedChanged, 0, StateParams(true));
}

void TCoatedObject::ClearModified(bool recursive)
{
    const TAttrsInfo &info = Info();
    FillFlags(fModified, false);
    // Without recursive the collections keep their marks, so IsModified can still answer true
    // afterwards. The mark of the owning collection is left alone in either case.
    if (recursive)
        for (int i = 0; i < info.Collections.Count(); ++i)
            GetCollectionAttr(i)->ClearModified(true);
    ModifiedChanged(false);
    Notify(this, ncModifiedChanged, 0, StateParams(false));
}

void TCoatedObject::AttrChanged(int index)
{
    // Marked first, so that consumers told of the index find the object already modified.
    MarkModified(index);
    Notify(this, index);
}

void TCoatedObject::BeforeMove(int) {}

void TCoatedObject::BeforeExchange(int) {}

bool TCoatedObject::IsDirectEdit() const
{
    // False while CancelEdit writes values back, AssignTo fills this object or SetDerivedAttrValue
    // is at work.
    return !(m_restoring || m_assignTarget || m_derivedSetDepth > 0);
}

void TCoatedObject::NotifyAttrsChanged(const QString &names)
{
    const QStringList parts = SplitNames(names);
    // Without names the whole object is announced as changed. No flag is touched in either case.
    if (parts.isEmpty()) {
        Notify(this, ncAllChanged);
        return;
    }
    for (const QString &n : parts)
        Notify(this, AttrIndex(n));
}

bool TCoatedObject::AttrNameIn(const TAttrInfo *info, const QString &names)
{
    for (const QString &n : SplitNames(names))
        if (SameAttrName(info->Name, n))
            return true;
    return false;
}

bool TCoatedObject::AttrIndexIn(int index, const QString &names) const
{
    // The range is checked first, so a consumer can pass a notification code directly: a negative
    // one simply gives false.
    return index >= 0 && index < AttrCount() && AttrNameIn(Info().Values.At(index), names);
}

TCoatedCollection *TCoatedObject::GetCollectionAttr(int index) const
{
    // Classified by the declared class, so the held object is a collection.
    return static_cast<TCoatedCollection *>(Info().Collections.Get(index)->PropInfo->GetObject(*this));
}

TCoatedObject *TCoatedObject::GetObjectAttr(int index) const
{
    return static_cast<TCoatedObject *>(Info().Objects.Get(index)->PropInfo->GetObject(*this));
}

TCoatedCollection *TCoatedObject::CollectionByName(const QString &name) const
{
    return GetCollectionAttr(Info().Collections.Index(name));
}

TCoatedObject *TCoatedObject::ObjectByName(const QString &name) const
{
    return GetObjectAttr(Info().Objects.Index(name));
}

TCoatedCollection *TCoatedObject::OwnerCollection() const
{
    // Asked for every attribute a loaded row sets: the kernel's class chain answers as a
    // dynamic_cast would, without the C++ run time's walk that compares type names.
    TEventNotifier *owner = Owner();
    return owner && owner->InheritsFrom(TCoatedCollection::StaticClass()) ? static_cast<TCoatedCollection *>(owner)
                                                                           : nullptr;
}

// --- edit levels

void TCoatedObject::BeginEdit()
{
    BeforeBeginEdit();
    // The snapshot covers value attributes and their modified flags. Collections and object
    // attributes are not in it, so CancelEdit does not bring them back.
    auto level = std::make_unique<TRestoreLevel>();
    const int count = AttrCount();
    level->Values.resize(count);
    for (int i = 0; i < count; ++i)
        GetAttrValueByIndex(i, level->Values[i]);
    level->Modified.resize(count);
    for (int i = 0; i < count; ++i)
        level->Modified.setBit(i, TestFlag(fModified, i));
    // Pushed once it is complete, so a getter that raises leaves the existing levels as they were.
    Extra().EditLevels.push_back(std::move(level));
    AfterBeginEdit(TopEditLevel());
}

int TCoatedObject::EditLevelCount() const
{
    return FindExtra() ? int(FindExtra()->EditLevels.size()) : 0;
}

TRestoreLevel *TCoatedObject::TopEditLevel() const
{
    // The pointer is good until PopEditLevel, which destroys the level.
    return EditLevelCount() > 0 ? FindExtra()->EditLevels.back().get() : nullptr;
}

void TCoatedObject::PopEditLevel()
{
    Extra().EditLevels.pop_back();
    TrimExtra();
}

void TCoatedObject::CommitEdit()
{
    if (EditLevelCount() > 0) {
        // Committing drops the snapshot and leaves the values. With nested levels the outer
        // snapshot remains, and cancelling that one still undoes what was committed here.
        BeforeCommitEdit(TopEditLevel());
        PopEditLevel();
    } else {
        BeforeCommitEdit(nullptr);
    }
    AfterCommitEdit();
}

TCancelResult TCoatedObject::CancelEdit()
{
    if (EditLevelCount() == 0) {
        // Without a level there is nothing to restore, and Discard tells the caller so.
        BeforeCancelEdit(nullptr);
        return TCancelResult::Discard;
    }
    TRestoreLevel *level = TopEditLevel();
    BeforeCancelEdit(level);
    // A level that changed nothing is dropped without writing a value back: each write
    // would tell the owners of a change, and a card would ask to save one.
    bool unchanged = int(level->Values.size()) == AttrCount();
    for (int i = 0; unchanged && i < AttrCount(); ++i) {
        TVariant now;
        GetAttrValueByIndex(i, now);
        unchanged = now == level->Values.at(i) && TestFlag(fModified, i) == level->Modified.testBit(i);
    }
    if (unchanged) {
        PopEditLevel();
        AfterCancelEdit();
        return TCancelResult::Restored;
    }
    // Inside the update this object's own notifications are suppressed, and EndUpdate sends a
    // single ncAllChanged for the whole restore. m_restoring keeps the writes from counting as
    // direct edits.
    BeginUpdate();
    m_restoring = true;
    try {
        const TAttrsInfo &info = Info();
        // Read-only attributes are in the snapshot for the comparison above, but writing them
        // would raise.
        for (int i = 0; i < info.Values.Count(); ++i)
            if (!info.Values.At(i)->ReadOnly)
                SetAttrValueByIndex(i, level->Values.at(i));
        // Has to follow the writes, because each of them sets the modified flag of its attribute.
        // It must also precede PopEditLevel, which frees level.
        for (int i = 0; i < level->Modified.size(); ++i)
            SetFlag(fModified, i, level->Modified.testBit(i));
        PopEditLevel();
    } catch (...) {
        // The level was not popped, so its snapshot is still there after a failed restore, though
        // some values may already be written back.
        m_restoring = false;
        EndUpdate(true);
        throw;
    }
    m_restoring = false;
    EndUpdate(true);
    AfterCancelEdit();
    return TCancelResult::Restored;
}

// --- copying

void TCoatedObject::AssignTo(TCoatedObject &target) const
{
    target.BeginUpdate();
    target.m_assignTarget = true;
    // Used on both ways out, so the target does not stay in its update or marked as an assignment
    // target after an exception.
    const auto finish = [&target] {
        target.m_assignTarget = false;
        target.EndUpdate(true);
    };
    try {
        const TAttrsInfo &ti = target.Info();
        const TAttrsInfo &si = Info();
        // Attributes are paired by name, so the two classes need not be related. What has no
        // namesake in the source keeps its contents in the target.
        for (int i = 0; i < ti.Values.Count(); ++i) {
            const TAttrInfo *ai = ti.Values.At(i);
            if (ai->ReadOnly)
                continue;
            const int s = si.Values.Find(ai->Name);
            if (s >= 0)
                target.SetAttrValueByIndex(i, AttrValue(s));
        }
        for (int j = 0; j < si.Collections.Count(); ++j) {
            const int t = ti.Collections.Find(si.Collections.At(j)->Name);
            if (t >= 0)
                target.GetCollectionAttr(t)->Assign(*GetCollectionAttr(j));
        }
        for (int j = 0; j < si.Objects.Count(); ++j) {
            const int t = ti.Objects.Find(si.Objects.At(j)->Name);
            if (t >= 0)
                target.GetObjectAttr(t)->Assign(*GetObjectAttr(j));
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TCoatedObject::AssignFrom(const TCoatedObject &source)
{
    // Building the map searches the source's names for each attribute; a collection therefore
    // builds it once and calls the other overload for its items.
    AssignFrom(source, TAssignFromMap::Build(GetCoatedClass(), source.GetCoatedClass()));
}

void TCoatedObject::AssignFrom(const TCoatedObject &source, const TAssignFromMap &map)
{
    const TAttrsInfo &info = Info();
    TBitArray valueEx(info.Values.Count());
    TBitArray collectionEx(info.Collections.Count());
    // Holds the relation of the two classes while the copy runs, including the hooks, and is put
    // back to 0 on both ways out.
    m_assignFromKind = map.Kind;
    try {
        // The hook can set bits to keep attributes out of the loops below, for instance to copy
        // them itself. AfterAssignFrom gets the same two arrays.
        BeforeAssignFrom(source, valueEx, collectionEx);
        // Unlike AssignTo, this opens no update and does not set m_assignTarget, so an attribute
        // written here sends its own notification.
        for (int i = 0; i < info.Values.Count(); ++i)
            if (!info.Values.At(i)->ReadOnly && !valueEx.GetBit(i) && map.Values.at(i) >= 0)
                SetAttrValueByIndex(i, source.AttrValue(map.Values.at(i)));
        for (int j = 0; j < info.Collections.Count(); ++j)
            if (!collectionEx.GetBit(j) && map.Collections.at(j) >= 0)
                GetCollectionAttr(j)->AssignFrom(*source.GetCollectionAttr(map.Collections.at(j)));
        AfterAssignFrom(source, valueEx, collectionEx);
    } catch (...) {
        m_assignFromKind = 0;
        throw;
    }
    m_assignFromKind = 0;
}

// ---------------------------------------------------------------------------
// TCoatedCollectionAttrInfo

void TCoatedCollectionAttrInfo::Setup()
{
    CollectionClass = GetObjectClass();
    ItemClass = PropInfo && PropInfo->ItemClassProc ? PropInfo->ItemClassProc() : nullptr;
}

TAttrInfo *TCoatedCollectionAttrInfo::EndConfigure()
{
    // The class comes from the property's ItemClassProc in Setup or from SetCollectionClass; one
    // of them must have supplied it by now.
    KernelAssert(ItemClass != nullptr, Name);
    return TObjectRefAttrInfo::EndConfigure();
}

void TCoatedCollectionAttrInfo::SetCollectionClass(const TClass *cls, const TCoatedClass *itemClass)
{
    // The declared collection class may be narrowed to a descendant, not replaced by an unrelated
    // class.
    KernelAssert(cls && cls->InheritsFrom(GetObjectClass()), Name);
    CollectionClass = cls;
    ItemClass = itemClass;
}

// ---------------------------------------------------------------------------
// TCoatedCollection

TCoatedCollection::TCoatedCollection(TCoatedObject *owner, const TCoatedClass *itemClass)
    : m_itemClass(CheckedItemClass(itemClass, nullptr))
{
    SetOwner(owner);
}

const TCoatedClass *TCoatedCollection::CheckedItemClass(const TCoatedClass *itemClass, const TCoatedClass *declared)
{
    KernelAssert(itemClass != nullptr, QStringLiteral("A collection needs an item class"));
    // The message is made only on failure: every collection of every loaded row passes here.
    if (declared && !itemClass->InheritsFrom(declared))
        KernelAssert(false, QStringLiteral("%1 is no %2").arg(itemClass->ClassName(), declared->ClassName()));
    return itemClass;
}

TCoatedCollection::~TCoatedCollection()
{
    // Makes Delete skip the remove hooks and the modified mark. Consumers are told while the items
    // still exist, and these then go from the last to the first, so no remaining item has to be
    // renumbered.
    m_destroying = true;
    Notify(this, ncDestroying);
    while (!m_items.empty())
        Delete(LoadedCount() - 1);
}

TCoatedObject *TCoatedCollection::OwnerObject() const
{
    return Owner() ? dynamic_cast<TCoatedObject *>(Owner()) : nullptr;
}

bool TCoatedCollection::HasItem(int index) const
{
    return index >= 0 && index < LoadedCount();
}

int TCoatedCollection::Count() const
{
    // The answer is ignored here. A HasItem that loads items on demand would have to load them to
    // the end to answer for INT_MAX, so the count below is then complete.
    HasItem(INT_MAX);
    return LoadedCount();
}

int TCoatedCollection::IndexOf(const TCoatedObject *item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return int(i);
    return -1;
}

// Restores the rule that m_index equals the position in m_items; items before from have not moved.
void TCoatedCollection::Renumber(int from)
{
    for (size_t i = size_t(from); i < m_items.size(); ++i)
        m_items[i]->m_index = int(i);
}

TCoatedObject *TCoatedCollection::Insert(int index)
{
    // An index equal to the count is allowed and appends.
    CheckIndex(index, 0, LoadedCount());
    std::unique_ptr<TCoatedObject> item;
    t_pendingCollection = this;
    t_pendingIndex = index;
    try {
        item = m_itemClass->Create();
    } catch (...) {
        // Construction may have failed before the item took the pair; left set, it would be
        // claimed by the next coated object created on this thread.
        t_pendingCollection = nullptr;
        throw;
    }
    t_pendingCollection = nullptr;
    KernelAssert(item->Owner() == this, m_itemClass->ClassName());
    // Matches the BeginUpdate in the item's constructor. It stays silent because ncInserted below
    // is the news.
    item->EndUpdate(false);
    TCoatedObject *raw = item.get();
    m_items.insert(m_items.begin() + index, std::move(item));
    Renumber(index);
    try {
        // Consumers learn of the item before InitNewItem gives it values, so changes made there
        // concern an item they know.
        raw->Notify(raw, ncInserted);
        raw->InitNewItem();
        SetModified(true);
    } catch (...) {
        try {
            // The position is looked up again, as a consumer or InitNewItem may have moved the
            // item. The inner catch keeps a failing removal from replacing the original exception.
            Delete(IndexOf(raw));
        } catch (...) {
        }
        throw;
    }
    return raw;
}

void TCoatedCollection::Delete(int index)
{
    TCoatedObject *item = GetItem(index);
    // Runs before anything has changed, so by raising it can refuse the removal.
    if (!m_destroying)
        item->BeforeRemove();
    // The item leaves the list first, so consumers see the collection without it, while owned
    // keeps it alive until the function ends.
    std::unique_ptr<TCoatedObject> owned = std::move(m_items[size_t(index)]);
    m_items.erase(m_items.begin() + index);
    // During an update the collection passes no notification on, so its consumers do not hear the
    // ncDestroying below; the removal is counted instead.
    if (UpdateCount() > 0)
        ++m_quietRemovals;
    Renumber(index);
    // Sent while the owner is still set, as it reaches the collection's consumers through the
    // owner.
    owned->NotifyDestroying();
    if (!m_destroying) {
        // The item is already out of the list and announced as destroyed, so exceptions from here
        // on are swallowed and the removal is completed.
        try {
            SetModified(true);
        } catch (...) {
        }
        try {
            owned->AfterRemove();
        } catch (...) {
        }
    }
    owned->m_index = -1;
    owned->SetOwner(nullptr);
}

void TCoatedCollection::Clear()
{
    while (Count() > 0)
        Delete(Count() - 1);
}

void TCoatedCollection::SetModified(bool value)
{
    if (!TracksModified())
        return;
    m_modified = value;
    // A true mark is passed to the owner object, but clearing stays local, since the owner may
    // have other changes.
    if (value && PropagatesModified())
        if (TCoatedObject *owner = OwnerObject())
            owner->MarkModified(-1);
    ModifiedChanged(value);
    Notify(this, ncModifiedChanged, 0, StateParams(value));
}

void TCoatedCollection::ClearModified(bool recursive)
{
    m_modified = false;
    if (recursive)
        for (const auto &item : m_items)
            item->ClearModified(true);
}

void TCoatedCollection::AssignTo(TCoatedCollection &target) const
{
    // The target is emptied before copying, so assigning a collection to itself would lose its
    // items.
    if (&target == this)
        return;
    target.BeginUpdate();
    try {
        target.Clear();
        for (int i = 0; HasItem(i); ++i)
            target.Add()->Assign(*GetItem(i));
    } catch (...) {
        target.EndUpdate(true);
        throw;
    }
    target.EndUpdate(true);
}

void TCoatedCollection::AssignFrom(const TCoatedCollection &source)
{
    if (&source == this)
        return;
    // Items on both sides share their collection's item class, so one map serves the whole loop.
    const TAssignFromMap map = TAssignFromMap::Build(m_itemClass, source.m_itemClass);
    Clear();
    for (int i = 0; source.HasItem(i); ++i)
        Add()->AssignFrom(*source.GetItem(i), map);
}

void TCoatedCollection::Move(int curIndex, int newIndex)
{
    TCoatedObject *item = GetItem(curIndex);
    CheckIndex(newIndex, 0, LoadedCount() - 1);
    item->BeforeMove(newIndex);
    std::unique_ptr<TCoatedObject> owned = std::move(m_items[size_t(curIndex)]);
    m_items.erase(m_items.begin() + curIndex);
    // newIndex is the position after the item was taken out: in A B C D, moving 0 to 2 gives B C A
    // D. Positions before the smaller of the two indexes do not change, so renumbering starts
    // there.
    m_items.insert(m_items.begin() + newIndex, std::move(owned));
    Renumber(std::min(curIndex, newIndex));
    SetModified(true);
    // The parameter carries the old position; the new one can be read from the item.
    item->Notify(item, ncMoved, 0, {curIndex});
}

void TCoatedCollection::Exchange(int indexA, int indexB)
{
    TCoatedObject *item = GetItem(indexA);
    GetItem(indexB);
    item->BeforeExchange(indexB);
    std::swap(m_items[size_t(indexA)], m_items[size_t(indexB)]);
    m_items[size_t(indexA)]->m_index = indexA;
    m_items[size_t(indexB)]->m_index = indexB;
    SetModified(true);
    // The sender is the item that was at indexA and now stands at indexB.
    item->Notify(item, ncExchanged, 0, {indexA});
}

void TCoatedCollection::Sort(const TItemCompare &compare)
{
    Count();
    // Sorted as plain pointers first, so that a raising comparison leaves the list as it was.
    QList<TCoatedObject *> order;
    QHash<TCoatedObject *, size_t> position;
    for (size_t i = 0; i < m_items.size(); ++i) {
        order.append(m_items[i].get());
        position.insert(m_items[i].get(), i);
    }
    SortList(order, [&compare](int, TCoatedObject *a, TCoatedObject *b) { return compare(a, b); }, 0);
    std::vector<std::unique_ptr<TCoatedObject>> sorted;
    // Space is reserved before the first pointer moves, so the appends need no allocation that
    // could fail with the items split between two lists.
    sorted.reserve(m_items.size());
    for (TCoatedObject *item : order)
        sorted.push_back(std::move(m_items[position.value(item)]));
    m_items = std::move(sorted);
    Renumber(0);
    // The order is announced as a general change; sorting does not set the modified mark.
    Notify(this, ncAllChanged);
}

int TCoatedCollection::LocateFrom(const QString &keyAttrs, const TVariant &keyValues, int start,
                                  bool caseInsensitive, bool partial)
{
    const TAttrsInfoPtr info = GetClassAttrsInfo(m_itemClass);
    QList<int> keys;
    for (const QString &name : keyAttrs.split(u';'))
        keys.append(info->AttrIndex(name.trimmed()));
    QStringList texts;
    // A single key takes keyValues itself; with several, keyValues is an array whose elements
    // follow the order of the names.
    if (keys.size() == 1) {
        texts.append(keyValues.AsString());
    } else {
        const TVariantDynArray &values = keyValues.AsArray();
        for (int k = 0; k < keys.size(); ++k)
            texts.append(values.value(k).AsString());
    }
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // HasItem is asked step by step instead of taking Count, so the search can end at a match
    // without needing the full count. A negative start begins at 0.
    for (int index = std::max(start, 0); HasItem(index); ++index) {
        const TCoatedObject *item = GetItem(index);
        bool match = true;
        for (int k = 0; k < keys.size() && match; ++k) {
            const QString text = item->AttrValue(keys[k]).AsString();
            // Values are compared as text, whatever their type. With partial a prefix is enough,
            // so "ab" finds "abc"; the inner loop ends at the first key that differs.
            match = partial ? text.startsWith(texts[k], cs) : text.compare(texts[k], cs) == 0;
        }
        if (match)
            return index;
    }
    return -1;
}

int TCoatedCollection::Locate(const QString &keyAttrs, const TVariant &keyValues, bool caseInsensitive, bool partial)
{
    return LocateFrom(keyAttrs, keyValues, 0, caseInsensitive, partial);
}

TVariant TCoatedCollection::Lookup(const QString &keyAttrs, const TVariant &keyValues, const QString &resultAttr,
                                   bool caseInsensitive, bool partial)
{
    const int index = Locate(keyAttrs, keyValues, caseInsensitive, partial);
    // No match gives an empty variant, whereas a found item whose attribute is null gives
    // TVariant::Null().
    if (index < 0)
        return TVariant();
    return GetItem(index)->GetAttrValue(resultAttr);
}

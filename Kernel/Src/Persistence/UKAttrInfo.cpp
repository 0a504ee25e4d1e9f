/*
 * Turns the properties a class publishes into attribute descriptions that can be looked up by
 * name. Each TCoatedClass registers itself and gathers its parent's properties before its own. On
 * the first request for a class, GetClassAttrsInfo has every property classified, its info object
 * created and configured, and the result cached by class. The infos are split into values,
 * collections and objects, each in a TAttrInfoHolder that sorts its names at the first search
 * after an addition. CommonAttrType stands apart and finds the type that two attribute types
 * share.
 */
#include "UKAttrInfo.h"

#include "UKAttrInfoTypeRegistry.h"
#include "UKAttrInfoTypes.h"
#include "UKCoatedObject.h"

#include <QHash>
#include <algorithm>

// Throws instead of aborting, and works in release builds too. The message is built by the caller
// even when the condition holds.
void KernelAssert(bool condition, const QString &message)
{
    if (!condition)
        throw EKernel(message.isEmpty() ? QStringLiteral("Assertion failed") : message);
}

bool TPropInfo::HasSetter() const
{
    // An access kind without a Set member counts as having no setter, and so does an empty Set.
    // BuildAttrInfo derives ReadOnly from this.
    return std::visit(
        [](const auto &a) {
            if constexpr (requires { a.Set; })
                return bool(a.Set);
            else
                return false;
        },
        Access);
}

namespace {
QHash<const TClass *, const TCoatedClass *> &CoatedClassesByClass()
{
    // Created at the first call, so a TCoatedClass constructed during static initialisation finds
    // the map ready.
    static QHash<const TClass *, const TCoatedClass *> map;
    return map;
}
} // namespace

const TCoatedClass *FindCoatedClass(const TClass *cls)
{
    return CoatedClassesByClass().value(cls, nullptr);
}

TCoatedClass::TCoatedClass(const TClass *cls, const TCoatedClass *parent, TPublishProc publish,
                           TChooseAttrInfoClassProc choose, TInitAttrInfoProc init)
    : m_class(cls)
    , m_parent(parent)
    , m_choose(choose)
    , m_init(init)
{
    CoatedClassesByClass().insert(cls, this);
    // Copies the parent's list as it is now, so the parent has to be fully constructed first.
    // Inherited properties keep their positions at the front.
    if (parent)
        m_props = parent->m_props;
    const size_t inherited = m_props.size();
    if (publish)
        publish(m_props);
    // Only the new entries are checked, each against all before it. With 3 inherited and 2 own
    // properties, entry 3 is compared with 0 to 2 and entry 4 with 0 to 3.
    for (size_t i = inherited; i < m_props.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            KernelAssert(!SameAttrName(m_props[i].Name, m_props[j].Name),
                         QStringLiteral("%1.%2 is published twice").arg(cls->ClassName(), m_props[i].Name));
}

// ---------------------------------------------------------------------------

QString AttrNameUpper(const QString &name)
{
    // Only a to z change; other letters, Cyrillic among them, keep their case. AsciiUpper has to
    // follow the same rule, or Find would miss names stored in this form.
    QString s = name;
    for (QChar &c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return s;
}

namespace {
inline char16_t AsciiUpper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

// Ordinal comparison of an upper-cased name with a name in any ASCII case.
int CompareUpper(QStringView upper, QStringView name)
{
    // Orders by UTF-16 code unit and puts the shorter name first on a common prefix. This has to
    // agree with QString's operator< used for the sort in Find, or the binary search goes astray.
    const qsizetype n = std::min(upper.size(), name.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t a = upper[i].unicode();
        const char16_t b = AsciiUpper(name[i].unicode());
        if (a != b)
            return a < b ? -1 : 1;
    }
    return upper.size() < name.size() ? -1 : (upper.size() > name.size() ? 1 : 0);
}
} // namespace

bool SameAttrName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i].unicode()) != AsciiUpper(b[i].unicode()))
            return false;
    return true;
}

void TAttrInfoHolder::Add(std::unique_ptr<TAttrInfo> info)
{
    // Count() is read before the item is appended and so gives the item's own index. Sorting later
    // moves only m_names, so these indexes stay valid.
    m_names.push_back({AttrNameUpper(info->Name), Count()});
    m_items.push_back(std::move(info));
    m_sorted = false;
}

int TAttrInfoHolder::Find(const QString &name) const
{
    // Sorting is put off until a search needs it, so a run of Add calls costs one sort.
    if (!m_sorted) {
        std::sort(m_names.begin(), m_names.end(),
                  [](const TAttrNameIdx &a, const TAttrNameIdx &b) { return a.UpperName < b.UpperName; });
        m_sorted = true;
    }
    // The name, if present, lies in lo up to but not including hi. Comparing without an
    // upper-cased copy spares an allocation for each search.
    size_t lo = 0, hi = m_names.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const int c = CompareUpper(m_names[mid].UpperName, name);
        if (c == 0)
            return m_names[mid].Index;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

// For names that have to exist: throws EInvalidAttrName where Find returns -1.
int TAttrInfoHolder::Index(const QString &name) const
{
    const int i = Find(name);
    if (i < 0)
        throw EInvalidAttrName(name);
    return i;
}

// ---------------------------------------------------------------------------

namespace {
// Kind and attribute type of a property; false when it is no attribute.
bool ClassifyProperty(const TPropInfo &prop, TAttrKind &kind, TAttrType &type, bool &neverNull)
{
    // On a false result the type may be left unset, so the caller must not read it. Integers and
    // the other plain values may be null, enumerations and booleans may not.
    kind = akValue;
    neverNull = false;
    switch (prop.Type->Storage()) {
    case TStorageKind::Integer:
        type = atInteger;
        return true;
    case TStorageKind::Enumeration:
        type = atInteger;
        neverNull = true;
        return true;
    case TStorageKind::Boolean:
        type = atBoolean;
        neverNull = true;
        return true;
    case TStorageKind::Int64:
        type = atInt64;
        return true;
    case TStorageKind::Double:
        type = atFloat;
        return true;
    case TStorageKind::Currency:
        type = atCurrency;
        return true;
    case TStorageKind::DateTime:
        type = atDateTime;
        return true;
    case TStorageKind::String:
        // Blobs share the string storage and are told apart only by their registered type.
        type = GetAttrInfoTypeRegistry().IsTypeOf(prop.Type, TypeInfoOf<pt::TBlob>()) ? atBlob : atString;
        return true;
    case TStorageKind::Object: {
        const TClass *c = prop.Type->ObjectClass();
        // References and collections are typed as integers; their kind is what sets them apart. A
        // property of another object class is no attribute.
        type = atInteger;
        if (c && c->InheritsFrom(TCoatedCollection::StaticClass()))
            kind = akCollection;
        else if (c && c->InheritsFrom(TCoatedObject::StaticClass()))
            kind = akObject;
        else
            return false;
        return true;
    }
    case TStorageKind::Unsupported:
        return false;
    }
    return false;
}

std::unique_ptr<TAttrInfo> BuildAttrInfo(const TCoatedClass *cls, const TPropInfo &prop, TAttrKind kind,
                                         TAttrType type, bool neverNull)
{
    const TClass *infoClass = kind == akValue ? AttrInfoClassOf(type) : TObjectRefAttrInfo::StaticClass();
    const TAttrInfoInitializerArray inits = GetAttrInfoTypeRegistry().GetInitializers(prop.Type, cls->Class());
    // Each initializer may narrow the class chosen so far, and the coated class has the last word.
    // The checks allow only the same class or a descendant, so a later choice cannot undo an
    // earlier one.
    for (const IAttrInfoInitializerPtr &init : inits) {
        const TClass *before = infoClass;
        init->ChooseClass(infoClass);
        KernelAssert(infoClass && infoClass->InheritsFrom(before), prop.Name);
    }
    const TClass *before = infoClass;
    cls->ChooseAttrInfoClass(kind, prop.Name, infoClass);
    KernelAssert(infoClass && infoClass->InheritsFrom(before), prop.Name);

    std::unique_ptr<TObject> created(infoClass->Create());
    // Until release() both pointers hold the object. If the cast fails, info is null, the
    // assertion throws and created alone frees it.
    std::unique_ptr<TAttrInfo> info(dynamic_cast<TAttrInfo *>(created.get()));
    KernelAssert(info != nullptr, prop.Name);
    created.release();
    // The fields are filled before Setup so that it and the initializers can read them. PropInfo
    // is a pointer, not a copy, so the property entry has to outlive the info.
    info->AttrType = type;
    info->Name = prop.Name;
    info->PropInfo = &prop;
    info->ReadOnly = !prop.HasSetter();
    info->NeverNull = neverNull;
    info->Kind = kind;
    info->Setup();
    info->BeginConfigure();
    // The registry's initializers run first, so the class's own InitAttrInfo can override what
    // they set.
    for (const IAttrInfoInitializerPtr &init : inits)
        init->Initialize(info.get());
    cls->InitAttrInfo(info.get());
    info->BeforeEndConfigure();
    TAttrInfo *configured = info->EndConfigure();
    // The unique_ptr owns the object created above, so EndConfigure must not hand back another
    // one.
    KernelAssert(configured == info.get(), prop.Name);
    return info;
}

std::shared_ptr<TAttrsInfo> BuildAttrsInfo(const TCoatedClass *cls)
{
    auto result = std::make_shared<TAttrsInfo>();
    result->Class = cls;
    // Each holder keeps the order of publishing, inherited properties first.
    for (const TPropInfo &prop : cls->Properties()) {
        TAttrKind kind;
        TAttrType type;
        bool neverNull;
        if (!ClassifyProperty(prop, kind, type, neverNull))
            continue;
        std::unique_ptr<TAttrInfo> info = BuildAttrInfo(cls, prop, kind, type, neverNull);
        switch (kind) {
        case akValue:
            result->Values.Add(std::move(info));
            break;
        case akCollection:
            result->Collections.Add(std::move(info));
            break;
        case akObject:
            result->Objects.Add(std::move(info));
            break;
        }
    }
    return result;
}

QHash<const TClass *, TAttrsInfoPtr> &ClassInfoCache()
{
    // Outlives the objects that static holders free at exit.
    static auto *cache = new QHash<const TClass *, TAttrsInfoPtr>;
    return *cache;
}
} // namespace

TAttrsInfoPtr GetClassAttrsInfo(const TCoatedClass *cls)
{
    auto &cache = ClassInfoCache();
    const auto it = cache.constFind(cls->Class());
    if (it != cache.cend())
        return *it;
    // Stored only once complete: if building throws, nothing is cached and the next call starts
    // afresh. An initializer that asked for this same class meanwhile would start a second build.
    TAttrsInfoPtr info = BuildAttrsInfo(cls);
    cache.insert(cls->Class(), info);
    return info;
}

// ---------------------------------------------------------------------------

void CommonAttrType(TAttrType typeA, TAttrType typeB, int sizeA, int sizeB, TAttrType &resultType, int &resultSize)
{
    // The enum values serve as indexes, so the order of TAttrType has to match the rows, the
    // columns and fixedSize. The table is not symmetric: DateTime with Currency gives Currency,
    // Currency with DateTime gives DateTime.
    constexpr TAttrType I = atInteger, L = atInt64, B = atBoolean, S = atString, F = atFloat, D = atDateTime,
                        C = atCurrency, O = atBlob;
    // Rows: type A; columns: type B.
    static constexpr TAttrType table[8][8] = {
        {I, L, I, S, F, D, C, O}, // Integer
        {L, L, L, S, F, D, C, O}, // Int64
        {I, L, B, S, F, D, C, O}, // Boolean
        {S, S, S, S, S, S, S, O}, // String
        {F, F, F, S, F, F, F, O}, // Float
        {D, D, D, S, F, D, C, O}, // DateTime
        {C, C, C, S, F, D, C, O}, // Currency
        {O, O, O, O, O, O, O, O}, // Blob
    };
    static constexpr int fixedSize[8] = {11, 20, 1, 0, 32, 32, 20, 0};
    // The passed size counts only for strings. Integer with a string of 5 gives a string of
    // max(11, 5) = 11; a result of another type has size 0.
    const int a = typeA == atString ? sizeA : fixedSize[typeA];
    const int b = typeB == atString ? sizeB : fixedSize[typeB];
    resultType = table[typeA][typeB];
    resultSize = resultType == atString ? std::max(a, b) : 0;
}

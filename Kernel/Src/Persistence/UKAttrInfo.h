#pragma once
// Attribute information: the published properties of a coated class, the
// descriptor of each attribute and the process-wide cache that builds the
// descriptors of a class once.
//
// A coated class publishes its properties in a static function
//     static void Published(TPublisher<Self> &p) { p.Field("Name", &Self::m_name); ... }
// (see K_COATED in UKCoatedObject.h and docs/ARCHITECTURE.md).

#include "UKException.h"
#include "UKObject.h"
#include "UKTypeInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

class TCoatedObject;
class TCoatedClass;
class TAttrInfo;

enum TAttrType : quint8 { atInteger, atInt64, atBoolean, atString, atFloat, atDateTime, atCurrency, atBlob };
using TAttrTypeArray = QList<TAttrType>;

// The group a descriptor belongs to.
enum TAttrKind : quint8 { akValue = 0, akCollection = 1, akObject = 2 };

// Always-on check; a failure is a programming error, raised as EKernel.
void KernelAssert(bool condition, const QString &message = QString());

// ---------------------------------------------------------------------------
// Published properties

// Typed access to one property; values travel in the attribute type's C++ type.
template <class S>
struct TPropAccess
{
    std::function<S(const TCoatedObject &)> Get;
    std::function<void(TCoatedObject &, const S &)> Set; // empty: read-only
};

// Access to an object or collection held by the owner for its whole life.
struct TObjectPropAccess
{
    std::function<TObject *(const TCoatedObject &)> Get;
};

class TPropInfo
{
public:
    using TAccess = std::variant<std::monostate, TPropAccess<qint32>, TPropAccess<qint64>, TPropAccess<bool>,
                                 TPropAccess<double>, TPropAccess<TCurrency>, TPropAccess<TDateTime>,
                                 TPropAccess<QString>, TObjectPropAccess>;

    QString Name;
    const TTypeInfo *Type = nullptr; // the declared type
    TAccess Access;
    // The declared item class of a collection property's collection class;
    // asked when descriptors are built, as an item may hold its own kind.
    const TCoatedClass *(*ItemClassProc)() = nullptr;

    bool HasSetter() const;
    template <class S>
    const TPropAccess<S> &Typed() const
    {
        const auto *a = std::get_if<TPropAccess<S>>(&Access);
        KernelAssert(a != nullptr, Name);
        return *a;
    }
    TObject *GetObject(const TCoatedObject &obj) const { return std::get<TObjectPropAccess>(Access).Get(obj); }
};

namespace KernelDetail {
// The C++ type in which values of a stored kind travel.
template <class F>
auto NormalOf()
{
    constexpr TStorageKind k = StorageKindOf<F>();
    if constexpr (k == TStorageKind::Integer || k == TStorageKind::Enumeration)
        return qint32();
    else
        return std::remove_cvref_t<F>();
}
template <class F>
using Normal = decltype(NormalOf<F>());

template <class D, class F>
const TTypeInfo *DeclaredTypeInfo()
{
    if constexpr (std::is_void_v<D>) {
        return TypeInfoOf<F>();
    } else {
        static_assert(std::is_same_v<typename D::Storage, std::remove_cvref_t<F>>,
                      "the declared type is stored as another C++ type");
        return D::TypeInfo();
    }
}

template <class P>
struct Pointee
{
    using Type = std::remove_pointer_t<P>;
};
template <class T>
struct Pointee<std::unique_ptr<T>>
{
    using Type = T;
};

template <class P>
TObject *ObjectPointer(const P &p)
{
    if constexpr (IsUniquePtr<P>::value)
        return p.get();
    else
        return p;
}
} // namespace KernelDetail

// Collects the published properties of class C, in declaration order.
// D names a declared type (TDate, TMemoBlob, ...) when the C++ type alone does not.
template <class C>
class TPublisher
{
public:
    explicit TPublisher(std::vector<TPropInfo> &props)
        : m_props(props)
    {
    }

    // A data member published as it is.
    template <class D = void, class F>
    void Field(const char *name, F C::*field)
    {
        if constexpr (StorageKindOf<F>() == TStorageKind::Object) {
            AddObject<F>(name, [field](const TCoatedObject &o) {
                return KernelDetail::ObjectPointer(static_cast<const C &>(o).*field);
            });
        } else {
            using N = KernelDetail::Normal<F>;
            Add<D, F>(
                name, [field](const TCoatedObject &o) { return N(static_cast<const C &>(o).*field); },
                [field](TCoatedObject &o, const N &v) { static_cast<C &>(o).*field = static_cast<F>(v); });
        }
    }

    // A property with a getter and a setter.
    template <class D = void, class G, class A>
    void Property(const char *name, G (C::*get)() const, void (C::*set)(A))
    {
        using F = std::remove_cvref_t<G>;
        using N = KernelDetail::Normal<F>;
        static_assert(StorageKindOf<F>() != TStorageKind::Object, "objects are published read-only");
        Add<D, F>(
            name, [get](const TCoatedObject &o) { return N((static_cast<const C &>(o).*get)()); },
            [set](TCoatedObject &o, const N &v) { (static_cast<C &>(o).*set)(static_cast<F>(v)); });
    }

    // A read-only property (a computed value, or an owned object or collection).
    template <class D = void, class G>
    void Property(const char *name, G (C::*get)() const)
    {
        using F = std::remove_cvref_t<G>;
        if constexpr (StorageKindOf<F>() == TStorageKind::Object) {
            AddObject<F>(name, [get](const TCoatedObject &o) {
                return KernelDetail::ObjectPointer((static_cast<const C &>(o).*get)());
            });
        } else {
            using N = KernelDetail::Normal<F>;
            Add<D, F>(name, [get](const TCoatedObject &o) { return N((static_cast<const C &>(o).*get)()); }, nullptr);
        }
    }

private:
    template <class F>
    static constexpr TStorageKind StorageKindOf()
    {
        return KernelDetail::StorageKindOf<F>();
    }

    template <class D, class F, class Getter, class Setter>
    void Add(const char *name, Getter get, Setter set)
    {
        TPropInfo p;
        p.Name = QString::fromLatin1(name);
        p.Type = KernelDetail::DeclaredTypeInfo<D, F>();
        if constexpr (StorageKindOf<F>() != TStorageKind::Unsupported) {
            using N = KernelDetail::Normal<F>;
            TPropAccess<N> a;
            a.Get = std::move(get);
            if constexpr (!std::is_same_v<Setter, std::nullptr_t>)
                a.Set = std::move(set);
            p.Access = std::move(a);
        }
        m_props.push_back(std::move(p));
    }

    template <class F, class Getter>
    void AddObject(const char *name, Getter get)
    {
        TPropInfo p;
        p.Name = QString::fromLatin1(name);
        p.Type = TypeInfoOf<F>();
        p.Access = TObjectPropAccess{std::move(get)};
        using P = typename KernelDetail::Pointee<std::remove_cvref_t<F>>::Type;
        if constexpr (requires { P::ItemClass(); })
            p.ItemClassProc = &P::ItemClass;
        m_props.push_back(std::move(p));
    }

    std::vector<TPropInfo> &m_props;
};

// The class reference of a coated class: its TClass, its published properties
// (ancestors first) and its two class hooks. Declared by K_COATED.
class TCoatedClass
{
public:
    using TPublishProc = void (*)(std::vector<TPropInfo> &props);
    using TChooseAttrInfoClassProc = void (*)(TAttrKind kind, const QString &propName, const TClass *&infoClass);
    using TInitAttrInfoProc = void (*)(TAttrInfo *info);

    TCoatedClass(const TClass *cls, const TCoatedClass *parent, TPublishProc publish,
                 TChooseAttrInfoClassProc choose, TInitAttrInfoProc init);
    TCoatedClass(const TCoatedClass &) = delete;
    TCoatedClass &operator=(const TCoatedClass &) = delete;

    const TClass *Class() const { return m_class; }
    const TCoatedClass *Parent() const { return m_parent; }
    const QString &ClassName() const { return m_class->ClassName(); }
    bool InheritsFrom(const TCoatedClass *other) const { return other && m_class->InheritsFrom(other->m_class); }
    const std::vector<TPropInfo> &Properties() const { return m_props; }
    void ChooseAttrInfoClass(TAttrKind kind, const QString &propName, const TClass *&infoClass) const
    {
        m_choose(kind, propName, infoClass);
    }
    void InitAttrInfo(TAttrInfo *info) const { m_init(info); }
    // A new instance by the virtual constructor (UKCoatedObject.cpp).
    std::unique_ptr<TCoatedObject> Create() const;

private:
    const TClass *m_class;
    const TCoatedClass *m_parent;
    TChooseAttrInfoClassProc m_choose;
    TInitAttrInfoProc m_init;
    std::vector<TPropInfo> m_props;
};

// The descriptor of a coated class whose descriptor has been built, by its
// class reference; nullptr for any other class.
const TCoatedClass *FindCoatedClass(const TClass *cls);

// ---------------------------------------------------------------------------
// Descriptors

class TAttrInfo : public TObject
{
    K_CLASS(TAttrInfo, TObject)
public:
    QString Name;
    TAttrType AttrType = atInteger;
    const TPropInfo *PropInfo = nullptr;
    bool ReadOnly = false;
    bool NeverNull = false;
    TAttrKind Kind = akValue;

    virtual void Setup() {}
    virtual void BeginConfigure() {}
    virtual TAttrInfo *EndConfigure() { return this; }
    virtual void BeforeEndConfigure() {}
};

// The descriptors of one coated class in three groups.
class IAttrsInfo : public IInterface
{
public:
    virtual TAttrInfo *AttrInfo(int index) const = 0;
    virtual TAttrInfo *AttrInfoByName(const QString &name) const = 0;
    virtual int FindAttr(const QString &name) const = 0;
    virtual int AttrIndex(const QString &name) const = 0;
    virtual int AttrCount() const = 0;

    virtual TAttrInfo *CollectionAttrInfo(int index) const = 0;
    virtual TAttrInfo *CollectionAttrInfoByName(const QString &name) const = 0;
    virtual int FindCollectionAttr(const QString &name) const = 0;
    virtual int CollectionAttrIndex(const QString &name) const = 0;
    virtual int CollectionAttrCount() const = 0;

    virtual TAttrInfo *ObjectAttrInfo(int index) const = 0;
    virtual TAttrInfo *ObjectAttrInfoByName(const QString &name) const = 0;
    virtual int FindObjectAttr(const QString &name) const = 0;
    virtual int ObjectAttrIndex(const QString &name) const = 0;
    virtual int ObjectAttrCount() const = 0;
};
using IAttrsInfoPtr = std::shared_ptr<const IAttrsInfo>;

// The descriptors of one group with an index by upper-cased name.
class TAttrInfoHolder
{
public:
    void Add(std::unique_ptr<TAttrInfo> info);
    int Count() const { return int(m_items.size()); }
    TAttrInfo *Get(int index) const
    {
        CheckIndex(index, 0, Count() - 1);
        return m_items[size_t(index)].get();
    }
    // Unchecked, for callers that checked the index themselves.
    TAttrInfo *At(int index) const { return m_items[size_t(index)].get(); }
    int Find(const QString &name) const;
    int Index(const QString &name) const;

private:
    struct TAttrNameIdx
    {
        QString UpperName;
        int Index;
    };
    std::vector<std::unique_ptr<TAttrInfo>> m_items;
    mutable std::vector<TAttrNameIdx> m_names;
    mutable bool m_sorted = true;
};

class TAttrsInfo final : public IAttrsInfo
{
public:
    TAttrInfo *AttrInfo(int index) const override { return Values.Get(index); }
    TAttrInfo *AttrInfoByName(const QString &name) const override { return Values.Get(Values.Find(name)); }
    int FindAttr(const QString &name) const override { return Values.Find(name); }
    int AttrIndex(const QString &name) const override { return Values.Index(name); }
    int AttrCount() const override { return Values.Count(); }

    TAttrInfo *CollectionAttrInfo(int index) const override { return Collections.Get(index); }
    TAttrInfo *CollectionAttrInfoByName(const QString &name) const override
    {
        return Collections.Get(Collections.Find(name));
    }
    int FindCollectionAttr(const QString &name) const override { return Collections.Find(name); }
    int CollectionAttrIndex(const QString &name) const override { return Collections.Index(name); }
    int CollectionAttrCount() const override { return Collections.Count(); }

    TAttrInfo *ObjectAttrInfo(int index) const override { return Objects.Get(index); }
    TAttrInfo *ObjectAttrInfoByName(const QString &name) const override { return Objects.Get(Objects.Find(name)); }
    int FindObjectAttr(const QString &name) const override { return Objects.Find(name); }
    int ObjectAttrIndex(const QString &name) const override { return Objects.Index(name); }
    int ObjectAttrCount() const override { return Objects.Count(); }

    TAttrInfoHolder Values;
    TAttrInfoHolder Collections;
    TAttrInfoHolder Objects;
    // The class described.
    const TCoatedClass *Class = nullptr;
};
using TAttrsInfoPtr = std::shared_ptr<const TAttrsInfo>;

// The process-wide cache: the descriptors of a class are built on the first
// request and kept for the life of the process (objects keep plain pointers to
// them, so the cache is never freed). A class whose build fails gets no entry,
// so the next request builds again.
TAttrsInfoPtr GetClassAttrsInfo(const TCoatedClass *cls);

// The type in which values of two attribute types are combined (unions of
// queries). The row type decides where the table is not symmetric.
void CommonAttrType(TAttrType typeA, TAttrType typeB, int sizeA, int sizeB, TAttrType &resultType,
                    int &resultSize);

// ASCII upper-casing of attribute names.
QString AttrNameUpper(const QString &name);
// ASCII case-insensitive equality of attribute names.
bool SameAttrName(QStringView a, QStringView b);

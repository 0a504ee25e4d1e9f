#pragma once
// Declared types of published properties. A declared type is an identity
// (name and storage) that the attribute-type registry can make an alias of
// another one: a TDate is stored as a TDateTime but keeps its own identity,
// so initializers registered for TDate apply only to TDate properties.

#include "UKObject.h"
#include "UKSysTypes.h"

#include <QString>
#include <concepts>
#include <memory>
#include <type_traits>
#include <typeinfo>

// How a property's value is held in C++; decides the attribute type.
enum class TStorageKind : quint8 {
    Integer,     // any integer up to 32 bits
    Enumeration, // a C++ enum, read and written as its ordinal
    Boolean,
    Int64,
    Double,
    Currency,    // TCurrency
    DateTime,    // TDateTime
    String,      // QString (texts and blobs)
    Object,      // a coated object or collection held by the owner
    Unsupported, // float and long double: declared but never an attribute
};

class TTypeInfo
{
public:
    TTypeInfo(const char *name, TStorageKind storage, const TClass *objectClass = nullptr)
        : m_name(QString::fromLatin1(name))
        , m_storage(storage)
        , m_objectClass(objectClass)
    {
    }
    TTypeInfo(const TTypeInfo &) = delete;
    TTypeInfo &operator=(const TTypeInfo &) = delete;

    const QString &Name() const { return m_name; }
    TStorageKind Storage() const { return m_storage; }
    // The declared class of an object property.
    const TClass *ObjectClass() const { return m_objectClass; }

private:
    QString m_name;
    TStorageKind m_storage;
    const TClass *m_objectClass;
};

namespace KernelDetail {
template <class T>
struct IsUniquePtr : std::false_type
{
};
template <class T>
struct IsUniquePtr<std::unique_ptr<T>> : std::true_type
{
    using Element = T;
};

template <class T>
constexpr TStorageKind StorageKindOf()
{
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>)
        return TStorageKind::Boolean;
    else if constexpr (std::is_enum_v<U>)
        return TStorageKind::Enumeration;
    else if constexpr (std::is_integral_v<U> && (sizeof(U) < 4 || (sizeof(U) == 4 && std::is_signed_v<U>)))
        return TStorageKind::Integer;
    else if constexpr (std::is_integral_v<U> && sizeof(U) == 8 && std::is_signed_v<U>)
        return TStorageKind::Int64;
    else if constexpr (std::is_same_v<U, double>)
        return TStorageKind::Double;
    else if constexpr (std::is_same_v<U, float> || std::is_same_v<U, long double>)
        return TStorageKind::Unsupported;
    else if constexpr (std::is_same_v<U, TCurrency>)
        return TStorageKind::Currency;
    else if constexpr (std::is_same_v<U, TDateTime>)
        return TStorageKind::DateTime;
    else if constexpr (std::is_same_v<U, QString>)
        return TStorageKind::String;
    else if constexpr (std::is_pointer_v<U> || IsUniquePtr<U>::value)
        return TStorageKind::Object;
    else
        static_assert(sizeof(U) == 0, "this C++ type cannot be a published property");
}

template <class T>
concept DeclaredType = requires {
    typename T::Storage;
    { T::TypeInfo() } -> std::same_as<const TTypeInfo *>;
};

template <class T>
const char *BuiltinTypeName()
{
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>)
        return "Boolean";
    else if constexpr (std::is_same_v<U, qint32>)
        return "Integer";
    else if constexpr (std::is_same_v<U, qint64>)
        return "Int64";
    else if constexpr (std::is_same_v<U, double>)
        return "Double";
    else if constexpr (std::is_same_v<U, float>)
        return "Single";
    else if constexpr (std::is_same_v<U, long double>)
        return "Extended";
    else if constexpr (std::is_same_v<U, TCurrency>)
        return "Currency";
    else if constexpr (std::is_same_v<U, TDateTime>)
        return "TDateTime";
    else if constexpr (std::is_same_v<U, QString>)
        return "string";
    else
        return typeid(U).name();
}
} // namespace KernelDetail

// The identity of a C++ type or of a declared type (K_DECLARE_TYPE).
// Object properties are identified by the class they point to.
template <class T>
const TTypeInfo *TypeInfoOf()
{
    using U = std::remove_cvref_t<T>;
    if constexpr (KernelDetail::DeclaredType<U>) {
        return U::TypeInfo();
    } else if constexpr (std::is_pointer_v<U>) {
        return TypeInfoOf<std::remove_pointer_t<U>>();
    } else if constexpr (KernelDetail::IsUniquePtr<U>::value) {
        return TypeInfoOf<typename KernelDetail::IsUniquePtr<U>::Element>();
    } else if constexpr (std::is_class_v<U> && std::is_base_of_v<TObject, U>) {
        static const TTypeInfo info(typeid(U).name(), TStorageKind::Object, U::StaticClass());
        return &info;
    } else {
        static const TTypeInfo info(KernelDetail::BuiltinTypeName<U>(), KernelDetail::StorageKindOf<U>());
        return &info;
    }
}

// Declares a type identity Name held in C++ as StorageType (write it inside
// namespace pt, naming the storage type from the global namespace when the
// names coincide: K_DECLARE_TYPE(TId, ::TId)); register it as an alias with
// GetAttrInfoTypeRegistry().RegisterAlias or RegisterInitializer.
#define K_DECLARE_TYPE(Name, StorageType)                                                              \
    struct Name                                                                                        \
    {                                                                                                  \
        using Storage = StorageType;                                                                   \
        static const TTypeInfo *TypeInfo()                                                             \
        {                                                                                              \
            static const TTypeInfo info(#Name, KernelDetail::StorageKindOf<StorageType>());            \
            return &info;                                                                              \
        }                                                                                              \
    }

// Declared types live in namespace pt, so that a C++ value type may bear the
// same name in the global namespace (TId is a qint64, pt::TId its attribute type).
namespace pt {
// Byte and memo texts; a blob attribute is a property of TBlob or an alias of it.
K_DECLARE_TYPE(TBlob, QString);
K_DECLARE_TYPE(TMemoBlob, QString);
// A date-time of which only the date (TDate) or the time (TTime) counts.
K_DECLARE_TYPE(TDate, TDateTime);
K_DECLARE_TYPE(TTime, TDateTime);
} // namespace pt

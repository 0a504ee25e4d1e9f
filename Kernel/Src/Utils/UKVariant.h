#pragma once
// The kernel's Variant: Null and Unassigned stay apart, and conversions are
// non-strict, so a Null read as a number, Boolean or text gives 0, False or "".

#include "UKObject.h"
#include "UKSysTypes.h"

#include <QList>
#include <QString>
#include <concepts>
#include <initializer_list>
#include <memory>
#include <variant>

enum class TVarType {
    Unassigned,
    Null,
    Boolean,
    Integer,
    Int64,
    Double,
    Currency,
    DateTime,
    String,
    Interface,
    Array,
};

class TVariant
{
public:
    TVariant() = default; // Unassigned
    TVariant(bool v)
        : m_value(v)
    {
    }
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    TVariant(T v)
    {
        if constexpr (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>))
            m_value = qint32(v);
        else
            m_value = qint64(v);
    }
    TVariant(double v)
        : m_value(v)
    {
    }
    TVariant(float v)
        : m_value(double(v))
    {
    }
    TVariant(TCurrency v)
        : m_value(v)
    {
    }
    TVariant(TDateTime v)
        : m_value(v)
    {
    }
    TVariant(const QString &v)
        : m_value(v)
    {
    }
    TVariant(QStringView v)
        : m_value(v.toString())
    {
    }
    TVariant(const char *utf8)
        : m_value(QString::fromUtf8(utf8))
    {
    }
    TVariant(IInterfacePtr v)
        : m_value(std::move(v))
    {
    }
    TVariant(QList<TVariant> v)
        : m_value(std::make_shared<QList<TVariant>>(std::move(v)))
    {
    }

    static TVariant Null();
    static TVariant Unassigned() { return {}; }

    TVarType Type() const { return TVarType(m_value.index()); }
    bool IsNull() const { return Type() == TVarType::Null; }
    bool IsEmpty() const { return Type() == TVarType::Unassigned; }
    bool IsNullOrEmpty() const { return IsNull() || IsEmpty(); }
    bool IsNumeric() const;
    bool IsOrdinal() const { return Type() == TVarType::Integer || Type() == TVarType::Int64; }
    bool IsFloat() const { return Type() == TVarType::Double || Type() == TVarType::Currency; }
    bool IsArray() const { return Type() == TVarType::Array; }
    QString TypeName() const;

    // Non-strict conversions; a text that is not a number raises EVariantError.
    bool AsBoolean() const;
    qint32 AsInteger() const;
    qint64 AsInt64() const;
    double AsDouble() const;
    TCurrency AsCurrency() const;
    TDateTime AsDateTime() const;
    QString AsString() const;
    IInterfacePtr AsInterface() const;
    const QList<TVariant> &AsArray() const;

    // The class library's Variant equality: Null equals only Null,
    // numbers by value, texts exactly.
    friend bool operator==(const TVariant &a, const TVariant &b);

private:
    struct NullTag
    {
    };
    using Storage = std::variant<std::monostate, NullTag, bool, qint32, qint64, double, TCurrency, TDateTime,
                                 QString, IInterfacePtr, std::shared_ptr<QList<TVariant>>>;
    Storage m_value;
};

using TVarArgs = std::initializer_list<TVariant>;
using TVariantDynArray = QList<TVariant>;
using TVariantDynMatrix = QList<TVariantDynArray>;

// -1, 0, 1 by the class library's Variant comparison; Null sorts first.
// Raises EVariantError for values that cannot be compared.
int VarCompareValue(const TVariant &a, const TVariant &b);

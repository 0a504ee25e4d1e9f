#pragma once
// Class references and virtual constructors: every class that is registered,
// streamed or looked up by name carries a TClass with its name and parent.

#include <QString>
#include <memory>
#include <type_traits>

class TObject;

class TClass
{
public:
    using Factory = TObject *(*)();

    TClass(const char *name, const TClass *parent, Factory factory = nullptr);
    TClass(const TClass &) = delete;
    TClass &operator=(const TClass &) = delete;

    const QString &ClassName() const { return m_name; }
    const TClass *ClassParent() const { return m_parent; }
    // A class inherits from itself, as in the original class model.
    bool InheritsFrom(const TClass *other) const;
    bool CanCreate() const { return m_factory != nullptr; }
    // Raises EKernel for an abstract class or one without a default constructor.
    TObject *Create() const;

private:
    QString m_name;
    const TClass *m_parent;
    Factory m_factory;
};

class TObject
{
public:
    virtual ~TObject() = default;

    static const TClass *StaticClass();
    virtual const TClass *ClassType() const { return StaticClass(); }

    QString ClassName() const { return ClassType()->ClassName(); }
    bool InheritsFrom(const TClass *c) const { return ClassType()->InheritsFrom(c); }
};

// Base of the reference-counted interfaces; ownership is shared_ptr, Supports is dynamic_cast.
class IInterface
{
public:
    virtual ~IInterface() = default;
};
using IInterfacePtr = std::shared_ptr<IInterface>;

template <class I, class P>
std::shared_ptr<I> Supports(const std::shared_ptr<P> &p)
{
    return std::dynamic_pointer_cast<I>(p);
}

namespace KernelDetail {
template <class T>
TObject *CreateInstance()
{
    return new T();
}
template <class T>
constexpr TClass::Factory FactoryOf()
{
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        return &CreateInstance<T>;
    else
        return nullptr;
}
} // namespace KernelDetail

// Declares the class reference of Self; put it first in the class body.
#define K_CLASS(Self, Parent)                                                                      \
public:                                                                                            \
    static const TClass *StaticClass()                                                             \
    {                                                                                              \
        static const TClass cls(#Self, Parent::StaticClass(), KernelDetail::FactoryOf<Self>());    \
        return &cls;                                                                               \
    }                                                                                              \
    const TClass *ClassType() const override { return StaticClass(); }                             \
                                                                                                   \
private:

#pragma once
// Two-way map between streamable classes and their 16-bit class codes. The
// codes are stored in XML texts and database rows, so they are computed from
// the class name and never change between builds.

#include "UKObject.h"

#include <QHash>
#include <QList>

// A class reference of the registry; TCoatedClass (UKAttrInfo.h) is the coated class descriptor.
using TCoatedObjectClass = const TClass *;
using TCoatedClassArray = QList<TCoatedObjectClass>;

// (h mod 55529) + 10000 with h = h * 31 + byte over the name's bytes.
quint16 ClassCodeOf(const QString &className);
inline quint16 ClassCodeOf(TCoatedObjectClass cls)
{
    return ClassCodeOf(cls->ClassName());
}

class TCoatedObjectRegistry
{
public:
    void Register(TCoatedObjectClass cls);
    // A code already held raises EKernel "%d: %s"; a build with such a
    // collision cannot start, since registration runs at static initialization.
    void RegisterWithCode(TCoatedObjectClass cls, quint16 code);

    TCoatedObjectClass FindClass(quint16 code, TCoatedObjectClass baseClass = nullptr) const;
    TCoatedObjectClass GetClass(quint16 code, TCoatedObjectClass baseClass = nullptr) const;
    quint16 FindCode(TCoatedObjectClass cls) const;
    quint16 GetCode(TCoatedObjectClass cls) const;
    TCoatedClassArray GetClasses(TCoatedObjectClass baseClass = nullptr) const;

private:
    QHash<TCoatedObjectClass, quint16> m_codes;
    QHash<quint16, TCoatedObjectClass> m_classes;
};

TCoatedObjectRegistry &GetCoatedObjectRegistry();

// Registers a coated class at static initialization, with its descriptor made
// known by class reference: `const TCoatedClassRegistrar<TMyClass> reg;`
template <class T>
struct TCoatedClassRegistrar
{
    TCoatedClassRegistrar()
    {
        (void)T::CoatedClass();
        GetCoatedObjectRegistry().Register(T::StaticClass());
    }
};

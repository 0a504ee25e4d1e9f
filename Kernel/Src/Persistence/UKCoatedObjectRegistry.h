#pragma once
// Two-way map between streamable classes and their 16-bit class codes. The
// codes are stored in XML texts and database rows, so they are computed from
// the class name and never change between builds.

#include "UKObject.h"

#include <QHash>
#include <QList>

using TCoatedClass = const TClass *;
using TCoatedClassArray = QList<TCoatedClass>;

// (h mod 55529) + 10000 with h = h * 31 + byte over the name's bytes.
quint16 ClassCodeOf(const QString &className);
inline quint16 ClassCodeOf(TCoatedClass cls)
{
    return ClassCodeOf(cls->ClassName());
}

class TCoatedObjectRegistry
{
public:
    void Register(TCoatedClass cls);
    // A code already held raises EKernel "%d: %s"; a build with such a
    // collision cannot start, since registration runs at static initialization.
    void RegisterWithCode(TCoatedClass cls, quint16 code);

    TCoatedClass FindClass(quint16 code, TCoatedClass baseClass = nullptr) const;
    TCoatedClass GetClass(quint16 code, TCoatedClass baseClass = nullptr) const;
    quint16 FindCode(TCoatedClass cls) const;
    quint16 GetCode(TCoatedClass cls) const;
    TCoatedClassArray GetClasses(TCoatedClass baseClass = nullptr) const;

private:
    QHash<TCoatedClass, quint16> m_codes;
    QHash<quint16, TCoatedClass> m_classes;
};

TCoatedObjectRegistry &GetCoatedObjectRegistry();

// Registers a class at static initialization: `static TCoatedClassRegistrar r(TMyClass::StaticClass());`
struct TCoatedClassRegistrar
{
    explicit TCoatedClassRegistrar(TCoatedClass cls) { GetCoatedObjectRegistry().Register(cls); }
};

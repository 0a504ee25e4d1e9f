/*
 * Backs the runtime class descriptors: a walk up the parent chain answers inheritance, and a
 * stored factory pointer builds instances.
 */
#include "UKObject.h"
#include "UKException.h"

TClass::TClass(const char *name, const TClass *parent, Factory factory)
    : m_name(QString::fromLatin1(name))
    , m_parent(parent)
    , m_factory(factory)
{
}

bool TClass::InheritsFrom(const TClass *other) const
{
    for (const TClass *c = this; c; c = c->m_parent)
        if (c == other)
            return true;
    return false;
}

TObject *TClass::Create() const
{
    if (!m_factory)
        RaiseKernelErrorFmt("Класс %s не может быть создан", {m_name});
    return m_factory();
}

const TClass *TObject::StaticClass()
{
    // Built on the first call, so derived descriptors can use it during static initialisation.
    static const TClass cls("TObject", nullptr, KernelDetail::FactoryOf<TObject>());
    return &cls;
}

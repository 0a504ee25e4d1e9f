/*
 * Keeps two hashes in step, class to code and code to class, and answers lookups in both
 * directions. Registration fills both. The Find methods report an unknown key as nullptr or 0, and
 * the Get methods build on them but raise an error instead.
 */
#include "UKCoatedObjectRegistry.h"
#include "UKException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

quint16 ClassCodeOf(const QString &className)
{
    // One byte per character, as the names were declared in a single-byte code page.
    const QByteArray bytes = className.toLatin1();
    quint32 h = 0;
    for (char c : bytes)
        h = h * 31u + quint8(c);
    // The remainder is 0 to 55528, so a code lies in 10000 to 65528: it fits 16 bits and is never
    // 0, which FindCode returns for an unregistered class. For the name "AB", h = 65 * 31 + 66 =
    // 2081 and the code is 12081.
    return quint16(h % 55529u + 10000u);
}

void TCoatedObjectRegistry::Register(TCoatedClass cls)
{
    RegisterWithCode(cls, ClassCodeOf(cls));
}

void TCoatedObjectRegistry::RegisterWithCode(TCoatedClass cls, quint16 code)
{
    // Tested before either insert, so a refused code leaves both hashes unchanged; the same class
    // registered twice under one code is refused too.
    if (const auto it = m_classes.constFind(code); it != m_classes.constEnd())
        RaiseKernelErrorFmt(QStringLiteral("%d: %s"), {int(code), it.value()->ClassName()});
    m_codes.insert(cls, code);
    m_classes.insert(code, cls);
}

TCoatedClass TCoatedObjectRegistry::FindClass(quint16 code, TCoatedClass baseClass) const
{
    const TCoatedClass cls = m_classes.value(code, nullptr);
    // A registered class outside baseClass is an error even here; only an unknown code gives
    // nullptr.
    if (cls && baseClass && !cls->InheritsFrom(baseClass))
        RaiseKernelErrorFmt(KTr("Класс %0:s с зарегистрированным кодом %1:d не является потомком класса %2:s"),
                            {cls->ClassName(), int(code), baseClass->ClassName()});
    return cls;
}

TCoatedClass TCoatedObjectRegistry::GetClass(quint16 code, TCoatedClass baseClass) const
{
    const TCoatedClass cls = FindClass(code, baseClass);
    if (!cls)
        RaiseKernelErrorFmt(KTr("Класс с кодом %d не зарегистрирован"), {int(code)});
    return cls;
}

quint16 TCoatedObjectRegistry::FindCode(TCoatedClass cls) const
{
    return m_codes.value(cls, 0);
}

quint16 TCoatedObjectRegistry::GetCode(TCoatedClass cls) const
{
    const quint16 code = FindCode(cls);
    if (code == 0)
        RaiseKernelErrorFmt(KTr("Класс %s не зарегистрирован"), {cls->ClassName()});
    return code;
}

TCoatedClassArray TCoatedObjectRegistry::GetClasses(TCoatedClass baseClass) const
{
    TCoatedClassArray result;
    for (auto it = m_codes.constBegin(); it != m_codes.constEnd(); ++it)
        if (!baseClass || it.key()->InheritsFrom(baseClass))
            result.append(it.key());
    return result;
}

TCoatedObjectRegistry &GetCoatedObjectRegistry()
{
    // Built on the first call, so static initializers in other source files can register whatever
    // their order.
    static TCoatedObjectRegistry registry;
    return registry;
}

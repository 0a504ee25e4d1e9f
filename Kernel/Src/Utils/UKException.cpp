/*
 * Builds the messages of the exception classes, offers helpers that raise them, and turns a caught
 * exception back into text. The base class keeps each message twice, as QString and as UTF-8, and
 * the two must change together. Specialized exceptions also keep the values named in their
 * messages, so handlers need not parse the text.
 */
#include "UKException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKVariant.h"

Exception::Exception(const QString &message)
    : m_message(message)
    , m_utf8(message.toUtf8())
{
}

Exception::~Exception() = default;

void Exception::SetMessage(const QString &message)
{
    m_message = message;
    m_utf8 = message.toUtf8();
}

EAbort::EAbort()
    : Exception(QStringLiteral("Operation aborted"))
{
}

void Abort()
{
    throw EAbort();
}

ECheckIndexException::ECheckIndexException(int index, int low, int high)
    : EKernel(Format(KTr(" %d вне диапазона допустимых значений от %d до %d."), {index, low, high}))
    , Index(index)
    , Low(low)
    , High(high)
{
}

EInvalidAttrName::EInvalidAttrName(const QString &attrName)
    : EKernel(Format(KTr("Неверное имя атрибута: \"%s\"."), {attrName}))
    , AttrName(attrName)
{
}

ENotImplemented::ENotImplemented()
    : EKernel(KTr("Данная возможность еще не реализована!"))
{
}

ETreeIntegrity::ETreeIntegrity(const QString &className)
    : EKernel(Format(KTr("Обнаружена циклическая зависимость в классе \"%s\"."), {className}))
    , TreeClassName(className)
{
}

int CheckIndex(int index, int low, int high)
{
    // Both bounds are inclusive. A high below low, as with 0..-1 for an empty container, rejects
    // any index.
    if (index < low || index > high)
        throw ECheckIndexException(index, low, high);
    return index;
}

void RaiseKernelError(const QString &text)
{
    throw EKernel(text);
}

void RaiseKernelErrorFmt(const QString &format, std::initializer_list<TVariant> args)
{
    throw EKernel(Format(format, args));
}

void RaiseGUIError(const QString &text)
{
    throw EGUIException(text);
}

void RaiseGUIErrorFmt(const QString &format, std::initializer_list<TVariant> args)
{
    throw EGUIException(Format(format, args));
}

QString GetExceptionMessage(std::exception_ptr e)
{
    if (!e)
        return {};
    // Rethrowing is how the type behind the pointer is found. Exception must be caught before its
    // base std::exception, or its message would come from what() and be cut to 1024 characters.
    try {
        std::rethrow_exception(e);
    } catch (const Exception &ex) {
        return ex.Message();
    } catch (const std::exception &ex) {
        return QString::fromUtf8(ex.what()).left(1024);
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

QString GetExceptionMessage()
{
    // Outside a handler the current exception is null, which gives an empty text.
    return GetExceptionMessage(std::current_exception());
}

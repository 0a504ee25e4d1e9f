#pragma once
// The exception hierarchy. `Exception` stands for the class library's base
// exception; everything the kernel and the program raise derives from it,
// most of it through EKernel.

#include <QByteArray>
#include <QString>
#include <exception>
#include <initializer_list>

#include "UKVariant.h"

class Exception : public std::exception
{
public:
    explicit Exception(const QString &message);
    ~Exception() override;

    const QString &Message() const { return m_message; }
    void SetMessage(const QString &message);
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Conversion failures of texts to numbers and dates, and bad format strings.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// A Variant that cannot be converted to the requested type.
class EVariantError : public Exception
{
public:
    using Exception::Exception;
};

// The silent abort: ends an action without a message.
class EAbort : public Exception
{
public:
    EAbort();
};
[[noreturn]] void Abort();

class EKernel : public Exception
{
public:
    using Exception::Exception;
};

// Errors meant for the user as they are: validation failures and business rules.
class EGUIException : public EKernel
{
public:
    using EKernel::EKernel;
};

class ECheckIndexException : public EKernel
{
public:
    ECheckIndexException(int index, int low, int high);
    int Index;
    int Low;
    int High;
};

class EInvalidAttrName : public EKernel
{
public:
    explicit EInvalidAttrName(const QString &attrName);
    QString AttrName;
};

class ENotImplemented : public EKernel
{
public:
    ENotImplemented();
};

class ETreeIntegrity : public EKernel
{
public:
    explicit ETreeIntegrity(const QString &className);
    QString TreeClassName;
};

class EBitArrayError : public EKernel
{
public:
    using EKernel::EKernel;
};

int CheckIndex(int index, int low, int high);

[[noreturn]] void RaiseKernelError(const QString &text);
[[noreturn]] void RaiseKernelErrorFmt(const QString &format, std::initializer_list<TVariant> args);
[[noreturn]] void RaiseGUIError(const QString &text);
[[noreturn]] void RaiseGUIErrorFmt(const QString &format, std::initializer_list<TVariant> args);

// Inside a handler: the message of the exception being handled.
QString GetExceptionMessage();
QString GetExceptionMessage(std::exception_ptr e);

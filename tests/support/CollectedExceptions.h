#pragma once
// The messages of the exceptions handed to the application's handler while it lives.

#include "UKAppException.h"
#include "UKException.h"

#include <QStringList>

class TCollectedExceptions
{
public:
    TCollectedExceptions()
    {
        m_old = SetApplicationExceptionHandler(
            [this](TObject *, std::exception_ptr e) { Messages << GetExceptionMessage(e); });
    }
    ~TCollectedExceptions() { SetApplicationExceptionHandler(m_old); }
    TCollectedExceptions(const TCollectedExceptions &) = delete;
    TCollectedExceptions &operator=(const TCollectedExceptions &) = delete;
    QStringList Messages;

private:
    TApplicationExceptionHandler m_old;
};

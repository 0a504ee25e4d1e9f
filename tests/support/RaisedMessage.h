#pragma once
// The message of the exception a call raises; empty when it raises none.

#include "UKException.h"

#include <functional>

inline QString RaisedMessage(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

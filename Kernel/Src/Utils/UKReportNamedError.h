#pragma once
// An error that should say which report it stopped: the report dialog that ran
// the report names it before the message is shown.

#include <QString>

class IReportNamedError
{
public:
    virtual ~IReportNamedError() = default;
    virtual void NameReport(const QString &report) = 0;
};

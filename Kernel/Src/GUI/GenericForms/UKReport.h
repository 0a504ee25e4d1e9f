#pragma once
// A prepared printed report, as the report dialogs and windows hand it out.

#include "UKObject.h"

#include <QString>
#include <memory>

class TfrmUnique;

class IReport : public IInterface
{
public:
    // A PDF file.
    virtual void SavePreparedReport(const QString &fileName) = 0;
    // Opens a new preview window and returns it.
    virtual TfrmUnique *Preview() = 0;
    // On the default printer, all pages, one copy; raises when there is none.
    virtual void Print() = 0;
    virtual int GetPageCount() = 0;
};
using IReportPtr = std::shared_ptr<IReport>;

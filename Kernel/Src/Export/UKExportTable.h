#pragma once
// A table to export (columns described, rows delivered one by one) and its
// conversion into a spreadsheet table with a header row, borders and
// optional total rows.

#include "UKExcelData.h"

#include <QStringList>

class IExportTable : public IInterface
{
public:
    virtual bool Eof() const = 0;
    virtual void Next() = 0;
    // Opens the walk and positions on the first row.
    virtual void First() = 0;
    virtual void Close() = 0;
    virtual int GetColumnCount() const = 0;
    virtual Qt::Alignment GetHeaderAlignment(int index) const = 0;
    virtual Qt::Alignment GetAlignment(int index) const = 0;
    virtual QString GetCaption(int index) const = 0;
    virtual QString GetNumberFormat(int index) const = 0;
    virtual TVariant GetValue(int index) const = 0;
    virtual QString GetFieldName(int index) const = 0;
};
using IExportTablePtr = std::shared_ptr<IExportTable>;

// A value as the spreadsheet must hold it to show it in the number format: the platform's format
// writes a "%" as a sign, the spreadsheet multiplies by 100 for it, so a percent goes over as its fraction.
TVariant SpreadsheetValueForFormat(const TVariant &value, const QString &numberFormat);

// A header row, one row per table row and, for each total field that names a
// column (without regard to case), a SUM of its data rows in one more row.
std::shared_ptr<TExcelData> BuildExcelDataFromTable(IExportTable &table, const QStringList &totalFields = {});

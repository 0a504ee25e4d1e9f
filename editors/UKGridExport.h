#pragma once
// The visible columns of a grid and the rows of its dataset as a table to
// export, and the grid's export to a spreadsheet.

#include "UKExportTable.h"

#include <QList>
#include <memory>

class TDBGrid;
class TField;
class TGridColumn;
class TGridIterator;
class TRegistryItem;
class TCoatedColDataSet;

class TGridExportTable : public IExportTable
{
public:
    // The registry item (may be nil) lends number formats to columns whose field has none.
    TGridExportTable(TDBGrid *grid, TRegistryItem *registryItem = nullptr);
    ~TGridExportTable() override;

    bool Eof() const override { return m_eof; }
    void Next() override;
    void First() override;
    void Close() override;
    int GetColumnCount() const override { return int(m_columns.size()); }
    Qt::Alignment GetHeaderAlignment(int index) const override;
    Qt::Alignment GetAlignment(int index) const override;
    QString GetCaption(int index) const override;
    QString GetNumberFormat(int index) const override;
    TVariant GetValue(int index) const override;
    QString GetFieldName(int index) const override;

private:
    struct TColumn
    {
        const TGridColumn *GridColumn; // the grid's, alive while its columns are
        TField *Field;
        QString NumberFormat;
    };
    const TColumn &Column(int index) const;

    TDBGrid *m_grid;
    TCoatedColDataSet *m_dataSet;
    QList<TColumn> m_columns;
    std::unique_ptr<TGridIterator> m_iterator;
    bool m_eof = true;
};

// The grid's visible rows (or its selected ones) as a spreadsheet, with sums
// of the total fields; shown to the user.
void ExportGridToExcel(TDBGrid *grid, TRegistryItem *registryItem = nullptr, const QStringList &totalFields = {});

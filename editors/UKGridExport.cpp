#include "UKGridExport.h"

#include "UKDBGrid.h"
#include "UKException.h"
#include "UKGridIterator.h"
#include "UKRegistry.h"

TGridExportTable::TGridExportTable(TDBGrid *grid, TRegistryItem *registryItem)
    : m_grid(grid)
    , m_dataSet(grid->DataSet())
{
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        const TGridColumn *column = grid->Column(i);
        if (!column || !column->Visible())
            continue;
        TColumn c{column, column->Field(), QString()};
        if (c.Field && c.Field->IsNumeric())
            c.NumberFormat = c.Field->DisplayFormat;
        if (c.NumberFormat.isEmpty() && registryItem)
            if (const TRegistryAttr *attr = registryItem->FindAttr(column->FieldName()))
                if (const auto *type = dynamic_cast<const TRegistryFloat *>(attr->AttrType()))
                    c.NumberFormat = type->GetDisplayFormat();
        m_columns << c;
    }
}

TGridExportTable::~TGridExportTable() = default;

const TGridExportTable::TColumn &TGridExportTable::Column(int index) const
{
    CheckIndex(index, 0, GetColumnCount() - 1);
    return m_columns[index];
}

void TGridExportTable::First()
{
    m_iterator.reset();
    m_eof = true;
    if (!m_dataSet)
        return;
    m_iterator = std::make_unique<TGridIterator>(m_grid, true, true, true);
    m_eof = !m_iterator->Next();
}

void TGridExportTable::Next()
{
    m_eof = !m_iterator || !m_iterator->Next();
}

void TGridExportTable::Close()
{
    m_iterator.reset(); // puts the dataset back on its row
    m_eof = true;
}

Qt::Alignment TGridExportTable::GetHeaderAlignment(int index) const
{
    return Column(index).GridColumn->TitleAlignment();
}

Qt::Alignment TGridExportTable::GetAlignment(int index) const
{
    return Column(index).GridColumn->Alignment();
}

QString TGridExportTable::GetCaption(int index) const
{
    return Column(index).GridColumn->TitleCaption();
}

QString TGridExportTable::GetFieldName(int index) const
{
    return Column(index).GridColumn->FieldName();
}

QString TGridExportTable::GetNumberFormat(int index) const
{
    return Column(index).NumberFormat;
}

TVariant TGridExportTable::GetValue(int index) const
{
    const TField *field = Column(index).Field;
    if (!field)
        return TVariant::Null();
    const TVariant value = field->Value();
    switch (field->DataType()) {
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return value;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
        // A number shown through a lookup or a text of its own goes out as shown.
        const QString shown = field->TextOf(value, true);
        return shown == field->TextOf(value, false) ? value : TVariant(shown);
    }
    default:
        return field->TextOf(value, true);
    }
}

void ExportGridToExcel(TDBGrid *grid, TRegistryItem *registryItem, const QStringList &totalFields)
{
    TGridExportTable table(grid, registryItem);
    BuildExcelDataFromTable(table, totalFields)->Show();
}

/*
 * Presents a grid as a table that is read row by row, and sends that table to Excel. The
 * constructor fixes the list of visible columns and their number formats; First then creates the
 * iterator that walks the rows, Next moves it, and Close drops it. Values are read from the fields
 * of the dataset's current row, so they are meaningful only between First and the end of the rows.
 */
#include "UKGridExport.h"

#include "UKDBGrid.h"
#include "UKException.h"
#include "UKGridIterator.h"
#include "UKRegistry.h"
#include "UKSysUtils.h"

#include <QRegularExpression>

TGridExportTable::TGridExportTable(TDBGrid *grid, TRegistryItem *registryItem)
    : m_grid(grid)
    , m_dataSet(grid->DataSet())
{
    // Columns are chosen once: hiding or showing one later does not change this table, and an
    // index here counts visible columns only.
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        const TGridColumn *column = grid->Column(i);
        if (!column || !column->Visible())
            continue;
        TColumn c{column, column->Field(), QString()};
        if (c.Field && c.Field->IsNumeric())
            c.NumberFormat = c.Field->DisplayFormat;
        // The field's own format wins; the registry is asked only when that is empty, and only an
        // attribute of float type supplies one.
        if (c.NumberFormat.isEmpty() && registryItem)
            if (const TRegistryAttr *attr = registryItem->FindAttr(column->FieldName()))
                if (const auto *type = dynamic_cast<const TRegistryFloat *>(attr->AttrType()))
                    c.NumberFormat = type->GetDisplayFormat();
        m_columns << c;
    }
}

// Defined here because the header only declares TGridIterator, and the unique_ptr needs the full
// type to delete it.
TGridExportTable::~TGridExportTable() = default;

const TGridExportTable::TColumn &TGridExportTable::Column(int index) const
{
    // With no columns the range is 0 to -1, so no index passes.
    CheckIndex(index, 0, GetColumnCount() - 1);
    return m_columns[index];
}

void TGridExportTable::First()
{
    // The old iterator must go before the new one is made: its end puts the dataset back on its
    // row, which would move it from under the new one.
    m_iterator.reset();
    m_eof = true;
    if (!m_dataSet)
        return;
    m_iterator = std::make_unique<TGridIterator>(m_grid, true, true, true);
    // A new iterator is not on a row yet; this first step takes it there, or reports that there
    // are none.
    m_eof = !m_iterator->Next();
}

void TGridExportTable::Next()
{
    // Before First or after Close there is no iterator, and the table just stays at its end.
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

namespace {

// A whole number shown as itself (perhaps with thousands spaced apart) goes out as a number.
bool GridExportShowsTheNumber(const QString &shown, const TVariant &value)
{
    // "12 345" becomes "12345" and matches the value 12345; "12,345" keeps its comma and does not.
    QString digits = shown;
    digits.remove(QRegularExpression(QStringLiteral("\\s")));
    return digits == IntToStr(value.AsInt64());
}

} // namespace

QString TGridExportTable::GetNumberFormat(int index) const
{
    const TColumn &c = Column(index);
    if (!c.NumberFormat.isEmpty() || !c.Field)
        return c.NumberFormat;
    switch (c.Field->DataType()) {
    case ftCurrency:
        return QStringLiteral("#,0.00");
    case ftDate:
        return QStringLiteral("dd.mm.yyyy");
    case ftTime:
        return QStringLiteral("hh:mm:ss");
    case ftDateTime:
        // The grid's own way: the time only where the grid shows one.
        return c.Field->DisplayText().contains(u':') ? QStringLiteral("dd.mm.yyyy hh:mm:ss")
                                                     : QStringLiteral("dd.mm.yyyy");
    default:
        return c.NumberFormat;
    }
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
    case ftDate:
    case ftDateTime:
    case ftTime:
        return value.IsNullOrEmpty() ? TVariant::Null() : TVariant(value.AsDateTime());
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
        // A number shown through a lookup or a text of its own (a registry's name) goes out as shown.
        const QString shown = field->TextOf(value, true);
        // A Null number may still have a text to show, and that text is exported.
        if (value.IsNullOrEmpty())
            return shown.isEmpty() ? TVariant::Null() : TVariant(shown);
        // A 7 shown as "Open" while its own text is "7" goes out as text; shown as "7" it stays a
        // number.
        return shown == field->OwnTextOf(value, true) || GridExportShowsTheNumber(shown, value) ? value : TVariant(shown);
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

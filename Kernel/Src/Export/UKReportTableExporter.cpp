/*
 * Writes a report's query into a sheet: the title in row 0, captions in row 2 and data from row 3
 * on. PrepareQuery supplies the query, the columns and the expected row count. Each column is
 * resolved once into an attribute, a field index and a style, kept in vectors that share the
 * column's position. Every value is then fetched or calculated, turned into its shown form,
 * rounded to the column's format and stored.
 */
#include "UKReportTableExporter.h"

#include "UKRegistry.h"
#include "UKSysUtils.h"

#include <vector>

TVariant TReportTableExporter::GetCalculatedValue(IQuery &, int, const QString &)
{
    return TVariant::Null();
}

TVariant TReportTableExporter::ShownValue(const QString &, const TRegistryAttr *attr, const TVariant &value)
{
    // A column without an attribute shows its raw value.
    return attr ? attr->DisplayValue(value) : value;
}

namespace {
quint8 DataCellAlignment(const TRegistryAttr *attr)
{
    // A missing attribute counts as rdaDefault and ends in chaNone.
    switch (attr ? attr->DataAlignment : rdaDefault) {
    case rdaLeft:
        return chaLeft;
    case rdaRight:
        return chaRight;
    case rdaCenter:
        return chaCenter;
    default:
        return chaNone;
    }
}

QString DataNumberFormat(const TRegistryAttr *attr)
{
    // The cast gives null for a type that is not a float. The empty format that follows also
    // switches off rounding in ExportTable.
    const auto *type = attr ? dynamic_cast<const TRegistryFloat *>(attr->AttrType()) : nullptr;
    return type ? type->GetDisplayFormat() : QString();
}
} // namespace

void TReportTableExporter::ExportTable(IExcelData &data)
{
    IQueryPtr query;
    QStringList columns;
    int rowCount = 0;
    // Must come first and leave a query behind, since its metadata is read right below.
    PrepareQuery(query, columns, rowCount);
    const int cols = int(columns.size());
    std::vector<TRegistryAttr *> attrs;
    std::vector<int> indexes;
    const IMetaDataPtr meta = query->GetMetaData();
    for (const QString &column : columns) {
        attrs.push_back(GetFieldAttr(column));
        // The index -1 marks a column the query has no field for; its values come from
        // GetCalculatedValue.
        indexes.push_back(meta ? meta->FindFieldIndex(column) : -1);
    }

    data.SetColCount(cols);
    // Ten expected rows make 13: title, blank row, captions, then data in rows 3 to 12.
    data.SetRowCount(3 + rowCount);

    TCellStyle title = data.GetDefaultStyle();
    title.FontSize = 16;
    title.FontStyle = cfsBold;
    title.HorAlignment = chaCenterAcrossSelection;
    title.MergeCols = cols - 1;
    // Without columns there is no cell for the title, and MergeCols would be -1.
    if (cols > 0) {
        data.SetValue(0, 0, GetTitle());
        data.SetStyle(0, 0, title);
    }

    TCellStyle header = data.GetDefaultStyle();
    header.FontStyle = cfsBold;
    header.HorAlignment = chaCenter;
    std::fill(std::begin(header.Borders), std::end(header.Borders), CellBorderThin);
    std::vector<TCellStyle> styles(size_t(cols), data.GetDefaultStyle());
    for (int c = 0; c < cols; ++c) {
        // Without an attribute the caption cell stays empty but still gets its border.
        if (attrs[size_t(c)])
            data.SetValue(2, c, attrs[size_t(c)]->Caption);
        data.SetStyle(2, c, header);
        TCellStyle &s = styles[size_t(c)];
        std::fill(std::begin(s.Borders), std::end(s.Borders), CellBorderThin);
        s.VertAlignment = cvaTop;
        s.HorAlignment = DataCellAlignment(attrs[size_t(c)]);
        s.NumberFormat = DataNumberFormat(attrs[size_t(c)]);
    }

    for (int n = 0; query->Next(); ++n) {
        const int row = n + 3;
        // The row count is only a forecast: the sheet grows when the query delivers more rows.
        if (row >= data.GetRowCount())
            data.SetRowCount(row + 1);
        for (int c = 0; c < cols; ++c) {
            const int index = indexes[size_t(c)];
            TVariant value = index >= 0 ? query->GetValue(index) : GetCalculatedValue(*query, n, columns[c]);
            value = ShownValue(columns[c], attrs[size_t(c)], value);
            // A number stands as the printed report shows it, to the decimals of its format: a price
            // converted at a rate is no third of a kopeck off the sum beside it.
            if (!styles[size_t(c)].NumberFormat.isEmpty())
                value = RoundAsFormatted(styles[size_t(c)].NumberFormat, value);
            // A date stays a date: the sheet shows it in its date format and can sort and filter by it.
            data.SetValue(row, c, value);
            data.SetStyle(row, c, styles[size_t(c)]);
        }
    }
}

void TReportDataTableExporter::PrepareQuery(IQueryPtr &query, QStringList &columns, int &rowCount)
{
    // Fetched first because the query is built from the columns. Execute must precede the return,
    // as ExportTable goes straight on to the metadata and Next.
    columns = GetColumns();
    query = std::make_shared<TReportDataExportQuery>(m_builder, columns);
    query->Execute();
    rowCount = m_builder->RowCount();
}

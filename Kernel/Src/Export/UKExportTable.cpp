/*
 * Turns a table delivered row by row into a spreadsheet model: a caption row, one row per record
 * and, on request, a row of sums. Column styles are worked out once before the walk, and their
 * number formats also decide how each value is scaled. The walk runs forward only, from First to
 * Eof, and the row count of the result serves as the append position.
 */
#include "UKExportTable.h"

namespace {

// A "%" that is no literal in quotes nor escaped.
bool FormatScalesByHundred(const QString &format)
{
    // 0.0% gives true, while 0.0"%" and 0.0\% give false. A backslash outside quotes skips the
    // character after it; inside quotes it is plain text.
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'"')
            quoted = !quoted;
        else if (c == u'\\' && !quoted)
            ++i;
        else if (c == u'%' && !quoted)
            return true;
    }
    return false;
}

} // namespace

TVariant SpreadsheetValueForFormat(const TVariant &value, const QString &numberFormat)
{
    const bool number = value.Type() == TVarType::Double || value.Type() == TVarType::Currency ||
                        value.Type() == TVarType::Integer || value.Type() == TVarType::Int64;
    if (!number || !FormatScalesByHundred(numberFormat))
        return value;
    // With the format 0.0%, 12.5 goes over as 0.125. Text, dates and Null never get here and stay
    // as they are.
    return TVariant(value.AsDouble() / 100);
}

std::shared_ptr<TExcelData> BuildExcelDataFromTable(IExportTable &table, const QStringList &totalFields)
{
    auto data = std::make_shared<TExcelData>();
    const int cols = table.GetColumnCount();
    data->SetColCount(cols);
    data->SetRowCount(1);

    TCellStyle header = data->GetDefaultStyle();
    header.FontStyle = cfsBold;
    std::fill(std::begin(header.Borders), std::end(header.Borders), CellBorderThin);
    for (int c = 0; c < cols; ++c) {
        data->SetValue(0, c, table.GetCaption(c));
        header.HorAlignment = AlignmentToCellAlignment(table.GetHeaderAlignment(c));
        data->SetStyle(0, c, header);
    }

    // The look of a data cell depends on its column only.
    std::vector<TCellStyle> columnStyles(size_t(cols), data->GetDefaultStyle());
    for (int c = 0; c < cols; ++c) {
        TCellStyle &s = columnStyles[size_t(c)];
        s.NumberFormat = table.GetNumberFormat(c);
        s.HorAlignment = AlignmentToCellAlignment(table.GetAlignment(c));
        std::fill(std::begin(s.Borders), std::end(s.Borders), CellBorderThin);
    }
    // Declared before First, so Close also runs when First or a later step raises.
    struct TCloser
    {
        IExportTable &Table;
        ~TCloser() { Table.Close(); }
    } closer{table};
    table.First();
    while (!table.Eof()) {
        const int row = data->GetRowCount();
        data->SetRowCount(row + 1);
        for (int c = 0; c < cols; ++c) {
            data->SetValue(row, c, SpreadsheetValueForFormat(table.GetValue(c), columnStyles[size_t(c)].NumberFormat));
            data->SetStyle(row, c, columnStyles[size_t(c)]);
        }
        table.Next();
    }

    if (totalFields.isEmpty())
        return data;
    const int totalRow = data->GetRowCount();
    data->SetRowCount(totalRow + 1);
    // The header is not counted. Three data rows stand in rows 1 to 3, totalRow is 4, and the sum
    // reaches from 3 rows up to 1 row up.
    const int dataRows = totalRow - 1;
    // A name that matches no column adds no cell, but the total row remains.
    for (const QString &name : totalFields)
        for (int c = 0; c < cols; ++c) {
            if (table.GetFieldName(c).compare(name, Qt::CaseInsensitive) != 0)
                continue;
            TCellStyle s = columnStyles[size_t(c)];
            s.FontStyle = cfsBold;
            data->SetStyle(totalRow, c, s);
            // Over no data rows the range would end above its own start and take in
            // the header and the cell itself: the sum of nothing is 0.
            if (dataRows > 0)
                data->SetExpr(totalRow, c, RelSum(-dataRows, 0, -1, 0));
            else
                data->SetValue(totalRow, c, 0);
            break;
        }
    return data;
}

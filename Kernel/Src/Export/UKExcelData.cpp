/*
 * Keeps a table of cells with values, styles and simple formulas in memory and writes it as an
 * xlsx workbook through libxlsxwriter. Cells refer to styles by index into a list of distinct
 * styles, and the writer turns these into shared workbook formats. Writing goes to a temporary
 * file: merges first, then cells with formula texts and results computed here, then column widths.
 * Once the library has closed the file, number texts showing binary noise are replaced in the
 * sheet's XML, and the file is renamed to its target. Showing a table writes it to the temporary
 * directory and calls a replaceable opener.
 */
#include "UKExcelData.h"

#include "UKAttrInfo.h"
#include "UKBusyIndicator.h"
#include "UKException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKZipPart.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

// ---- styles

bool TCellStyle::operator==(const TCellStyle &o) const
{
    // Decides which styles InternStyle stores once. Sizes and merge counts belong to the identity
    // here, though they are not part of a workbook format.
    return FontName == o.FontName && FontSize == o.FontSize && FontStyle == o.FontStyle && FontColor == o.FontColor
        && FillColor == o.FillColor && std::equal(std::begin(Borders), std::end(Borders), std::begin(o.Borders))
        && HorAlignment == o.HorAlignment && VertAlignment == o.VertAlignment && RowHeight == o.RowHeight
        && ColumnWidth == o.ColumnWidth && NumberFormat == o.NumberFormat && MergeRows == o.MergeRows
        && MergeCols == o.MergeCols;
}

// Must use no field that operator== ignores, or equal styles could hash differently and be stored
// twice. A field missing here would merely cause more collisions.
size_t TCellStyleHash::operator()(const TCellStyle &s) const
{
    size_t h = qHash(s.FontName) ^ qHash(s.NumberFormat, 1);
    // Depends on the hash so far, so the order of the mixed values matters and swapped left and
    // right borders normally give another hash.
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(size_t(s.FontSize));
    mix(s.FontStyle);
    mix(size_t(quint32(s.FontColor)));
    mix(size_t(quint32(s.FillColor)));
    for (double b : s.Borders)
        mix(qHash(b));
    // The shift keeps the two codes apart: horizontal 1 and vertical 5 give 256 + 5 = 261.
    mix(size_t(s.HorAlignment) << 8 | s.VertAlignment);
    mix(qHash(s.RowHeight) ^ qHash(s.ColumnWidth, 7));
    mix(size_t(s.MergeRows) << 20 ^ size_t(s.MergeCols));
    return h;
}

// Swaps the lowest and the third byte, since the cell colour has red lowest and the library wants
// it highest: 0x112233 becomes 0x332211. The top byte is dropped.
quint32 CellColorToRgb(qint32 color)
{
    const quint32 c = quint32(color);
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

namespace {
// The library takes 0 for "no colour"; black has a value of its own.
lxw_color_t LxwColor(qint32 color)
{
    const quint32 rgb = CellColorToRgb(color);
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : lxw_color_t(rgb);
}

// Maps a line weight to a library style. The named weights are compared exactly, so another
// nonzero weight, even one slightly off a constant, becomes a thin line.
quint8 LxwBorder(double weight)
{
    if (std::fabs(weight) < 0.00001)
        return LXW_BORDER_NONE;
    if (weight == CellBorderHair)
        return LXW_BORDER_HAIR;
    if (weight == CellBorderMedium)
        return LXW_BORDER_MEDIUM;
    if (weight == CellBorderThick)
        return LXW_BORDER_THICK;
    return LXW_BORDER_THIN;
}
} // namespace

// Equals has to compare the same fields that Apply reads, here and in the other attributes.
// TFormatCache reuses a format when the Equals calls agree, so a field applied but not compared
// would give a cell another cell's look.
bool TFontCellAttribute::Equals(const TCellStyle &a, const TCellStyle &b) const
{
    return a.FontName == b.FontName && a.FontSize == b.FontSize && a.FontStyle == b.FontStyle;
}

void TFontCellAttribute::Apply(lxw_format *format, const TCellStyle &style) const
{
    // An empty name or a size of 0 leaves the library's default font setting in place.
    if (!style.FontName.isEmpty())
        format_set_font_name(format, style.FontName.toUtf8().constData());
    if (style.FontSize > 0)
        format_set_font_size(format, style.FontSize);
    // The styles are separate bits, so bold and italic, for example, can both be set.
    if (style.FontStyle & cfsBold)
        format_set_bold(format);
    if (style.FontStyle & cfsItalic)
        format_set_italic(format);
    if (style.FontStyle & cfsUnderline)
        format_set_underline(format, LXW_UNDERLINE_SINGLE);
    if (style.FontStyle & cfsStrikeOut)
        format_set_font_strikeout(format);
}

bool TColorCellAttribute::Equals(const TCellStyle &a, const TCellStyle &b) const
{
    return a.FontColor == b.FontColor && a.FillColor == b.FillColor;
}

void TColorCellAttribute::Apply(lxw_format *format, const TCellStyle &style) const
{
    if (style.FontColor != CellColorNone)
        format_set_font_color(format, LxwColor(style.FontColor));
    if (style.FillColor != CellColorNone) {
        // The solid pattern is what makes the background colour fill the cell.
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, LxwColor(style.FillColor));
    }
}

bool TAlignmentCellAttribute::Equals(const TCellStyle &a, const TCellStyle &b) const
{
    return a.HorAlignment == b.HorAlignment && a.VertAlignment == b.VertAlignment;
}

void TAlignmentCellAttribute::Apply(lxw_format *format, const TCellStyle &style) const
{
    // Indexed by the alignment code of the style, so the order must follow the codes: 7 gives
    // left, 8 gives right. Codes 0 and 5 have no counterpart and set nothing, as does a code past
    // the end of the table.
    static const quint8 horizontal[] = {LXW_ALIGN_NONE,   LXW_ALIGN_CENTER,  LXW_ALIGN_CENTER_ACROSS,
                                        LXW_ALIGN_DISTRIBUTED, LXW_ALIGN_FILL, LXW_ALIGN_NONE,
                                        LXW_ALIGN_JUSTIFY, LXW_ALIGN_LEFT,   LXW_ALIGN_RIGHT};
    static const quint8 vertical[] = {LXW_ALIGN_NONE,          LXW_ALIGN_VERTICAL_BOTTOM,  LXW_ALIGN_VERTICAL_CENTER,
                                      LXW_ALIGN_VERTICAL_DISTRIBUTED, LXW_ALIGN_VERTICAL_JUSTIFY, LXW_ALIGN_VERTICAL_TOP};
    if (style.HorAlignment < std::size(horizontal) && horizontal[style.HorAlignment] != LXW_ALIGN_NONE)
        format_set_align(format, horizontal[style.HorAlignment]);
    if (style.VertAlignment < std::size(vertical) && vertical[style.VertAlignment] != LXW_ALIGN_NONE)
        format_set_align(format, vertical[style.VertAlignment]);
}

bool TNumberFormatCellAttribute::Equals(const TCellStyle &a, const TCellStyle &b) const
{
    return a.NumberFormat == b.NumberFormat;
}

void TNumberFormatCellAttribute::Apply(lxw_format *format, const TCellStyle &style) const
{
    // The file keeps number formats in the invariant notation we write them in.
    if (!style.NumberFormat.isEmpty())
        format_set_num_format(format, style.NumberFormat.toUtf8().constData());
}

bool TBorderCellAttribute::Equals(const TCellStyle &a, const TCellStyle &b) const
{
    return std::equal(std::begin(a.Borders), std::end(a.Borders), std::begin(b.Borders));
}

void TBorderCellAttribute::Apply(lxw_format *format, const TCellStyle &style) const
{
    // Borders holds the weights in the order left, right, top, bottom.
    format_set_left(format, LxwBorder(style.Borders[0]));
    format_set_right(format, LxwBorder(style.Borders[1]));
    format_set_top(format, LxwBorder(style.Borders[2]));
    format_set_bottom(format, LxwBorder(style.Borders[3]));
}

// The single list behind both SameCellFormat and the format cache: an attribute added here is
// compared and applied alike. It is built on the first call and lives until the program ends.
const std::vector<std::unique_ptr<TCellAttribute>> &CellAttributes()
{
    static const std::vector<std::unique_ptr<TCellAttribute>> attributes = [] {
        std::vector<std::unique_ptr<TCellAttribute>> v;
        v.push_back(std::make_unique<TFontCellAttribute>());
        v.push_back(std::make_unique<TColorCellAttribute>());
        v.push_back(std::make_unique<TAlignmentCellAttribute>());
        v.push_back(std::make_unique<TNumberFormatCellAttribute>());
        v.push_back(std::make_unique<TBorderCellAttribute>());
        return v;
    }();
    return attributes;
}

// Styles that differ merely in row height, column width or merge counts count as equal here and so
// share one workbook format.
bool SameCellFormat(const TCellStyle &a, const TCellStyle &b)
{
    for (const auto &attr : CellAttributes())
        if (!attr->Equals(a, b))
            return false;
    return true;
}

// ---- helpers

void SetCellHorAlignment(IExcelData &data, int row, int col, quint8 alignment)
{
    // A copy is changed and set back, because other cells may share the stored style. The other
    // setters below do the same.
    TCellStyle s = data.GetStyle(row, col);
    s.HorAlignment = alignment;
    data.SetStyle(row, col, s);
}

void SetCellNumberFormat(IExcelData &data, int row, int col, const QString &format)
{
    TCellStyle s = data.GetStyle(row, col);
    s.NumberFormat = format;
    data.SetStyle(row, col, s);
}

void SetCellBorders(IExcelData &data, int row, int col, double weight)
{
    TCellStyle s = data.GetStyle(row, col);
    std::fill(std::begin(s.Borders), std::end(s.Borders), weight);
    data.SetStyle(row, col, s);
}

void SetCellFontStyle(IExcelData &data, int row, int col, TCellFontStyles fontStyle)
{
    TCellStyle s = data.GetStyle(row, col);
    s.FontStyle = fontStyle;
    data.SetStyle(row, col, s);
}

quint8 AlignmentToCellAlignment(Qt::Alignment alignment)
{
    // The mask drops the vertical bits, so AlignRight combined with AlignVCenter still gives
    // chaRight. Justified text or no horizontal flag ends as chaNone.
    switch (alignment & Qt::AlignHorizontal_Mask) {
    case Qt::AlignLeft:
        return chaLeft;
    case Qt::AlignRight:
        return chaRight;
    case Qt::AlignHCenter:
        return chaCenter;
    default:
        return chaNone;
    }
}

// ---- names and formula texts

QString ExcelColumnName(int col)
{
    KernelAssert(col >= 0, QStringLiteral("Negative spreadsheet column"));
    QString name;
    // Column letters count from A = 1 and have no zero digit, hence the n - 1 in both places.
    // Column 25 gives Z; column 27 starts with n = 28, gives B, goes on with n = 1, gives A, and
    // ends as AB.
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

QString ExcelCellName(int row, int col)
{
    KernelAssert(row >= 0, QStringLiteral("Negative spreadsheet row"));
    // Rows and columns count from 0 here and from 1 in the spreadsheet: row 4, column 2 is C5.
    return ExcelColumnName(col) + QString::number(row + 1);
}

QString ExcelRangeName(int row1, int col1, int row2, int col2)
{
    return ExcelCellName(row1, col1) + u':' + ExcelCellName(row2, col2);
}

// References are resolved for the cell the formula stands in, so the same expression gives another
// text in another row. A sum calls this again for its two corners and becomes, for example,
// SUM(B2:B9).
QString TableExprText(const ITableExpr &expr, int row, int col)
{
    if (auto *cell = dynamic_cast<const ITableExprCell *>(&expr))
        return ExcelCellName(cell->GetRow()->Resolve(row), cell->GetCol()->Resolve(col));
    if (auto *sum = dynamic_cast<const ITableExprSum *>(&expr))
        return QStringLiteral("SUM(%1:%2)").arg(TableExprText(*sum->GetFrom(), row, col),
                                                 TableExprText(*sum->GetTo(), row, col));
    KernelAssert(false, QStringLiteral("Unknown table expression"));
    return QString();
}

// ---- the table

TExcelData::TExcelData()
{
    // Gives the default style index 0, which WriteWorkbook relies on when it leaves out blank
    // cells of the default look.
    InternStyle(TCellStyle());
}

namespace {

// The desktop's opener starts its helper and reports success even when no program takes the
// file's type; asking the desktop's type table first tells that case apart.
bool ExcelDataDesktopHasProgramFor(const QString &fileName)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Without xdg-mime the question cannot be answered, and the file counts as having no program.
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty())
        return false;
    QProcess process;
    // The type is taken from the file's extension alone; the content is not read.
    process.start(query, {QStringLiteral("query"), QStringLiteral("default"),
                          QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name()});
    // Waits ten seconds at most. A timeout, a crash or a nonzero exit code counts as no program.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    // The tool prints the name of the default program's desktop entry, and nothing when there is
    // none.
    return !process.readAllStandardOutput().trimmed().isEmpty();
#else
    Q_UNUSED(fileName);
    return true;
#endif
}

TExcelData::TOpener &Opener()
{
    // One opener shared by the whole process. The type is queried first, so openUrl is not called
    // when no program is known.
    static TExcelData::TOpener opener = [](const QString &fileName) {
        return ExcelDataDesktopHasProgramFor(fileName) && QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    };
    return opener;
}
} // namespace

// Returns the former opener so that a caller can put it back later. After an empty one is set,
// Show still writes its file but then raises its error.
TExcelData::TOpener TExcelData::SetOpener(TOpener opener)
{
    TOpener old = std::move(Opener());
    Opener() = std::move(opener);
    return old;
}

// Added rows get the current column count at once, so rows and columns may be set in either order.
// A negative count is taken as 0, and shrinking drops the cells beyond the new end.
void TExcelData::SetRowCount(int count)
{
    const size_t old = m_rows.size();
    m_rows.resize(size_t(std::max(count, 0)));
    for (size_t r = old; r < m_rows.size(); ++r)
        m_rows[r].resize(size_t(m_colCount));
}

void TExcelData::SetColCount(int count)
{
    m_colCount = std::max(count, 0);
    for (auto &row : m_rows)
        row.resize(size_t(m_colCount));
}

const TExcelCell &TExcelData::Cell(int row, int col) const
{
    CheckIndex(row, 0, GetRowCount() - 1);
    CheckIndex(col, 0, m_colCount - 1);
    return m_rows[size_t(row)][size_t(col)];
}

TExcelCell &TExcelData::Cell(int row, int col)
{
    // Reuses the index checks of the const version. Casting the const away is allowed because this
    // object is not const here.
    return const_cast<TExcelCell &>(std::as_const(*this).Cell(row, col));
}

int TExcelData::InternStyle(const TCellStyle &style)
{
    // Offers the next free index: with 3 styles stored, a new one gets 3 and push_back puts it at
    // that place. A known style keeps its old index and the list does not grow.
    const auto [it, added] = m_styleIndex.try_emplace(style, int(m_styles.size()));
    if (added)
        m_styles.push_back(style);
    return it->second;
}

// ---- formula results

namespace {
// Deeper than any table we build; a cycle of references ends here as 0.
constexpr int MaxFormulaDepth = 64;
} // namespace

// A place outside the table counts as 0 instead of raising an error as Cell does, since a resolved
// reference may point past the edge.
double TExcelData::CellNumber(int row, int col, int depth) const
{
    if (row < 0 || row >= GetRowCount() || col < 0 || col >= m_colCount)
        return 0;
    const TExcelCell &c = m_rows[size_t(row)][size_t(col)];
    // A formula takes precedence over a value in the same cell. The depth grows here, once for
    // each formula followed, and so bounds the recursion between this method and Evaluate.
    if (c.Expr)
        return Evaluate(*c.Expr, row, col, depth + 1);
    switch (c.Value.Type()) {
    case TVarType::Integer:
    case TVarType::Int64:
    case TVarType::Double:
    case TVarType::Currency:
    case TVarType::DateTime:
        return c.Value.AsDouble();
    default:
        return 0; // texts, Booleans and blanks count for nothing, as in the spreadsheet
    }
}

// Row and col are those of the cell holding the formula, against which its references are
// resolved. A cell that refers to itself comes back here with depth 1, 2 and so on, until 65
// passes the limit and gives 0.
double TExcelData::Evaluate(const ITableExpr &expr, int row, int col, int depth) const
{
    if (depth > MaxFormulaDepth)
        return 0;
    if (auto *cell = dynamic_cast<const ITableExprCell *>(&expr))
        return CellNumber(cell->GetRow()->Resolve(row), cell->GetCol()->Resolve(col), depth);
    if (auto *sum = dynamic_cast<const ITableExprSum *>(&expr)) {
        const int r1 = sum->GetFrom()->GetRow()->Resolve(row), r2 = sum->GetTo()->GetRow()->Resolve(row);
        const int c1 = sum->GetFrom()->GetCol()->Resolve(col), c2 = sum->GetTo()->GetCol()->Resolve(col);
        double total = 0;
        // The corners may come in either order: from row 9 to row 2 is summed as rows 2 to 9, both
        // ends included.
        for (int r = std::min(r1, r2); r <= std::max(r1, r2); ++r)
            for (int c = std::min(c1, c2); c <= std::max(c1, c2); ++c)
                total += CellNumber(r, c, depth);
        return total;
    }
    KernelAssert(false, QStringLiteral("Unknown table expression"));
    return 0;
}

double TExcelData::FormulaResult(int row, int col) const
{
    // The cell asked for must exist, as Cell checks the indexes, while references inside its
    // formula may point outside the table.
    const TExcelCell &c = Cell(row, col);
    return c.Expr ? Evaluate(*c.Expr, row, col, 0) : CellNumber(row, col, 0);
}

// ---- writing

namespace {
bool HasNoTime(const TVariant &value)
{
    // The value counts days and its fraction is the time, so 45000 is a plain date and 45000.25 is
    // six in the morning.
    const double d = value.AsDateTime().Value;
    return d == std::floor(d);
}

[[noreturn]] void RaiseWriteError(const QString &fileName, lxw_error error)
{
    RaiseKernelErrorFmt(KTr("Не удалось записать файл \"%s\": %s"),
                        {QDir::toNativeSeparators(fileName), QString::fromUtf8(lxw_strerror(error))});
}

// Digits after the decimal point and whether thousands are grouped, read from a number format.
void ReadNumberFormat(const QString &format, int &decimals, bool &grouped)
{
    // Counts the 0 and # signs after the first point and stops at another character: #,##0.00
    // gives 2 decimals and grouping, and 0.0#% gives 2 without grouping.
    const int point = format.indexOf(u'.');
    decimals = 0;
    if (point >= 0)
        for (int i = point + 1; i < format.size() && (format[i] == u'0' || format[i] == u'#'); ++i)
            ++decimals;
    grouped = format.contains(u',');
}

// The double nearest v's 15 significant digits; to_chars rounds as printf does.
double ShortenedTo15Digits(double v)
{
    // Goes through text and back: 9446.360000000001 is written with 15 digits as 9446.36 and read
    // as the double nearest to that.
    char text[32];
    const auto end = std::to_chars(std::begin(text), std::end(text), v, std::chars_format::general, 15).ptr;
    std::from_chars(text, end, v);
    return v;
}

// Whether rounding to the decimals would give the value back, as it does for most: a currency of
// that many, or a double whose shortest text has no more of them within the 15 digits a double holds
// for certain (past them the rounding reads its 17 digits).
bool HasNoMoreDecimals(const TVariant &value, int decimals)
{
    if (value.Type() == TVarType::Currency) {
        const qint64 raw = value.AsCurrency().Raw;
        constexpr qint64 exact = qint64(1) << 53; // past it the double is rounded from the raw value
        // The raw value counts ten-thousandths, so the unit is what the last allowed decimal is
        // worth. For 2 decimals it is 100: 12.34 is raw 123400 and leaves no remainder, while
        // 12.345 is raw 123450 and leaves 50. With 4 or more decimals the unit stays 1.
        qint64 unit = 1;
        for (int i = decimals; i < 4; ++i)
            unit *= 10;
        return raw > -exact && raw < exact && raw % unit == 0;
    }
    if (value.Type() != TVarType::Double)
        return true;
    char text[32]; // d.ddde±xx
    const char *end = std::to_chars(std::begin(text), std::end(text), value.AsDouble(), std::chars_format::scientific).ptr;
    const char *first = text[0] == '-' ? text + 1 : text;
    const char *e = std::find(first, end, 'e');
    // Counts the digits without the point, which is there when more than one digit was written.
    // For 12.5 the text is 1.25e+01: 3 digits, exponent 1, so 3 - 1 - 1 = 1 decimal.
    const int digits = int(e - first) - (e - first > 1 ? 1 : 0);
    int exponent = 0;
    // from_chars does not accept a plus sign, so it is stepped over; a minus sign is left for it
    // to read.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    return digits <= 15 && digits - 1 - exponent <= decimals;
}

// The number a cell holds, the figure the sheet shows: rounded to the decimals of its format (of a
// percentage, two more) and written as the shortest double of that decimal, or without a format to
// the 15 digits shown; a sum added in doubles would otherwise carry its noise (9446.360000000001).
double ShownNumber(const TVariant &value, const QString &numberFormat)
{
    const double v = value.AsDouble();
    // Infinity and NaN have no decimals to round and go back unchanged.
    if (!std::isfinite(v))
        return v;
    // Doubles alone can carry noise from sums, so integers and currencies without a format are
    // left as they are.
    if (numberFormat.isEmpty())
        return value.Type() == TVarType::Double ? ShortenedTo15Digits(v) : v;
    // Dates and times keep their fractions of a day.
    if (!numberFormat.contains(u'0') && !numberFormat.contains(u'#'))
        return v;
    int decimals = 0;
    bool grouped = false;
    ReadNumberFormat(numberFormat, decimals, grouped);
    // A percentage shows the value times 100. With 0.0% the decimals become 1 + 2 = 3, so 0.1234
    // is held as 0.123 and shown as 12.3%.
    if (numberFormat.contains(u'%'))
        decimals += 2;
    if (HasNoMoreDecimals(value, decimals))
        return v + 0.0; // a negative zero is shown as zero
    // The mask carries just the number of decimals, without grouping or percent sign, so the value
    // is rounded but not scaled: 2 decimals give 0.00.
    const QString mask = decimals > 0 ? QStringLiteral("0.") + QString(decimals, u'0') : QStringLiteral("0");
    return RoundAsFormatted(mask, value).AsDouble();
}

// The library writes a number's 16 significant digits, which show the binary noise of most decimals
// (9446.36 as 9446.360000000001); the cells whose text would differ are kept, in the order the
// library writes them, with their shortest text that reads back as the same double.
struct TNumberText
{
    int Row, Col;
    std::array<char, 32> Text; // a double's shortest text takes at most 24 characters
    int Length;
};
using TNumberTexts = std::vector<TNumberText>;

void KeepNumberText(TNumberTexts &texts, int row, int col, double v)
{
    if (!std::isfinite(v))
        return;
    // "%.16G" as the library prints it; to_chars rounds as printf does.
    char library[32];
    const auto printed = std::to_chars(std::begin(library), std::end(library), v, std::chars_format::general, 16);
    TNumberText kept{row, col, {}, 0};
    const auto shortest = std::to_chars(kept.Text.data(), kept.Text.data() + kept.Text.size(), v);
    kept.Length = int(shortest.ptr - kept.Text.data());
    // The library writes a capital E in its exponent, which is no difference in the number. The
    // comparison also covers the lengths, so a text that merely begins like the other is not taken
    // as equal.
    const auto same = [](char a, char b) { return a == b || (a == 'e' && b == 'E'); };
    if (std::equal(kept.Text.data(), shortest.ptr, library, printed.ptr, same))
        return;
    texts.push_back(kept);
}

// The sheet's XML with the kept texts in the values of their cells. The cells come in the order
// they were kept, so each is looked for only past the one before it.
QByteArray WithNumberTexts(const QByteArray &sheet, const TNumberTexts &texts)
{
    static const QByteArray valueStart("<v>"), valueEnd("</v>"), cellEnd("</c>");
    QByteArray out;
    out.reserve(sheet.size());
    const QByteArrayView xml(sheet);
    // Marks how far the old XML has been copied; both the copying and the next search go on from
    // here.
    qsizetype done = 0;
    for (const TNumberText &kept : texts) {
        // The closing quote belongs to the search text, so that A1 does not match A10.
        const QByteArray ref = "<c r=\"" + ExcelCellName(kept.Row, kept.Col).toLatin1() + '"';
        const qsizetype at = xml.indexOf(ref, done);
        // A cell that is not found is passed over without moving the mark, so the cells after it
        // can still be found.
        if (at < 0)
            continue;
        const qsizetype close = xml.indexOf(cellEnd, at);
        const qsizetype v = xml.indexOf(valueStart, at);
        const qsizetype vEnd = v < 0 ? -1 : xml.indexOf(valueEnd, v);
        // The value must end before its cell does. Otherwise a cell without a value would lead to
        // the next cell's value being replaced.
        if (close < 0 || v < 0 || vEnd < 0 || vEnd > close)
            continue;
        // Copies up to and including the opening tag, then the kept text. The mark then moves to
        // the closing tag, which goes out with the following piece, and the old digits are
        // dropped.
        out += xml.sliced(done, v + valueStart.size() - done);
        out += QByteArrayView(kept.Text.data(), kept.Length);
        done = vEnd;
    }
    out += xml.sliced(done);
    return out;
}

// About how many characters a value takes when shown, for fitting its column.
int ShownLength(const TVariant &value, double formulaResult, bool formula, const QString &numberFormat)
{
    // The formats wrap text, so the longest line decides the width and not the whole text.
    if (!formula && value.Type() == TVarType::String) {
        int longest = 0;
        for (const QStringView line : QStringView(value.AsString()).split(u'\n'))
            longest = std::max(longest, int(line.size()));
        return longest;
    }
    // FALSE, the longer of the two words, has 5 characters.
    if (!formula && value.Type() == TVarType::Boolean)
        return 5;
    // 10 and 19 are the lengths of the formats TFormatCache gives to dates: dd.mm.yyyy, and the
    // same with hh:mm:ss.
    if (!formula && value.Type() == TVarType::DateTime)
        return numberFormat.isEmpty() ? (HasNoTime(value) ? 10 : 19) : int(numberFormat.size());
    if (!formula && !value.IsNumeric())
        return 0;
    const double v = formula ? formulaResult : value.AsDouble();
    if (numberFormat.isEmpty())
        return int(QString::number(v, 'g', 15).size());
    int decimals = 0;
    bool grouped = false;
    ReadNumberFormat(numberFormat, decimals, grouped);
    const QString digits = QString::number(std::fabs(v), 'f', decimals);
    const int whole = decimals > 0 ? int(digits.indexOf(u'.')) : int(digits.size());
    // Adds the sign and one separator for each full group of three beyond the first digits. For
    // -1234567.891 with 2 decimals and grouping: 10 characters of digits and point, 1 for the sign
    // and (7 - 1) / 3 = 2 separators make 13, as in -1,234,567.89.
    return int(digits.size()) + (v < 0 ? 1 : 0) + (grouped ? (whole - 1) / 3 : 0);
}

struct TMergeRect
{
    // Both corners belong to the rectangle and count from 0.
    int Row1, Col1, Row2, Col2;
    bool Intersects(const TMergeRect &o) const
    {
        // Rectangles sharing a single cell intersect, neighbours do not: in the same columns rows
        // 0 to 1 meet rows 1 to 2 but not rows 2 to 3.
        return Row1 <= o.Row2 && o.Row1 <= Row2 && Col1 <= o.Col2 && o.Col1 <= Col2;
    }
};

// The cell formats of a workbook: one per distinct look, made on first use.
class TFormatCache
{
public:
    // The slots are laid out for the given number of styles, so the style list must not grow while
    // the cache is in use.
    explicit TFormatCache(lxw_workbook *workbook, size_t styleCount)
        : m_workbook(workbook)
        , m_byStyle(styleCount * 2, nullptr)
    {
    }
    // A date without a format of its own is shown as a date.
    lxw_format *Get(const std::vector<TCellStyle> &styles, int styleIndex, const TVariant &value)
    {
        const bool date = value.Type() == TVarType::DateTime && styles[size_t(styleIndex)].NumberFormat.isEmpty();
        // Two slots per style, the plain one first: style 3 uses slots 6 and 7. The reference
        // stays valid because the vector is not resized, and assigning to it fills the cache.
        lxw_format *&slot = m_byStyle[size_t(styleIndex) * 2 + (date ? 1 : 0)];
        if (!slot) {
            TCellStyle style = styles[size_t(styleIndex)];
            if (date)
                style.NumberFormat = HasNoTime(value) ? QStringLiteral("dd.mm.yyyy")
                                                                         : QStringLiteral("dd.mm.yyyy hh:mm:ss");
            slot = Find(style);
        }
        return slot;
    }

private:
    lxw_format *Find(const TCellStyle &style)
    {
        // A linear search, made when a slot is still empty. It lets different style indexes with
        // the same look share one workbook format.
        for (const auto &[known, format] : m_made)
            if (SameCellFormat(known, style))
                return format;
        lxw_format *format = workbook_add_format(m_workbook);
        for (const auto &attr : CellAttributes())
            attr->Apply(format, style);
        // Wrapping makes line breaks in a text visible as separate lines.
        format_set_text_wrap(format);
        m_made.emplace_back(style, format);
        return format;
    }

    // The workbook owns the formats and frees them when it is closed, so the pointers kept here
    // are not released.
    lxw_workbook *m_workbook;
    std::vector<lxw_format *> m_byStyle;
    std::vector<std::pair<TCellStyle, lxw_format *>> m_made;
};
} // namespace

void TExcelData::WriteWorkbook(const QString &fileName) const
{
    const IInterfacePtr busy = ShowBusyIndicator();
    // Written beside the target and renamed over it, so that a failure never
    // leaves a half-written file under the name asked for.
    const QFileInfo target(fileName);
    QString workName;
    {
        // Lies in the target's own directory because a rename works only within one file system.
        // The leading dot hides it on Unix, and the X signs are replaced to make the name unique.
        QTemporaryFile work(target.absolutePath() + QStringLiteral("/.") + target.completeBaseName()
                            + QStringLiteral("-XXXXXX.xlsx"));
        // The block just reserves a name: the file must outlive the QTemporaryFile, as the library
        // opens it again by name.
        work.setAutoRemove(false);
        if (!work.open())
            RaiseWriteError(fileName, LXW_ERROR_CREATING_XLSX_FILE);
        workName = work.fileName();
    }
    const QByteArray encodedWork = QFile::encodeName(workName);
    lxw_workbook *workbook = workbook_new(encodedWork.constData());
    if (!workbook) {
        QFile::remove(workName);
        RaiseWriteError(fileName, LXW_ERROR_MEMORY_MALLOC_FAILED);
    }
    lxw_error failure = LXW_NO_ERROR;
    // Keeps the first error, which is the one reported; later ones do not replace it.
    auto check = [&failure](lxw_error e) {
        if (e != LXW_NO_ERROR && failure == LXW_NO_ERROR)
            failure = e;
    };
    // Without a name the library picks one. As the sole sheet, it is stored as sheet1.xml, the
    // part rewritten below.
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    TFormatCache formats(workbook, m_styles.size());
    const int rowCount = GetRowCount();

    // Merges first: the library writes an empty text into a merged range, and the
    // first cell's value goes over it. A range overlapping an earlier one is left
    // unmerged, since the spreadsheet refuses a file with overlapping merges.
    std::vector<TMergeRect> merges;
    // One flag per table cell, at row * columns + column, set for cells under a merge other than
    // its first.
    std::vector<char> covered(size_t(rowCount) * size_t(m_colCount), 0);
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < m_colCount; ++c) {
            const TCellStyle &s = m_styles[size_t(m_rows[size_t(r)][size_t(c)].Style)];
            if (s.MergeRows <= 0 && s.MergeCols <= 0)
                continue;
            // The merge counts are additional rows and columns: 1 and 2 at row 4, column 0 cover
            // rows 4 to 5 and columns 0 to 2.
            const TMergeRect m{r, c, r + std::max(s.MergeRows, 0), c + std::max(s.MergeCols, 0)};
            if (std::any_of(merges.begin(), merges.end(), [&m](const TMergeRect &o) { return o.Intersects(m); })
                || m.Row2 >= int(LXW_ROW_MAX) || m.Col2 >= int(LXW_COL_MAX))
                continue;
            merges.push_back(m);
            check(worksheet_merge_range(sheet, lxw_row_t(m.Row1), lxw_col_t(m.Col1), lxw_row_t(m.Row2),
                                        lxw_col_t(m.Col2), "", formats.Get(m_styles, m_rows[size_t(r)][size_t(c)].Style, TVariant())));
            // Clipped to the table, because a merge may reach past its last row or column while
            // the flags cover table cells alone.
            for (int mr = m.Row1; mr <= std::min(m.Row2, rowCount - 1); ++mr)
                for (int mc = m.Col1; mc <= std::min(m.Col2, m_colCount - 1); ++mc)
                    if (mr != r || mc != c)
                        covered[size_t(mr) * size_t(m_colCount) + size_t(mc)] = 1;
        }

    // Widths collects the largest width asked for in each column, fitted the estimate from the
    // content.
    std::vector<double> widths(size_t(m_colCount), 0), fitted(size_t(m_colCount), 0);
    TNumberTexts numberTexts;
    for (int r = 0; r < rowCount && failure == LXW_NO_ERROR; ++r) {
        double height = 0;
        const auto &row = m_rows[size_t(r)];
        for (int c = 0; c < m_colCount; ++c) {
            const TExcelCell &cell = row[size_t(c)];
            const TCellStyle &style = m_styles[size_t(cell.Style)];
            // Taken before the test for covered cells, so a cell under a merge still has a say in
            // its row's height and its column's width.
            height = std::max(height, style.RowHeight);
            widths[size_t(c)] = std::max(widths[size_t(c)], style.ColumnWidth);
            if (covered[size_t(r) * size_t(m_colCount) + size_t(c)])
                continue;
            const bool merged = style.MergeRows > 0 || style.MergeCols > 0;
            lxw_format *format = formats.Get(m_styles, cell.Style, cell.Value);
            const auto lr = lxw_row_t(r);
            const auto lc = lxw_col_t(c);
            double result = 0;
            if (cell.Expr) {
                // The result is stored beside the formula text, so a program that does not
                // recalculate still has a figure to show.
                result = ShownNumber(TVariant(Evaluate(*cell.Expr, r, c, 0)), style.NumberFormat);
                const QByteArray text = (u'=' + TableExprText(*cell.Expr, r, c)).toUtf8();
                check(worksheet_write_formula_num(sheet, lr, lc, text.constData(), format, result));
                // The loops go row by row and from left to right, which is the order
                // WithNumberTexts depends on.
                KeepNumberText(numberTexts, r, c, result);
            } else {
                const TVariant &v = cell.Value;
                switch (v.Type()) {
                case TVarType::Unassigned:
                case TVarType::Null:
                    // Blank cells of the default look are left out, as the spreadsheet keeps them.
                    if (!merged && cell.Style != 0)
                        check(worksheet_write_blank(sheet, lr, lc, format));
                    break;
                case TVarType::Boolean:
                    check(worksheet_write_boolean(sheet, lr, lc, v.AsBoolean() ? 1 : 0, format));
                    break;
                case TVarType::Integer:
                case TVarType::Int64:
                case TVarType::Double:
                case TVarType::Currency:
                case TVarType::DateTime: {
                    // Dates skip the rounding, since the decimals of a number format say nothing
                    // about a fraction of a day.
                    const double number =
                        v.Type() == TVarType::DateTime ? v.AsDouble() : ShownNumber(v, style.NumberFormat);
                    check(worksheet_write_number(sheet, lr, lc, number, format));
                    KeepNumberText(numberTexts, r, c, number);
                    break;
                }
                case TVarType::Array:
                    break;
                default:
                    check(worksheet_write_string(sheet, lr, lc, v.AsString().toUtf8().constData(), format));
                    break;
                }
            }
            // As the spreadsheet's own fitting, merged cells do not widen their column.
            if (!merged) {
                // Widths are measured in characters of an 11 point font. Ten bold characters at 22
                // points give 10 * 2 * 1.1 + 1.5 = 23.5, where the last term leaves a margin.
                const double size = style.FontSize > 0 ? style.FontSize / 11.0 : 1.0;
                const int length = ShownLength(cell.Value, result, cell.Expr != nullptr, style.NumberFormat);
                if (length > 0)
                    fitted[size_t(c)] = std::max(fitted[size_t(c)], length * size * ((style.FontStyle & cfsBold) ? 1.1 : 1.0) + 1.5);
            }
        }
        if (height > 0)
            check(worksheet_set_row(sheet, lxw_row_t(r), height, nullptr));
    }
    for (int c = 0; c < m_colCount && failure == LXW_NO_ERROR; ++c) {
        // A width asked for in a style wins over the estimate. The estimate is cut at 255, the
        // widest column a spreadsheet accepts, and a column with neither keeps the default width.
        const double width = widths[size_t(c)] > 0 ? widths[size_t(c)] : std::min(fitted[size_t(c)], 255.0);
        if (width > 0)
            check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr));
    }

    // The library writes the file on close (and frees the workbook in any case).
    const lxw_error closed = workbook_close(workbook);
    // An error from the cells came first and is kept; the result of closing counts when there was
    // none.
    if (failure == LXW_NO_ERROR)
        failure = closed;
    // Can run only now, as the archive exists once the library has closed it. It is skipped when
    // no number needs another text.
    if (failure == LXW_NO_ERROR && !numberTexts.empty()
        && !RewriteZipPart(workName, QStringLiteral("xl/worksheets/sheet1.xml"),
                           [&numberTexts](const QByteArray &xml) { return WithNumberTexts(xml, numberTexts); }))
        failure = LXW_ERROR_CREATING_XLSX_FILE;
    if (failure != LXW_NO_ERROR) {
        QFile::remove(workName);
        RaiseWriteError(fileName, failure);
    }
    // std::rename replaces an existing file on POSIX systems, which QFile::rename refuses to do.
    if (std::rename(encodedWork.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QFile::remove(workName);
        RaiseWriteError(fileName, LXW_ERROR_CREATING_XLSX_FILE);
    }
}

void TExcelData::SaveToFile(const QString &fileName)
{
    WriteWorkbook(fileName);
}

void TExcelData::Show()
{
    QString fileName;
    {
        // Reserves a unique name with an empty file, which WriteWorkbook then replaces by renaming
        // its own work file over it.
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/Velmora-XXXXXX.xlsx"));
        file.setAutoRemove(false); // the spreadsheet program reads it after we are gone
        if (!file.open())
            RaiseWriteError(file.fileName(), LXW_ERROR_CREATING_XLSX_FILE);
        fileName = file.fileName();
    }
    WriteWorkbook(fileName);
    // The file is complete at this point and stays on disk when opening fails, so the message can
    // tell the user where to find it.
    if (!Opener() || !Opener()(fileName))
        RaiseGUIErrorFmt(KTr("Не удалось открыть таблицу в программе электронных таблиц. Она сохранена в файле \"%s\""),
                         {QDir::toNativeSeparators(fileName)});
}

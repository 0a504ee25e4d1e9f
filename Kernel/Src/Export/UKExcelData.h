#pragma once
// A spreadsheet table filled in memory (values or formulas, and a style per
// cell) and written in one go as an .xlsx workbook, which is then shown to
// the user or saved. Styles are interned: cells hold an index into the
// table's distinct styles, and each distinct look becomes one cell format.

#include "UKTableExpr.h"
#include "UKVariant.h"

#include <QString>
#include <Qt>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

struct lxw_format;

// Colours are the platform's BGR integers; this one means "not set".
inline constexpr qint32 CellColorNone = 0x20000000;

enum TCellFontStyle : quint8 { cfsBold = 1 << 0, cfsItalic = 1 << 1, cfsUnderline = 1 << 2, cfsStrikeOut = 1 << 3 };
using TCellFontStyles = quint8;

// Horizontal: 1 centre, 2 centre across selection, 3 distributed, 4 fill,
// 5 general, 6 justify, 7 left, 8 right. Vertical: 1 bottom, 2 centre,
// 3 distributed, 4 justify, 5 top. 0: not set.
enum TCellHorAlignment : quint8 {
    chaNone,
    chaCenter,
    chaCenterAcrossSelection,
    chaDistributed,
    chaFill,
    chaGeneral,
    chaJustify,
    chaLeft,
    chaRight,
};
enum TCellVertAlignment : quint8 { cvaNone, cvaBottom, cvaCenter, cvaDistributed, cvaJustify, cvaTop };

// Border weights as the spreadsheet program counts them.
inline constexpr double CellBorderHair = 1;
inline constexpr double CellBorderThin = 2;
inline constexpr double CellBorderMedium = -4138;
inline constexpr double CellBorderThick = 4;

struct TCellStyle
{
    QString FontName;          // empty: not set
    qint32 FontSize = 0;       // 0 or less: not set
    TCellFontStyles FontStyle = 0;
    qint32 FontColor = CellColorNone;
    qint32 FillColor = CellColorNone;
    double Borders[4] = {0, 0, 0, 0}; // left, right, top, bottom; 0: no line
    quint8 HorAlignment = chaNone;
    quint8 VertAlignment = cvaNone;
    double RowHeight = 0;   // 0 or less: the default height
    double ColumnWidth = 0; // 0 or less: fitted to the contents
    QString NumberFormat;   // "#,0.00": "," thousands, "." decimals
    qint32 MergeRows = 0;   // further rows merged below the cell
    qint32 MergeCols = 0;   // further columns merged right of it

    bool operator==(const TCellStyle &other) const;
};
struct TCellStyleHash
{
    size_t operator()(const TCellStyle &style) const;
};

struct TExcelCell
{
    TVariant Value;
    int Style = 0; // into the table's interned styles
    ITableExprPtr Expr;
};

class IExcelData : public IInterface
{
public:
    virtual int GetRowCount() const = 0;
    virtual void SetRowCount(int count) = 0;
    virtual TVariant GetValue(int row, int col) const = 0;
    virtual void SetValue(int row, int col, const TVariant &value) = 0;
    virtual int GetColCount() const = 0;
    virtual void SetColCount(int count) = 0;
    virtual TCellStyle GetStyle(int row, int col) const = 0;
    virtual void SetStyle(int row, int col, const TCellStyle &style) = 0;
    virtual TCellStyle GetDefaultStyle() const = 0;
    virtual ITableExprPtr GetExpr(int row, int col) const = 0;
    virtual void SetExpr(int row, int col, const ITableExprPtr &expr) = 0;
    // Writes a new workbook into the temporary folder and opens it.
    virtual void Show() = 0;
    virtual void SaveToFile(const QString &fileName) = 0;
};
using IExcelDataPtr = std::shared_ptr<IExcelData>;

class TExcelData : public IExcelData
{
public:
    TExcelData();

    int GetRowCount() const override { return int(m_rows.size()); }
    void SetRowCount(int count) override;
    TVariant GetValue(int row, int col) const override { return Cell(row, col).Value; }
    void SetValue(int row, int col, const TVariant &value) override { Cell(row, col).Value = value; }
    int GetColCount() const override { return m_colCount; }
    void SetColCount(int count) override;
    TCellStyle GetStyle(int row, int col) const override { return m_styles[size_t(Cell(row, col).Style)]; }
    void SetStyle(int row, int col, const TCellStyle &style) override { Cell(row, col).Style = InternStyle(style); }
    TCellStyle GetDefaultStyle() const override { return TCellStyle(); }
    ITableExprPtr GetExpr(int row, int col) const override { return Cell(row, col).Expr; }
    void SetExpr(int row, int col, const ITableExprPtr &expr) override { Cell(row, col).Expr = expr; }
    void Show() override;
    void SaveToFile(const QString &fileName) override;

    // The number of distinct styles the cells use or used.
    int StyleCount() const { return int(m_styles.size()); }
    // A formula's value as computed here: cell references give the cell's number
    // (or its own formula's value), SUM adds the numbers of its range.
    double FormulaResult(int row, int col) const;

    // Opens a written workbook for the user; false when nothing could open it.
    using TOpener = std::function<bool(const QString &fileName)>;
    // The process-wide opener (the desktop's by default); returns the previous one.
    static TOpener SetOpener(TOpener opener);

private:
    const TExcelCell &Cell(int row, int col) const;
    TExcelCell &Cell(int row, int col);
    int InternStyle(const TCellStyle &style);
    void WriteWorkbook(const QString &fileName) const;
    double Evaluate(const ITableExpr &expr, int row, int col, int depth) const;
    double CellNumber(int row, int col, int depth) const;

    std::vector<std::vector<TExcelCell>> m_rows;
    int m_colCount = 0;
    std::vector<TCellStyle> m_styles;
    std::unordered_map<TCellStyle, int, TCellStyleHash> m_styleIndex;
};

// ---- style helpers: each reads the cell's style, changes one field and writes it back

void SetCellHorAlignment(IExcelData &data, int row, int col, quint8 alignment);
void SetCellNumberFormat(IExcelData &data, int row, int col, const QString &format);
void SetCellBorders(IExcelData &data, int row, int col, double weight);
void SetCellFontStyle(IExcelData &data, int row, int col, TCellFontStyles fontStyle);
// Left to left, right to right, centre to centre; anything else: not set.
quint8 AlignmentToCellAlignment(Qt::Alignment alignment);

// ---- what one aspect of a style looks like in a cell format

class TCellAttribute : public IInterface
{
public:
    virtual bool Equals(const TCellStyle &a, const TCellStyle &b) const = 0;
    virtual void Apply(lxw_format *format, const TCellStyle &style) const = 0;
};

class TFontCellAttribute : public TCellAttribute
{
public:
    bool Equals(const TCellStyle &a, const TCellStyle &b) const override;
    void Apply(lxw_format *format, const TCellStyle &style) const override;
};

class TColorCellAttribute : public TCellAttribute
{
public:
    bool Equals(const TCellStyle &a, const TCellStyle &b) const override;
    void Apply(lxw_format *format, const TCellStyle &style) const override;
};

class TAlignmentCellAttribute : public TCellAttribute
{
public:
    bool Equals(const TCellStyle &a, const TCellStyle &b) const override;
    void Apply(lxw_format *format, const TCellStyle &style) const override;
};

class TNumberFormatCellAttribute : public TCellAttribute
{
public:
    bool Equals(const TCellStyle &a, const TCellStyle &b) const override;
    void Apply(lxw_format *format, const TCellStyle &style) const override;
};

class TBorderCellAttribute : public TCellAttribute
{
public:
    bool Equals(const TCellStyle &a, const TCellStyle &b) const override;
    void Apply(lxw_format *format, const TCellStyle &style) const override;
};

// The five aspects, in the order they are applied.
const std::vector<std::unique_ptr<TCellAttribute>> &CellAttributes();
// Whether two styles give the same cell format.
bool SameCellFormat(const TCellStyle &a, const TCellStyle &b);

// The platform's BGR colour as the file's RGB.
quint32 CellColorToRgb(qint32 color);

// ---- cell names: column 0 is A, 25 Z, 26 AA, 701 ZZ, 702 AAA; rows count from 1

QString ExcelColumnName(int col);
QString ExcelCellName(int row, int col);
QString ExcelRangeName(int row1, int col1, int row2, int col2);
// The formula text (without "=") of an expression standing in cell (row, col).
QString TableExprText(const ITableExpr &expr, int row, int col);

#pragma once
// Formulas of an exported table, built as small expression trees whose cell
// references are relative to the cell that holds the formula, so that the
// same expression can stand in any row of a table that is still growing.

#include "UKObject.h"

#include <memory>

class ITableExpr : public IInterface
{
public:
    virtual int GetPrecedence() const = 0;
};
using ITableExprPtr = std::shared_ptr<ITableExpr>;

class ITableCoord : public IInterface
{
public:
    virtual int Resolve(int base) const = 0;
    virtual int GetOffset() const = 0;
    virtual void SetOffset(int offset) = 0;
};
using ITableCoordPtr = std::shared_ptr<ITableCoord>;

class TTableRelCoord : public ITableCoord
{
public:
    explicit TTableRelCoord(int offset = 0)
        : m_offset(offset)
    {
    }
    int Resolve(int base) const override { return base + m_offset; }
    int GetOffset() const override { return m_offset; }
    void SetOffset(int offset) override { m_offset = offset; }

private:
    int m_offset;
};

class ITableExprCell : public ITableExpr
{
public:
    virtual ITableCoordPtr GetRow() const = 0;
    virtual void SetRow(const ITableCoordPtr &row) = 0;
    virtual ITableCoordPtr GetCol() const = 0;
    virtual void SetCol(const ITableCoordPtr &col) = 0;
};
using ITableExprCellPtr = std::shared_ptr<ITableExprCell>;

class TTableExprCell : public ITableExprCell
{
public:
    TTableExprCell(const ITableCoordPtr &row, const ITableCoordPtr &col)
        : m_row(row)
        , m_col(col)
    {
    }
    int GetPrecedence() const override { return 0; }
    ITableCoordPtr GetRow() const override { return m_row; }
    void SetRow(const ITableCoordPtr &row) override { m_row = row; }
    ITableCoordPtr GetCol() const override { return m_col; }
    void SetCol(const ITableCoordPtr &col) override { m_col = col; }

private:
    ITableCoordPtr m_row;
    ITableCoordPtr m_col;
};

class ITableExprSum : public ITableExpr
{
public:
    virtual ITableExprCellPtr GetFrom() const = 0;
    virtual void SetFrom(const ITableExprCellPtr &from) = 0;
    virtual ITableExprCellPtr GetTo() const = 0;
    virtual void SetTo(const ITableExprCellPtr &to) = 0;
};
using ITableExprSumPtr = std::shared_ptr<ITableExprSum>;

class TTableExprSum : public ITableExprSum
{
public:
    TTableExprSum(const ITableExprCellPtr &from, const ITableExprCellPtr &to)
        : m_from(from)
        , m_to(to)
    {
    }
    int GetPrecedence() const override { return 0; }
    ITableExprCellPtr GetFrom() const override { return m_from; }
    void SetFrom(const ITableExprCellPtr &from) override { m_from = from; }
    ITableExprCellPtr GetTo() const override { return m_to; }
    void SetTo(const ITableExprCellPtr &to) override { m_to = to; }

private:
    ITableExprCellPtr m_from;
    ITableExprCellPtr m_to;
};

// A cell at offsets from the formula's own cell.
ITableExprCellPtr RelCell(int rowOffset, int colOffset);
// SUM over the rectangle between two relative cells.
ITableExprSumPtr RelSum(int fromRow, int fromCol, int toRow, int toCol);

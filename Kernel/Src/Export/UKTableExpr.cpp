/*
 * Makes relative cells, and sums between two of them, for the formulas of an exported table.
 */
#include "UKTableExpr.h"

ITableExprCellPtr RelCell(int rowOffset, int colOffset)
{
    return std::make_shared<TTableExprCell>(std::make_shared<TTableRelCoord>(rowOffset),
                                            std::make_shared<TTableRelCoord>(colOffset));
}

ITableExprSumPtr RelSum(int fromRow, int fromCol, int toRow, int toCol)
{
    // RelSum(-3, 0, -1, 0) covers the three cells above the formula.
    return std::make_shared<TTableExprSum>(RelCell(fromRow, fromCol), RelCell(toRow, toCol));
}

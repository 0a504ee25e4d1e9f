#pragma once
// What a list's grid shows on its first screen: its columns' fields in
// display order, and each shown row's texts under them joined by "|".

#include "UKDBGrid.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <algorithm>
#include <utility>

// The first and the last row shown.
inline std::pair<int, int> GridShownRows(const TDBGrid &grid)
{
    int last = grid.rowAt(grid.viewport()->height() - 1);
    if (last < 0)
        last = grid.model()->rowCount() - 1;
    return {std::max(0, grid.rowAt(0)), last};
}

inline QStringList GridFields(const TDBGrid &grid)
{
    QStringList fields;
    for (int i = 0; i < grid.ColumnCount(); ++i)
        fields << grid.Column(i)->FieldName();
    return fields;
}

inline QStringList GridShownTexts(const TDBGrid &grid)
{
    const auto [first, last] = GridShownRows(grid);
    QStringList rows;
    for (int r = first; r <= last; ++r) {
        QStringList texts;
        for (int i = 0; i < grid.ColumnCount(); ++i)
            texts << grid.model()->data(grid.model()->index(r, grid.Column(i)->Section()), Qt::DisplayRole).toString();
        rows << texts.join(QLatin1Char('|'));
    }
    return rows;
}

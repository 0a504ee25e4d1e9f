#pragma once
// The Russian collation of names and texts, shared because collators are
// costly to open and grids and calendars compare many values.

#include <QCollator>

const QCollator &RussianCollator(Qt::CaseSensitivity cs);

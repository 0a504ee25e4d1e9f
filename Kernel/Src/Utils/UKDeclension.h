#pragma once
// The Russian plural form of a count: 0 for "1 день", 1 for "2 дня", 2 for "5 дней".

#include <QtGlobal>

int GetDeclensionIndex(qint64 count);

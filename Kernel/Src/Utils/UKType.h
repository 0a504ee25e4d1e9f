#pragma once
// Object ids: a stored object's 64-bit key (0 = no object), arrays of them and
// their ";"-separated text form kept in settings and BLOB columns.

#include <QList>
#include <QString>
#include <QtGlobal>

using TId = qint64;
using TIdArray = QList<TId>;
using TIdList = QString;

#pragma once
// Windows-1251, the byte form of texts kept in the database's XML and
// id-list BLOBs and in packed string arrays.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Raises EKernel when the text holds a character Windows-1251 has no byte for;
// such a text is refused rather than stored with "?" in its place.
QByteArray EncodeWin1251(QStringView text);
// Every byte decodes; 0x98, which the code page leaves unassigned, comes back
// as U+0098, as the platform the data was written on did.
QString DecodeWin1251(QByteArrayView bytes);
// Each character of the text that Windows-1251 cannot hold, once, in order.
QString CharactersOutsideWin1251(QStringView text);

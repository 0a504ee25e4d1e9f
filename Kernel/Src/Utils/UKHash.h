#pragma once
// Message digests used by the password hash: the published three-pass Tiger
// (padding byte 0x01) and the hash of the Sapphire II stream cipher.

#include <QByteArray>

QByteArray TigerHash(const QByteArray &data);          // 24 bytes
QByteArray SapphireHash(const QByteArray &data, int digestSize); // digestSize bytes, 1..255

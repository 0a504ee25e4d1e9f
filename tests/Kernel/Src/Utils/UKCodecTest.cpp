/*
 * Checks Windows-1251 conversion in both directions. Each of the 256 bytes must survive decoding
 * and encoding, and text with a character outside the code page must raise an error that names its
 * code point. A separate function lists such characters.
 */
#include "UKCodec.h"
#include "UKException.h"

#include <gtest/gtest.h>

TEST(Win1251, KnownBytesBothWays)
{
    struct Case
    {
        const char16_t *text;
        QByteArray bytes;
    } cases[] = {
        {u"Привет", QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2")},
        {u"ёЁ№", QByteArray("\xB8\xA8\xB9")},
        {u"€", QByteArray("\x88")},
        {u"abc 1;2", QByteArray("abc 1;2")},
        {u"\u0098", QByteArray("\x98")}, // the unassigned byte keeps its own code
        {u"", QByteArray()},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(EncodeWin1251(text), c.bytes) << text.toStdString();
        EXPECT_EQ(DecodeWin1251(c.bytes), text) << text.toStdString();
    }
    // A literal ends at its first zero for the constructors used above, so the NUL character is
    // built by count here.
    EXPECT_EQ(EncodeWin1251(QString(QChar(0))), QByteArray(1, '\0'));
}

TEST(Win1251, EveryByteRoundTrips)
{
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString text = DecodeWin1251(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(EncodeWin1251(text), all);
}

TEST(Win1251, RefusesCharactersItCannotHold)
{
    struct Case
    {
        QString text;
        const char *code;
    } cases[] = {
        {QStringLiteral("цена 中"), "U+4E2D"},
        {QStringLiteral("ÿ"), "U+00FF"},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "U+1F600"},
        {QString(QChar(0xD800)), "U+D800"},
    };
    // The emoji is two UTF-16 units but must be reported as the one code point U+1F600, while a
    // lone surrogate is reported by its own value.
    for (const Case &c : cases) {
        try {
            EncodeWin1251(c.text);
            ADD_FAILURE() << "accepted " << c.text.toStdString();
        } catch (const EKernel &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.code))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Windows-1251"))) << e.Message().toStdString();
        }
    }
}

TEST(Codec, ListsEachCharacterWindows1251CannotHoldOnce)
{
    EXPECT_EQ(CharactersOutsideWin1251(u"Ёлка № 5"), QString());
    // The repeated character is listed once, in order of first appearance, and the emoji's
    // surrogate pair comes out whole.
    EXPECT_EQ(CharactersOutsideWin1251(u"中a中€😀"), QStringLiteral("中😀"));
}

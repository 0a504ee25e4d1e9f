/*
 * Converts between UTF-16 and Windows-1251 through two tables filled by iconv on first use.
 * Encoding and the search for unsupported characters read the reverse table, decoding the forward
 * one. A text and its encoded form have equal lengths, one byte for each UTF-16 unit.
 */
#include "UKCodec.h"
#include "UKException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

// The code page is read from iconv once into two tables; conversions are then
// plain lookups, safe from any thread.
struct TWin1251Tables
{
    std::array<char16_t, 256> ToUnicode{};
    std::array<quint16, 0x10000> FromUnicode{}; // byte + 1; 0 = no byte for it

    TWin1251Tables()
    {
        iconv_t cd = iconv_open("UTF-16LE", "CP1251");
        if (cd == iconv_t(-1))
            RaiseKernelErrorFmt(KTr("Кодировка Windows-1251 недоступна: %s"),
                                {QString::fromLocal8Bit(std::strerror(errno))});
        for (int b = 0; b < 256; ++b) {
            char in = char(b);
            unsigned char out[4] = {};
            char *pin = &in;
            char *pout = reinterpret_cast<char *>(out);
            size_t inLeft = 1;
            size_t outLeft = sizeof(out);
            // Resets the converter, so a failed byte leaves no state behind for the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Success must leave 2 of the 4 output bytes free, that is, exactly one UTF-16 unit
            // was written.
            if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == size_t(-1) || outLeft != 2)
                ToUnicode[b] = char16_t(b); // 0x98 is unassigned; Windows reads it as U+0098
            else
                ToUnicode[b] = char16_t(out[0] | (out[1] << 8));
        }
        iconv_close(cd);
        // The shift by one frees 0 to mean "no byte": 'A', byte 0x41, is stored as 0x42, and
        // U+0000 as 1. Going down lets the lowest byte win if two share a character.
        for (int b = 255; b >= 0; --b)
            FromUnicode[ToUnicode[b]] = quint16(b + 1);
    }
};

const TWin1251Tables &Tables()
{
    // If the constructor throws, the static stays unbuilt and the next call tries again.
    static const TWin1251Tables tables;
    return tables;
}

} // namespace

QByteArray EncodeWin1251(QStringView text)
{
    const TWin1251Tables &t = Tables();
    // May start uninitialized, since each position is either written or the function raises.
    QByteArray result(text.size(), Qt::Uninitialized);
    char *out = result.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const quint16 b = t.FromUnicode[c];
        // Surrogates have no entry, so a character outside the BMP stops here at its first half.
        // The pair is joined to report the real code; a lone half is shown as empty text with its
        // code only. Codes are padded to four digits, longer ones stay whole.
        if (b == 0) {
            char32_t code = c;
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                code = QChar::surrogateToUcs4(c, text[i + 1].unicode());
            const QString shown = QChar::isSurrogate(code) ? QString() : QString::fromUcs4(&code, 1);
            RaiseKernelErrorFmt(
                KTr("Текст содержит символ \"%s\" (U+%s), которого нет в кодировке Windows-1251."),
                {shown, QString::number(quint32(code), 16).toUpper().rightJustified(4, u'0')});
        }
        *out++ = char(b - 1);
    }
    return result;
}

QString DecodeWin1251(QByteArrayView bytes)
{
    const TWin1251Tables &t = Tables();
    QString result(bytes.size(), Qt::Uninitialized);
    QChar *out = result.data();
    for (char b : bytes)
        *out++ = QChar(t.ToUnicode[quint8(b)]);
    return result;
}

QString CharactersOutsideWin1251(QStringView text)
{
    const TWin1251Tables &t = Tables();
    QString bad;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (t.FromUnicode[text[i].unicode()] != 0)
            continue;
        // a character outside the BMP is a surrogate pair: keep both halves together
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView c = text.mid(i, n);
        // Searching the result itself keeps each character once, in order of first appearance.
        if (!bad.contains(c))
            bad += c;
        i += n - 1;
    }
    return bad;
}

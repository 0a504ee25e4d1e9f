// The Windows-1251 codec carries every XML text and id list to and from the
// database; compare it with a raw iconv call on the same text.
#include "BenchCheck.h"
#include "UKCodec.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <iconv.h>

namespace {
// Mixes ASCII with Cyrillic, "№" and "ё". Each of these has a Windows-1251 code, which the exact
// round trip in CheckPaths depends on; a character outside that set would be lost in encoding.
QString SampleXml()
{
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("<Item Name=\"Продукты питания №%1\" Sum=\"1234,56\" Note=\"Кошелёк\"/>\n").arg(i);
    return text;
}

// One iconv call over the whole input into an output of the given size.
QByteArray RawIconv(iconv_t cd, QByteArray &in, qsizetype outSize)
{
    // Left unfilled because iconv writes the part that is kept and truncate drops the rest.
    QByteArray out(outSize, Qt::Uninitialized);
    // iconv advances these pointers and lowers the counts as it goes, so it works on copies and
    // leaves the input's bytes as they were.
    char *pin = in.data();
    char *pout = out.data();
    size_t inLeft = size_t(in.size());
    size_t outLeft = size_t(out.size());
    iconv(cd, &pin, &inLeft, &pout, &outLeft);
    // What remains in outLeft is the unused tail. For "№" alone, 3 bytes in UTF-8, the encoder
    // gets 3 bytes of room, leaves 2 and keeps 1.
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

// The raw path needs the UTF-8 form first, as any caller of iconv would.
QByteArray RawEncode(iconv_t cd, const QString &text)
{
    // The UTF-8 length is room enough: a Windows-1251 character takes one byte and its UTF-8 form
    // at least one.
    QByteArray in = text.toUtf8();
    return RawIconv(cd, in, in.size());
}

QString RawDecode(iconv_t cd, QByteArray &bytes)
{
    // One Windows-1251 byte becomes at most three bytes of UTF-8, as "№" does, so three times the
    // input covers the worst case.
    return QString::fromUtf8(RawIconv(cd, bytes, bytes.size() * 3));
}

void CheckPaths()
{
    const QString text = SampleXml();
    // iconv_open takes the target encoding first and the source second.
    iconv_t encoder = iconv_open("CP1251", "UTF-8");
    iconv_t decoder = iconv_open("UTF-8", "CP1251");
    QByteArray bytes = EncodeWin1251(text);
    TBenchCheck check(QStringLiteral("the sample"), QStringLiteral("codec"), QStringLiteral("iconv"));
    check.Text(QStringLiteral("encoded"), QString::fromLatin1(bytes.toHex()),
               QString::fromLatin1(RawEncode(encoder, text).toHex()));
    check.Text(QStringLiteral("decoded"), DecodeWin1251(bytes), RawDecode(decoder, bytes));
    // Compared with the source itself, since two encoders that lost the same character would still
    // agree with each other.
    check.Text(QStringLiteral("round trip"), DecodeWin1251(bytes), text);
    iconv_close(encoder);
    iconv_close(decoder);
}
} // namespace

static void BM_EncodeWin1251(benchmark::State &state)
{
    const QString text = SampleXml();
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeWin1251(text));
    // The size is in UTF-16 units, which for this sample equals the number of encoded bytes, so
    // encoding and decoding rates share one base.
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_EncodeWin1251);

static void BM_RawIconvEncode(benchmark::State &state)
{
    const QString text = SampleXml();
    // Opened once, outside the timing. Neither encoding carries shift state, so the descriptor
    // needs no reset between passes.
    iconv_t cd = iconv_open("CP1251", "UTF-8");
    for (auto _ : state)
        benchmark::DoNotOptimize(RawEncode(cd, text));
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_RawIconvEncode);

static void BM_DecodeWin1251(benchmark::State &state)
{
    const QByteArray bytes = EncodeWin1251(SampleXml());
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeWin1251(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeWin1251);

static void BM_RawIconvDecode(benchmark::State &state)
{
    // Not const because RawIconv takes a mutable array, yet each pass decodes the same unchanged
    // bytes.
    QByteArray bytes = EncodeWin1251(SampleXml());
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    for (auto _ : state)
        benchmark::DoNotOptimize(RawDecode(cd, bytes));
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_RawIconvDecode);

BENCH_CHECKED_MAIN(CheckPaths)

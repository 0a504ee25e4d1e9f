// The Windows-1251 codec carries every XML text and id list to and from the
// database; compare it with a raw iconv call on the same text.
#include "UKCodec.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <iconv.h>

namespace {
QString SampleXml()
{
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("<Item Name=\"Продукты питания №%1\" Sum=\"1234,56\" Note=\"Кошелёк\"/>\n").arg(i);
    return text;
}
} // namespace

static void BM_EncodeWin1251(benchmark::State &state)
{
    const QString text = SampleXml();
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeWin1251(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_EncodeWin1251);

static void BM_RawIconvEncode(benchmark::State &state)
{
    const QString text = SampleXml();
    iconv_t cd = iconv_open("CP1251", "UTF-8");
    for (auto _ : state) {
        // The raw path needs the UTF-8 form first, as any caller of iconv would.
        QByteArray in = text.toUtf8();
        QByteArray out(in.size(), Qt::Uninitialized);
        char *pin = in.data();
        char *pout = out.data();
        size_t inLeft = size_t(in.size());
        size_t outLeft = size_t(out.size());
        iconv(cd, &pin, &inLeft, &pout, &outLeft);
        out.truncate(out.size() - qsizetype(outLeft));
        benchmark::DoNotOptimize(out);
    }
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
    QByteArray bytes = EncodeWin1251(SampleXml());
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    for (auto _ : state) {
        QByteArray out(bytes.size() * 3, Qt::Uninitialized);
        char *pin = bytes.data();
        char *pout = out.data();
        size_t inLeft = size_t(bytes.size());
        size_t outLeft = size_t(out.size());
        iconv(cd, &pin, &inLeft, &pout, &outLeft);
        out.truncate(out.size() - qsizetype(outLeft));
        benchmark::DoNotOptimize(QString::fromUtf8(out));
    }
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_RawIconvDecode);

BENCHMARK_MAIN();

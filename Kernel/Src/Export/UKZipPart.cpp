/*
 * Replaces the data of one entry in a zip archive held wholly in memory. RewriteZipPart finds the
 * end record, walks the central directory into a list of entry positions, unpacks the chosen
 * entry, hands it to the callback and packs the result. It then lays the archive out again in
 * central directory order, correcting offsets, sizes and checksum as it goes. The positions refer
 * to the bytes as read, while new offsets come from the length of the growing output. Nothing
 * reaches the disk until the whole new archive has been built.
 */
#include "UKZipPart.h"

#include <QFile>
#include <QList>
#include <QSaveFile>
#include <zlib.h>

namespace {

constexpr quint32 ZipLocalSignature = 0x04034b50;
constexpr quint32 ZipCentralSignature = 0x02014b50;
constexpr quint32 ZipEndSignature = 0x06054b50;
constexpr quint32 ZipDescriptorSignature = 0x08074b50;
constexpr quint16 ZipFlagEncrypted = 1;
constexpr quint16 ZipFlagDescriptor = 8;

// Zip numbers are little-endian, so the bytes are taken from the last to the first: 50 4b 03 04
// gives 0x04034b50. The caller checks that the range lies inside the data.
quint32 ZipRead(const QByteArray &data, qsizetype at, int size)
{
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | quint8(data[at + i]);
    return v;
}

// Overwrites bytes in place and does not extend the array, so the field must already exist.
void ZipWrite(QByteArray &data, qsizetype at, quint32 v, int size)
{
    for (int i = 0; i < size; ++i, v >>= 8)
        data[at + i] = char(v & 0xff);
}

bool ZipInflate(const QByteArray &packed, quint32 size, QByteArray &out)
{
    out.resize(size);
    z_stream z{};
    // Negative window bits select a raw deflate stream, since zip entries carry no zlib header or
    // trailer.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int result = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    // The buffer has exactly the size the directory states, so data that unpacks to more or to
    // less than that is refused.
    return result == Z_STREAM_END && z.total_out == size;
}

bool ZipDeflate(const QByteArray &data, QByteArray &out)
{
    z_stream z{};
    // The fastest level: the part is compressed a second time, after the library's own pass.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // deflateBound gives the worst-case size, which lets a single deflate call with Z_FINISH
    // complete the stream.
    out.resize(qsizetype(deflateBound(&z, uLong(data.size()))));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return result == Z_STREAM_END;
}

struct TZipEntry
{
    qsizetype Central = 0; // offset of its central directory record
    qsizetype Local = 0;   // offset of its local header
    qsizetype Length = 0;  // of the local header, data and descriptor
};

} // namespace

bool RewriteZipPart(const QString &archive, const QString &partName,
                    const std::function<QByteArray(const QByteArray &)> &rewrite)
{
    QFile in(archive);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray zip = in.readAll();
    in.close();

    // The end record, after which only its comment comes.
    qsizetype end = zip.size() - 22;
    while (end >= 0 && ZipRead(zip, end, 4) != ZipEndSignature)
        --end;
    if (end < 0 || zip.size() - end > 22 + 0xffff)
        return false;
    const quint32 count = ZipRead(zip, end + 10, 2);
    const qsizetype centralStart = ZipRead(zip, end + 16, 4);
    // The directory must stop exactly where the end record begins: one at 1000 with a size of 200
    // needs the end record at 1200. Unequal entry counts would mean an archive split over several
    // disks.
    if (ZipRead(zip, end + 8, 2) != count || centralStart + qsizetype(ZipRead(zip, end + 12, 4)) != end)
        return false;

    const QByteArray name = partName.toUtf8();
    QList<TZipEntry> entries;
    int target = -1;
    qsizetype at = centralStart;
    for (quint32 i = 0; i < count; ++i) {
        if (at + 46 > end || ZipRead(zip, at, 4) != ZipCentralSignature)
            return false;
        TZipEntry e;
        e.Central = at;
        e.Local = ZipRead(zip, at + 42, 4);
        const quint16 flags = quint16(ZipRead(zip, at + 8, 2));
        const qsizetype packed = ZipRead(zip, at + 20, 4);
        const int nameLength = int(ZipRead(zip, at + 28, 2));
        // A packed size of 0xffffffff is the zip64 mark for a size kept elsewhere.
        if ((flags & ZipFlagEncrypted) || packed == 0xffffffff || e.Local + 30 > centralStart
            || ZipRead(zip, e.Local, 4) != ZipLocalSignature)
            return false;
        // Name and extra field lengths come from the local header, because its extra field may
        // differ from the central one. The packed size comes from the central record, because a
        // local header followed by a descriptor may hold zero there.
        e.Length = 30 + ZipRead(zip, e.Local + 26, 2) + ZipRead(zip, e.Local + 28, 2) + packed;
        // The descriptor's signature is optional: 12 bytes of checksum and sizes, or 16 with the
        // signature.
        if (flags & ZipFlagDescriptor)
            e.Length += e.Local + e.Length + 4 <= centralStart && ZipRead(zip, e.Local + e.Length, 4) == ZipDescriptorSignature
                            ? 16
                            : 12;
        if (e.Local + e.Length > centralStart)
            return false;
        // The name must match byte for byte, case included; among duplicates the last one is
        // taken.
        if (zip.mid(at + 46, nameLength) == name)
            target = int(entries.size());
        entries << e;
        at += 46 + nameLength + ZipRead(zip, at + 30, 2) + ZipRead(zip, at + 32, 2);
    }
    if (target < 0)
        return false;

    // The part's data as it is, then as the rewrite makes it.
    const TZipEntry &part = entries[target];
    const quint32 method = ZipRead(zip, part.Central + 10, 2);
    const qsizetype dataAt = part.Local + 30 + ZipRead(zip, part.Local + 26, 2) + ZipRead(zip, part.Local + 28, 2);
    const QByteArray packed = zip.mid(dataAt, ZipRead(zip, part.Central + 20, 4));
    QByteArray plain;
    if (method == 0)
        plain = packed;
    else if (method != Z_DEFLATED || !ZipInflate(packed, ZipRead(zip, part.Central + 24, 4), plain))
        return false;
    const QByteArray rewritten = rewrite(plain);
    QByteArray repacked;
    if (!ZipDeflate(rewritten, repacked))
        return false;
    // Zip checksums cover the unpacked data, not the deflated bytes.
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(rewritten.constData()), uInt(rewritten.size())));

    // The files in their order, each central record pointing at its file's new place.
    QByteArray out;
    out.reserve(zip.size() + repacked.size());
    QByteArray central;
    for (int i = 0; i < entries.size(); ++i) {
        const TZipEntry &e = entries[i];
        const qsizetype centralLength = 46 + ZipRead(zip, e.Central + 28, 2) + ZipRead(zip, e.Central + 30, 2)
                                        + ZipRead(zip, e.Central + 32, 2);
        QByteArray record = zip.mid(e.Central, centralLength);
        // The output length before this file is appended is its new offset.
        ZipWrite(record, 42, quint32(out.size()), 4);
        if (i != target) {
            out += zip.mid(e.Local, e.Length);
        } else {
            QByteArray header = zip.mid(e.Local, dataAt - e.Local);
            // The sizes and checksum now stand in the header and no descriptor follows the data,
            // so its flag has to be cleared.
            const quint16 flags = quint16(ZipRead(header, 6, 2) & ~ZipFlagDescriptor);
            for (QByteArray *h : {&header, &record}) {
                const int base = h == &header ? 0 : 2; // a central record has "version made by" first
                // Each field sits two bytes further on in the central record: the method, for
                // instance, is at 8 in the local header and at 10 here.
                ZipWrite(*h, 6 + base, flags, 2);
                ZipWrite(*h, 8 + base, Z_DEFLATED, 2);
                ZipWrite(*h, 14 + base, crc, 4);
                ZipWrite(*h, 18 + base, quint32(repacked.size()), 4);
                ZipWrite(*h, 22 + base, quint32(rewritten.size()), 4);
            }
            out += header;
            out += repacked;
        }
        central += record;
    }
    // The entry counts and the archive comment stay valid, so only the directory's size and offset
    // change.
    QByteArray tail = zip.mid(end);
    ZipWrite(tail, 12, quint32(central.size()), 4);
    ZipWrite(tail, 16, quint32(out.size()), 4);
    out += central;
    out += tail;

    // QSaveFile writes to a temporary file and replaces the archive on commit, so a failed write
    // leaves the old one in place.
    QSaveFile file(archive);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size() && file.commit();
}

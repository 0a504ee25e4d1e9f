#pragma once
// The raw path the storage benchmarks compare with: an attachment of its own
// to the benchmark's database through the Firebird 3 interface.

#include <firebird/Interface.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstring>
#include <functional>
#include <vector>

struct TRawAttachment
{
    Firebird::IMaster *Master = Firebird::fb_get_master_interface();
    Firebird::ThrowStatusWrapper St{Master->getStatus()};
    Firebird::IAttachment *Att = nullptr;

    explicit TRawAttachment(const QString &path)
    {
        Firebird::IXpbBuilder *dpb =
            Master->getUtilInterface()->getXpbBuilder(&St, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&St, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&St, isc_dpb_lc_ctype, "UTF8");
        dpb->insertString(&St, isc_dpb_config, "Providers=Engine12");
        Firebird::IProvider *prov = Master->getDispatcher();
        Att = prov->attachDatabase(&St, path.toUtf8().constData(), dpb->getBufferLength(&St), dpb->getBuffer(&St));
        prov->release();
        dpb->dispose();
    }
    ~TRawAttachment()
    {
        Att->detach(&St);
        St.dispose();
    }
    TRawAttachment(const TRawAttachment &) = delete;
    TRawAttachment &operator=(const TRawAttachment &) = delete;

    // Read committed, as the storage's transactions.
    Firebird::ITransaction *Start(bool readOnly = false)
    {
        static const unsigned char write[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                              isc_tpb_rec_version, isc_tpb_nowait};
        static const unsigned char read[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                             isc_tpb_rec_version, isc_tpb_nowait};
        return readOnly ? Att->startTransaction(&St, sizeof read, read) : Att->startTransaction(&St, sizeof write, write);
    }
};

// Every row of a query, each column read as a double (Null as 0), in one read-only transaction.
inline void RawDoubleRows(TRawAttachment &raw, const QByteArray &sql, const std::function<void(const QList<double> &)> &row)
{
    Firebird::ITransaction *tra = raw.Start(true);
    Firebird::IStatement *stmt = raw.Att->prepare(&raw.St, tra, 0, sql.constData(), 3, 0);
    Firebird::IMessageMetadata *given = stmt->getOutputMetadata(&raw.St);
    Firebird::IMetadataBuilder *builder = given->getBuilder(&raw.St);
    const unsigned count = given->getCount(&raw.St);
    for (unsigned i = 0; i < count; ++i) {
        builder->setType(&raw.St, i, SQL_DOUBLE + 1);
        builder->setLength(&raw.St, i, sizeof(double));
        builder->setScale(&raw.St, i, 0);
    }
    Firebird::IMessageMetadata *meta = builder->getMetadata(&raw.St);
    builder->release();
    given->release();
    std::vector<char> buf(meta->getMessageLength(&raw.St));
    Firebird::IResultSet *rs = stmt->openCursor(&raw.St, tra, nullptr, nullptr, meta, 0);
    QList<double> values(count);
    while (rs->fetchNext(&raw.St, buf.data()) == Firebird::IStatus::RESULT_OK) {
        for (unsigned i = 0; i < count; ++i) {
            values[i] = 0;
            if (!*reinterpret_cast<const short *>(&buf[meta->getNullOffset(&raw.St, i)]))
                std::memcpy(&values[i], &buf[meta->getOffset(&raw.St, i)], sizeof(double));
        }
        row(values);
    }
    rs->close(&raw.St);
    meta->release();
    stmt->free(&raw.St);
    tra->commit(&raw.St);
}

#pragma once
// The raw path the storage benchmarks compare with: an attachment of its own
// to the benchmark's database through the Firebird 3 interface.

#include <firebird/Interface.h>

#include <QString>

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

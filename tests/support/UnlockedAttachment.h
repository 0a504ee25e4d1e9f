#pragma once
// An attachment made straight through the engine, as a program that takes no
// lock on the database file makes it (the previous version of the programs,
// the engine's own tools): it writes with the lock folder of its process.

#include "UKFirebirdEngine.h"

#include <QFile>
#include <QString>
#include <firebird/Interface.h>

class TUnlockedAttachment
{
public:
    explicit TUnlockedAttachment(const QString &database)
        : m_master(FirebirdMaster())
        , m_status(m_master->getStatus())
    {
        using namespace Firebird;
        IXpbBuilder *dpb = m_master->getUtilInterface()->getXpbBuilder(&m_status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&m_status, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&m_status, isc_dpb_config, "Providers=Engine12");
        IProvider *provider = m_master->getDispatcher();
        try {
            m_attachment = provider->attachDatabase(&m_status, QFile::encodeName(database).constData(),
                                                    dpb->getBufferLength(&m_status), dpb->getBuffer(&m_status));
        } catch (...) {
            dpb->dispose();
            provider->release();
            throw;
        }
        dpb->dispose();
        provider->release();
    }
    ~TUnlockedAttachment()
    {
        try {
            m_attachment->detach(&m_status);
        } catch (...) {
            m_attachment->release();
        }
        m_status.dispose();
    }
    TUnlockedAttachment(const TUnlockedAttachment &) = delete;
    TUnlockedAttachment &operator=(const TUnlockedAttachment &) = delete;

    // Runs a statement without parameters or results in a transaction of its own.
    void Exec(const QString &sql)
    {
        Firebird::ITransaction *transaction = m_attachment->startTransaction(&m_status, 0, nullptr);
        m_attachment->execute(&m_status, transaction, 0, sql.toUtf8().constData(), 3, nullptr, nullptr, nullptr, nullptr);
        transaction->commit(&m_status);
    }

private:
    Firebird::IMaster *m_master;
    Firebird::ThrowStatusWrapper m_status;
    Firebird::IAttachment *m_attachment = nullptr;
};

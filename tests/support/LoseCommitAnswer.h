#pragma once
// A storage handler that has the relay lose the answer to the next outermost
// commit of the storage it listens to: the commit reaches the server, which
// makes it, and the client learns nothing of it.

#include "TestTcpRelay.h"
#include "UKStorageBase.h"

class TLoseCommitAnswer : public TBasicStorageHandler
{
public:
    explicit TLoseCommitAnswer(TTestTcpRelay &relay)
        : m_relay(relay)
    {
    }
    void BeforeCommit(IStorage &storage) override
    {
        if (Armed && storage.GetTransactionLevel() == 1) {
            Armed = false;
            m_relay.LoseNextAnswer();
        }
    }
    bool Armed = false;

private:
    TTestTcpRelay &m_relay;
};

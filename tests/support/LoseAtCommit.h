#pragma once
// A storage handler that has the relay lose something at the next outermost
// commit of the storage it listens to: the commit itself, which the server
// then never makes; the commit's answer, the commit being made and the client
// learning nothing of it; or the answer to the first request after the commit.

#include "TestTcpRelay.h"
#include "UKStorageBase.h"

class TLoseAtCommit : public TBasicStorageHandler
{
public:
    enum class TLost { Commit, CommitAnswer, AnswerAfterCommit };

    explicit TLoseAtCommit(TTestTcpRelay &relay, TLost lost = TLost::CommitAnswer)
        : Lost(lost)
        , m_relay(relay)
    {
    }
    void BeforeCommit(IStorage &storage) override
    {
        if (Armed && Lost != TLost::AnswerAfterCommit && storage.GetTransactionLevel() == 1) {
            Armed = false;
            if (Lost == TLost::Commit)
                m_relay.LoseNextRequest();
            else
                m_relay.LoseNextAnswer();
        }
    }
    void AfterCommit(IStorage &storage) override
    {
        if (Armed && Lost == TLost::AnswerAfterCommit && storage.GetTransactionLevel() == 0) {
            Armed = false;
            m_relay.LoseNextAnswer();
        }
    }
    bool Armed = false;
    TLost Lost;

private:
    TTestTcpRelay &m_relay;
};

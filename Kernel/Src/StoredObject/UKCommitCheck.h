#pragma once
// Transactions whose commit may be lost on its way back: when the connection
// breaks after the database got the commit, only what the database holds now
// tells whether the change was made. A check, run on the connection made
// again, finds it out; where it cannot, the person is told that the change may
// have been made and where to look, never only to repeat it.

#include "UKStorage.h"

#include <functional>

struct TCommitCheck
{
    // Whether the database holds what the lost commit wrote; asked after the
    // rollback, so it works from values the body kept aside. Empty when
    // nothing can tell.
    std::function<bool()> Kept;
    // What the person looks at to see whether the change was made, as in
    // "проверьте %s".
    QString WhereToLook;
};

// Runs Body in a transaction and commits it. Nested in an outer transaction,
// it leaves the commit to the outer one. When the outermost commit's answer is
// lost: made - the person is told so and the call returns as after a commit;
// not made - the lost connection's error goes on; not known - ECommitUnconfirmed
// says that the change may have been made and where to look.
void CommitChecked(const IStoragePtr &storage, const std::function<void()> &body, const TCommitCheck &check);

// The text of a change that may have been made, for a caller that tells it itself.
QString CommitMayBeMadeText(const QString &whereToLook);

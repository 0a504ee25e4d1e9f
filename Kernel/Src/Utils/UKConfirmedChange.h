#pragma once
// A change whose commit the database confirmed is done. A lost connection met
// in the rest of the same action (the notices, lookups and lists that read the
// change after it, the work it left for later) undoes nothing of it: the
// application's exception handler tells it once as the change saved and the
// windows to be read again, never as something to repeat. A change begun
// later in the action and not confirmed keeps the plain message.

#include "UKException.h"

// An action: a window event or a guarded slot. One that the person begins
// (a key or button pressed) ends what the earlier one knew.
class TActionScope
{
public:
    explicit TActionScope(bool personActs = false);
    ~TActionScope();
    TActionScope(const TActionScope &) = delete;
    TActionScope &operator=(const TActionScope &) = delete;
};

// Told by the storage: a statement that writes runs in the transaction; the
// transaction ended, committed or not.
void NoteWriting();
void NoteTransactionEnded(bool committed);
// The transaction under way wrote: a commit of one that did not, its answer
// lost, confirms nothing and is a lost connection as any read's.
bool TransactionWrites();
// A save whose commit was not confirmed was found kept in the database.
void NoteChangeConfirmed();

// The notice of a lost connection after the change was saved; a window may
// word it for itself (naming the list that was not read).
class EChangeSavedConnectionLost : public EGUIException
{
public:
    EChangeSavedConnectionLost();
    using EGUIException::EGUIException;
};

// The exception to tell for E within the current action: E itself, the notice
// in its place, or none (the notice was told already).
std::exception_ptr TellAfterConfirmedChange(std::exception_ptr e);

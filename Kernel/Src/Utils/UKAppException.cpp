#include "UKAppException.h"

#include "UKConfirmedChange.h"
#include "UKException.h"
#include "UKStorageException.h"
#include "UKTranslate.h"

#include <QtDebug>

namespace {
TApplicationExceptionHandler &Handler()
{
    static TApplicationExceptionHandler handler;
    return handler;
}
} // namespace

TApplicationExceptionHandler SetApplicationExceptionHandler(TApplicationExceptionHandler handler)
{
    TApplicationExceptionHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

void HandleApplicationException(TObject *sender, std::exception_ptr e)
{
    if (!e)
        return;
    e = TellAfterConfirmedChange(e);
    if (!e)
        return;
    try {
        if (Handler()) {
            Handler()(sender, e);
            return;
        }
        try {
            std::rethrow_exception(e);
        } catch (const EAbort &) {
        } catch (...) {
            qWarning().noquote() << GetExceptionMessage(std::current_exception());
        }
    } catch (...) {
        qWarning("An exception handler raised");
    }
}

namespace {
// What the actions since the person's last input know of a confirmed change.
struct TConfirmedChange
{
    int Depth = 0;          // actions nested now
    bool Confirmed = false; // a change was confirmed since
    bool Pending = false;   // a change begun since, not confirmed
    bool Writing = false;   // the transaction under way wrote
    bool Told = false;      // the notice was told
    bool Running = false;   // the action that confirmed it has not returned yet
};
thread_local TConfirmedChange t_change;
} // namespace

TActionScope::TActionScope(bool personActs)
{
    // The person's next input begins another action; until then the work
    // that the saving action left for later (a closed window's settings, a
    // list's reading) is still part of it.
    if (personActs && t_change.Depth == 0) {
        t_change.Confirmed = t_change.Pending = t_change.Told = false;
    }
    ++t_change.Depth;
}

TActionScope::~TActionScope()
{
    if (--t_change.Depth == 0)
        t_change.Running = false;
}

void NoteWriting()
{
    t_change.Writing = true;
    // What the saving action left for later (a closed window's settings) is
    // not the person's: its loss does not undo the change.
    if (!t_change.Confirmed || t_change.Running)
        t_change.Pending = true;
}

bool TransactionWrites()
{
    return t_change.Writing;
}

void NoteTransactionEnded(bool committed)
{
    if (committed && t_change.Writing)
        NoteChangeConfirmed();
    t_change.Writing = false;
}

void NoteChangeConfirmed()
{
    t_change.Pending = false;
    // Outside any action no input of the person's would end what it knows.
    if (t_change.Depth > 0)
        t_change.Confirmed = t_change.Running = true;
}

EChangeSavedConnectionLost::EChangeSavedConnectionLost()
    : EGUIException(KTr("Окна не прочитали изменение: соединение с базой данных прервалось, когда они его читали. "
                        "Изменение выполнено, повторять его не нужно. Программа соединится с базой данных снова при "
                        "следующем действии; чтобы прочитать список заново, нажмите в нем F5."))
{
}

std::exception_ptr TellAfterConfirmedChange(std::exception_ptr e)
{
    if (!t_change.Confirmed || t_change.Pending)
        return e;
    try {
        std::rethrow_exception(e);
    } catch (const EChangeSavedConnectionLost &) {
    } catch (const IConnectionLost &) {
        if (!t_change.Told)
            e = std::make_exception_ptr(EChangeSavedConnectionLost());
    } catch (const ECommitUnconfirmed &) {
        // A later write of the program's own, not a change begun by the person.
        if (!t_change.Told)
            e = std::make_exception_ptr(EChangeSavedConnectionLost());
    } catch (...) {
        return e;
    }
    // Once in the action: what the notice says holds for every window.
    if (t_change.Told)
        return nullptr;
    t_change.Told = true;
    return e;
}

/*
 * Runs changes in a transaction and settles what the caller learns when the answer to the commit
 * is lost. CommitChecked rolls back first, then lets the check decide between three fates. A
 * commit that was made returns normally, after the notifications put aside before the rollback are
 * sent; the other two fates leave as exceptions.
 */
#include "UKCommitCheck.h"

#include "UKAppException.h"
#include "UKException.h"
#include "UKNotificationCollector.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

namespace {

enum class TCommitFate { Made, NotMade, Unknown };

TCommitFate FindCommitFate(const TCommitCheck &check)
{
    if (!check.Kept)
        return TCommitFate::Unknown;
    try {
        return check.Kept() ? TCommitFate::Made : TCommitFate::NotMade;
    } catch (const Exception &) {
        return TCommitFate::Unknown; // the database cannot be reached yet
    }
}

// A failing rollback is reported here and not thrown, so the exception the caller holds stays the
// one that goes on.
void RollbackKeepingError(IStorage &storage)
{
    try {
        storage.Rollback();
    } catch (...) {
        HandleApplicationException(nullptr);
    }
}

} // namespace

QString CommitMayBeMadeText(const QString &whereToLook)
{
    return Format(KTr("Соединение с базой данных было потеряно после того, как она получила изменение, и пока не "
                      "восстановлено: изменение, возможно, выполнено. Прежде чем повторять его, проверьте %s."),
                  {whereToLook});
}

void CommitChecked(const IStoragePtr &storage, const std::function<void()> &body, const TCommitCheck &check)
{
    storage->StartTransaction();
    try {
        body();
        storage->Commit();
    } catch (const ECommitUnconfirmed &) {
        // Held because the rollback and the check run before the NotMade case can rethrow the
        // error.
        const std::exception_ptr lost = std::current_exception();
        // The rollback forgets what the commit was to tell the open windows.
        const TNotificationCollector::TPending told = GetNotificationCollector().Pending();
        RollbackKeepingError(*storage);
        switch (FindCommitFate(check)) {
        case TCommitFate::NotMade:
            std::rethrow_exception(lost);
        case TCommitFate::Unknown:
            throw ECommitUnconfirmed(CommitMayBeMadeText(check.WhereToLook));
        case TCommitFate::Made:
            break;
        }
        // Put back only after the rollback; the flush then refreshes subscribers as an ordinary
        // commit would.
        GetNotificationCollector().AddPending(told);
        GetNotificationCollector().Flush();
        // Handed to the application's handler, not thrown: a throw would make the caller treat a
        // finished change as failed.
        HandleApplicationException(
            nullptr, std::make_exception_ptr(EGUIException(
                         KTr("Соединение с базой данных было потеряно после того, как она получила изменение. "
                             "Программа соединилась с ней снова: изменение выполнено, повторять его не нужно."))));
    } catch (...) {
        const std::exception_ptr caught = std::current_exception();
        RollbackKeepingError(*storage);
        std::rethrow_exception(caught);
    }
}

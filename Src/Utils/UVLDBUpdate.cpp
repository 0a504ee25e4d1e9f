#include "UVLDBUpdate.h"

#include "UKAppException.h"
#include "UKStorage.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLDBInfo.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifndef VELMORA_SUPPORT_EMAIL
#define VELMORA_SUPPORT_EMAIL ""
#endif

namespace {

QString &SupportEmail()
{
    static QString address = QStringLiteral(VELMORA_SUPPORT_EMAIL);
    return address;
}

QString StepFailedMessage(const QString &description, const QString &versionText, const QString &errorMessage)
{
    if (versionText.isEmpty())
        return Format(KTr("При обновлении базы данных (\"%0:s\") произошла ошибка:\r\n%1:s"),
                      {description, errorMessage});
    return Format(KTr("При обновлении базы данных до версии %0:s (\"%1:s\") произошла ошибка:\r\n%2:s"),
                  {versionText, description, errorMessage});
}

// Rolls back the levels above the given one, also those a step opened and
// left open, so that the next step starts at the level the runner expects.
void RollbackTo(IStorage &storage, int level) noexcept
{
    try {
        while (storage.GetTransactionLevel() > level)
            storage.Rollback();
    } catch (...) {
        // The exception that led here is the one worth reporting.
    }
}

// The connection to the database lost while the step ran, or its commit's
// answer with it: no error of the step's own.
bool IsConnectionLoss(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const IConnectionLost &) {
        return true;
    } catch (const ECommitUnconfirmed &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// ---------------------------------------------------------- EDBUpdateStepFailed

EDBUpdateStepFailed::EDBUpdateStepFailed(const QString &description, const QString &versionText,
                                         const QString &errorMessage)
    : EKernel(StepFailedMessage(description, versionText, errorMessage))
    , Description(description)
    , VersionText(versionText)
    , ErrorMessage(errorMessage)
{
}

// ------------------------------------------------------------------ TDBUpdater

TDBUpdater::TDBUpdater(TDBPatchList steps)
    : m_steps(std::move(steps))
{
}

void TDBUpdater::Run(const IProgressPtr &progress)
{
    // Errors of non-fatal steps, told to the user once the run is over, so
    // that no message waits for the user while a transaction is open.
    QList<std::exception_ptr> dropped;
    auto report = [&dropped] {
        for (const std::exception_ptr &e : std::as_const(dropped))
            HandleApplicationException(nullptr, e);
        dropped.clear();
    };

    try {
        progress->Start(int(m_steps.size()), QString());
        for (const IDBPatchPtr &step : std::as_const(m_steps)) {
            const IStoragePtr storage = GetStorage();
            const int outer = storage->GetTransactionLevel();
            storage->StartTransaction();
            try {
                std::unique_ptr<TDBInfo> info = ReadDBInfo();
                // The step's transaction begins by writing the information row,
                // so that a second program updating the same database waits or fails here.
                info->SetAttrValue(QStringLiteral("CreateDate"), info->GetAttrValue(QStringLiteral("CreateDate")));
                info->Save();

                progress->SetText(step->GetDescription());
                progress->Step(1);

                const IDBUpdatePtr update = std::dynamic_pointer_cast<IDBUpdate>(step);
                try {
                    step->Execute();
                } catch (...) {
                    // A lost connection ends the run as in any step: nothing of
                    // the step was kept, and the next start runs it again.
                    if (step->ErrorsAreFatal() || IsConnectionLoss(std::current_exception()))
                        throw;
                    RollbackTo(*storage, outer + 1);
                    try {
                        throw;
                    } catch (const EAbort &) {
                        // The silent abort stays silent.
                    } catch (...) {
                        dropped.append(std::make_exception_ptr(EDBUpdateStepFailed(
                            step->GetDescription(), update ? FormatVersion3(update->GetVersion()) : QString(),
                            GetExceptionMessage())));
                    }
                }

                if (update) {
                    info->SetVersion(update->GetVersion());
                    info->Save();
                }
                info.reset();
                storage->Commit();
            } catch (...) {
                RollbackTo(*storage, outer);
                storage->ClearMetaDataCache();
                throw;
            }
            // The step may have changed tables whose descriptions were read before.
            storage->ClearMetaDataCache();
        }
        progress->Finish();
    } catch (...) {
        report();
        throw;
    }
    report();
}

// ------------------------------------------------------------ TDBUpdateManager

void TDBUpdateManager::Register(const IDBUpdatePtr &step)
{
    if (!step)
        RaiseKernelError(QStringLiteral("TDBUpdateManager::Register: no step"));
    m_steps.append(step);
}

int TDBUpdateManager::CompareSteps(int indexA, int indexB) const
{
    return CompareVersion3(m_steps.at(indexA)->GetVersion(), m_steps.at(indexB)->GetVersion());
}

std::unique_ptr<TDBUpdater> TDBUpdateManager::GetUpdater(int major) const
{
    // Registration order follows unit order, which means nothing: sort by version.
    QList<int> order(m_steps.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return CompareSteps(a, b) < 0; });

    for (int i = 1; i < order.size(); ++i) {
        if (CompareSteps(order[i - 1], order[i]) == 0) {
            const IDBUpdatePtr &earlier = m_steps.at(order[i - 1]);
            const IDBUpdatePtr &later = m_steps.at(order[i]);
            RaiseKernelErrorFmt(
                KTr("Зарегистрировано два обновления базы данных, имеющих одну и ту же версию (%0:s): \"%1:s\" и \"%2:s\""),
                {FormatVersion3(earlier->GetVersion()), earlier->GetDescription(), later->GetDescription()});
        }
    }

    TDBVersion dbVersion;
    QString dbVersionText;
    {
        const std::unique_ptr<TDBInfo> info = LoadDBInfo();
        dbVersion = info->GetVersion();
        dbVersionText = info->FormatVersion();
    }

    TDBVersion programVersion;
    MakeVersion(programVersion, major, 0, 0);
    if (!order.isEmpty()) {
        const TDBVersion last = m_steps.at(order.last())->GetVersion();
        if (last.Major >= major)
            programVersion = last;
    }
    if (CompareVersion3(programVersion, dbVersion) < 0) {
        RaiseKernelErrorFmt(
            KTr("Версия базы данных больше версии программы. Пожалуйста, убедитесь, что Вы запускаете свежую "
                "версию программы. Если это не поможет, обратитесь в службу поддержки (%2:s), предоставив "
                "следующую информацию:\r\n%0:s - версия базы данных\r\n%1:s - версия программы"),
            {dbVersionText, GetVersionInfoValue(QStringLiteral("FileVersion"), true), GetSupportEmail()});
    }

    int first = 0;
    while (first < order.size() && CompareVersion3(m_steps.at(order[first])->GetVersion(), dbVersion) <= 0)
        ++first;
    TDBPatchList pending;
    for (int i = first; i < order.size(); ++i) {
        const IDBUpdatePtr &step = m_steps.at(order[i]);
        if (step->GetVersion().Major != major)
            break;
        pending.append(step->GetPatchesBefore());
        pending.append(step);
    }
    if (pending.isEmpty())
        return nullptr;
    return std::make_unique<TDBUpdater>(std::move(pending));
}

TDBUpdateManager &GetDBUpdateManager()
{
    static TDBUpdateManager manager;
    return manager;
}

namespace {

QString UnfinishedCopyName(const QString &databasePath)
{
    return DBUpdateCopyName(databasePath) + QStringLiteral(".unfinished");
}

// The copy of a local database kept while its update runs. The engine writes
// a committed transaction's pages before it ends and has nothing in flight
// between steps, so the file copied then is whole.
class TDBUpdateCopy
{
public:
    explicit TDBUpdateCopy(const QString &databasePath) : m_path(databasePath)
    {
        if (m_path.isEmpty())
            return;
        const QString unfinished = UnfinishedCopyName(m_path);
        QFile::remove(unfinished);
        QFile source(m_path);
        if (!source.copy(unfinished)) {
            QFile::remove(unfinished);
            RaiseKernelErrorFmt(KTr("Не удалось сохранить копию базы данных \"%s\" перед ее обновлением:\r\n%s"),
                                {m_path, source.errorString()});
        }
        QFile::setPermissions(unfinished, QFile::permissions(m_path));
        try {
            ReplaceFileDurably(unfinished, DBUpdateCopyName(m_path));
        } catch (const Exception &e) {
            QFile::remove(unfinished);
            RaiseKernelErrorFmt(KTr("Не удалось сохранить копию базы данных \"%s\" перед ее обновлением:\r\n%s"),
                                {m_path, e.Message()});
        }
    }
    // A step that failed rolled back: the file is whole, whatever its version.
    ~TDBUpdateCopy()
    {
        if (!m_path.isEmpty())
            QFile::remove(DBUpdateCopyName(m_path));
    }
    TDBUpdateCopy(const TDBUpdateCopy &) = delete;
    TDBUpdateCopy &operator=(const TDBUpdateCopy &) = delete;

private:
    QString m_path;
};

} // namespace

bool RunDBUpdates(const TDBUpdateManager &manager, int major, const QString &databasePath)
{
    try {
        const std::unique_ptr<TDBUpdater> updater = manager.GetUpdater(major);
        if (!updater)
            return false;
        const TDBUpdateCopy copy(databasePath);
        RunWithProgress([&updater](const IProgressPtr &progress) { updater->Run(progress); });
        return true;
    } catch (...) {
        if (!IsConnectionLoss(std::current_exception()))
            throw;
        throw EDBUpdateInterrupted(
            Format(KTr("Обновление базы данных прервано:\r\n%s\r\nШаги обновления, которые база данных успела "
                       "получить, сохранены: при следующем запуске программа проверит версию базы данных и "
                       "продолжит обновление."),
                   {GetExceptionMessage()}));
    }
}

QString DBUpdateCopyName(const QString &databasePath)
{
    return databasePath + QStringLiteral(".before-update");
}

bool RecoverInterruptedDBUpdate(const QString &databasePath)
{
    // A copy cut short by the kill is no copy.
    QFile::remove(UnfinishedCopyName(databasePath));
    const QString copy = DBUpdateCopyName(databasePath);
    if (databasePath.isEmpty() || !QFileInfo::exists(copy))
        return false;
    ReplaceFileDurably(copy, databasePath);
    return true;
}

QString GetSupportEmail()
{
    return SupportEmail();
}

void SetSupportEmail(const QString &address)
{
    SupportEmail() = address;
}

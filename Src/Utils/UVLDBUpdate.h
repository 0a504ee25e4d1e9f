#pragma once
// The schema update framework: every change of the schema since the first
// released database is a step with a version; at start-up the steps newer
// than the database's version run in version order, each in a transaction
// of its own, under the progress window.
//
// A step lives in a unit of its own named after its version and registers
// itself in a static initializer:
//
//     class TDBUpdate1_2_10 : public IDBUpdate { ... };
//     const TDBUpdateRegistrar<TDBUpdate1_2_10> Register1_2_10;

#include "UKException.h"
#include "UKObject.h"
#include "UKProgress.h"
#include "UVLDBVersion.h"

#include <QList>
#include <QString>

#include <memory>

// One piece of database work.
class IDBPatch : public IInterface
{
public:
    // The text shown in the progress window while the work runs.
    virtual QString GetDescription() = 0;
    // Runs inside the transaction the runner opened, through the process-wide storage.
    virtual void Execute() = 0;
    // False: an exception of Execute is reported and the work still counts as done.
    virtual bool ErrorsAreFatal() = 0;
};
using IDBPatchPtr = std::shared_ptr<IDBPatch>;

// One schema update step; the database has the step's version once it ran.
using TDBPatchList = QList<IDBPatchPtr>;

class IDBUpdate : public IDBPatch
{
public:
    virtual TDBVersion GetVersion() = 0;
    // Work that must be committed before the step's own transaction begins
    // (a column added in a transaction is unknown to its statements); the
    // runner gets these patches right before the step whenever it is pending.
    virtual TDBPatchList GetPatchesBefore() { return {}; }
};
using IDBUpdatePtr = std::shared_ptr<IDBUpdate>;

// The error of a step whose errors are not fatal: the update went on without
// the rest of that step's work, and the user is told so once.
class EDBUpdateStepFailed : public EKernel
{
public:
    EDBUpdateStepFailed(const QString &description, const QString &versionText, const QString &errorMessage);
    QString Description;
    QString VersionText; // FormatVersion3 of the step; empty for a patch without a version
    QString ErrorMessage;
};

// The run ended by a lost connection or a commit whose answer was lost: the
// steps the database got stay, and the next start reads its version and goes
// on from there, so the person is told to start again, not to repeat a step.
class EDBUpdateInterrupted : public EKernel
{
public:
    using EKernel::EKernel;
};

// The runner over the pending steps, in version order.
class TDBUpdater : public TObject
{
    K_CLASS(TDBUpdater, TObject)
public:
    explicit TDBUpdater(TDBPatchList steps);

    const TDBPatchList &Steps() const { return m_steps; }

    // Runs every step in a transaction of its own. A fatal step's exception
    // rolls its transaction back and leaves Run; earlier steps stay committed.
    // The errors of non-fatal steps are handed to the application exception
    // handler, one EDBUpdateStepFailed each, once the run has ended.
    void Run(const IProgressPtr &progress);

private:
    TDBPatchList m_steps;
};

// The registry of steps.
class TDBUpdateManager : public TObject
{
    K_CLASS(TDBUpdateManager, TObject)
public:
    void Register(const IDBUpdatePtr &step);
    int Count() const { return int(m_steps.size()); }
    IDBUpdatePtr Get(int index) const { return m_steps.at(index); }

    // CompareVersion3 of the versions of two registered steps.
    int CompareSteps(int indexA, int indexB) const;

    // Checks the registered steps against the database and returns the runner
    // over the pending steps of the given major version, or nothing when none
    // is pending. Raises EKernel for two steps of one version, for a database
    // without its information row and for a database newer than the program.
    std::unique_ptr<TDBUpdater> GetUpdater(int major) const;

private:
    QList<IDBUpdatePtr> m_steps;
};

// The process-wide registry, created on first use.
TDBUpdateManager &GetDBUpdateManager();

// Registers one instance of a step class at static initialization.
template <class T>
struct TDBUpdateRegistrar
{
    TDBUpdateRegistrar() { GetDBUpdateManager().Register(std::make_shared<T>()); }
};

// The start-up's update: the pending steps of the given major version run
// under the progress window. False when nothing was pending. A local
// database's file (DatabasePath; empty for a server's database) is first
// copied beside it, and the copy is removed once the run has ended, with or
// without an error: an engine killed inside a step can leave the file
// damaged, and the next start puts the copy back (RecoverInterruptedDBUpdate).
bool RunDBUpdates(const TDBUpdateManager &manager, int major, const QString &databasePath = QString());

// Puts back the copy that an interrupted update left beside a local database,
// so that the steps run again from where that run began; true when it did.
// The start-up calls it before it connects.
bool RecoverInterruptedDBUpdate(const QString &databasePath);
// The copy's name.
QString DBUpdateCopyName(const QString &databasePath);

// The support address that the refusal of a newer database names. Its value
// is a deployment setting (VELMORA_SUPPORT_EMAIL at configure time).
QString GetSupportEmail();
void SetSupportEmail(const QString &address);

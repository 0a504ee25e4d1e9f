#pragma once
// The data folder of this run and the optional plug-in library in it, which
// lets an installation ship a ready database set with its own description,
// backup defaults, introduction message and post-creation hook.
//
// The library "Database.so" exports plain C functions (all optional):
//   void    Initialize(const char *a, const char *b);
//   int32_t GetDescription(void);                       // a string handle
//   void    GetDllStr(int32_t handle, char *buffer, int32_t *length);
//   void    CloseDllStr(int32_t handle);
//   void    GetDefaultBackupSettings(uint8_t *doOnExit, char *folder /* 261 bytes */,
//                                    int32_t *maxFolderSize, uint8_t *periodicity);
//   void    ShowIntroMessage(void);
// Texts are UTF-8; GetDllStr is called first with a null buffer for the length.

#include "UKObject.h"

#include <QString>
#include <cstdint>
#include <memory>

class QLibrary;

class IDatabase : public IInterface
{
public:
    virtual void Initialize(const QString &a, const QString &b) = 0;
    virtual void GetDefaultBackupSettings(bool &doOnExit, QString &folder, qint32 &maxFolderSize,
                                          quint8 &periodicity) = 0;
    virtual void ShowIntroMessage() = 0;
    virtual QString GetDescription() = 0;
    // The data subfolder (empty: the program's own folder).
    virtual QString GetPath() const = 0;
    // The program file the data folder belongs to (tests run the program for files of theirs).
    virtual QString GetProgramFile() const = 0;
};
using IDatabasePtr = std::shared_ptr<IDatabase>;

// The folder buffer of GetDefaultBackupSettings, its terminating zero included.
inline constexpr int DatabaseFolderBufferSize = 261;

class TDatabase : public IDatabase
{
public:
    using TInitialize = void (*)(const char *, const char *);
    using TGetDescription = int32_t (*)();
    using TGetDllStr = void (*)(int32_t, char *, int32_t *);
    using TCloseDllStr = void (*)(int32_t);
    using TGetDefaultBackupSettings = void (*)(uint8_t *, char *, int32_t *, uint8_t *);
    using TShowIntroMessage = void (*)();

    // Portable: the subfolder is kept absolute, resolved against the program's folder.
    TDatabase(const QString &subfolder, const QString &programFile, bool portable);
    ~TDatabase() override;
    TDatabase(const TDatabase &) = delete;
    TDatabase &operator=(const TDatabase &) = delete;

    void Initialize(const QString &a, const QString &b) override;
    void GetDefaultBackupSettings(bool &doOnExit, QString &folder, qint32 &maxFolderSize,
                                  quint8 &periodicity) override;
    void ShowIntroMessage() override;
    QString GetDescription() override;
    QString GetPath() const override { return m_path; }
    QString GetProgramFile() const override { return m_programFile; }

    // The library looked for; loaded or not.
    const QString &LibraryFile() const { return m_libraryFile; }
    bool IsLibraryLoaded() const;

private:
    std::unique_ptr<QLibrary> m_library;
    QString m_libraryFile;
    QString m_path;
    QString m_programFile;
    TInitialize m_initialize = nullptr;
    TGetDescription m_getDescription = nullptr;
    TGetDefaultBackupSettings m_getDefaultBackupSettings = nullptr;
    TShowIntroMessage m_showIntroMessage = nullptr;
    TGetDllStr m_getDllStr = nullptr;
    TCloseDllStr m_closeDllStr = nullptr;
};

// The text behind a plug-in's string handle: as long as the first call said.
QString GetDllString(int32_t handle, TDatabase::TGetDllStr getDllStr);

// The process's data folder object, set by start-up.
IDatabasePtr GetDatabase();
void SetDatabase(const IDatabasePtr &database);

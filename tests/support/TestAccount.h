#pragma once
// An account of the system of the test's own, made with useradd and removed
// with userdel: a user whose home the user database names (a home that may be
// missing or not his to write), as a household member's account has it.
// Only root makes one.

#include <QProcess>
#include <QString>
#include <QThread>

#include <functional>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

class TTestAccount
{
public:
    // Home as the user database gives it; it is neither made nor changed.
    explicit TTestAccount(const QString &home)
    {
        static int made = 0;
        Name = QStringLiteral("vltest%1x%2").arg(::getpid()).arg(++made);
        // useradd gives up when another one holds the user database at the moment.
        for (int attempt = 0; attempt < 20 && !Made(); ++attempt) {
            if (attempt > 0)
                QThread::msleep(250);
            QProcess::execute(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-U"), QStringLiteral("-d"), home,
                                                          QStringLiteral("-s"), QStringLiteral("/usr/sbin/nologin"), Name});
        }
        if (const passwd *entry = ::getpwnam(Name.toUtf8().constData())) {
            Uid = entry->pw_uid;
            Gid = entry->pw_gid;
        }
    }
    ~TTestAccount()
    {
        for (int attempt = 0; attempt < 20 && Made(); ++attempt) {
            if (attempt > 0)
                QThread::msleep(250);
            QProcess::execute(QStringLiteral("userdel"), {Name});
        }
    }
    TTestAccount(const TTestAccount &) = delete;
    TTestAccount &operator=(const TTestAccount &) = delete;

    bool Made() const { return ::getpwnam(Name.toUtf8().constData()) != nullptr; }

    // A child process's modifier that makes it run as this account.
    std::function<void()> Become() const
    {
        return [uid = Uid, gid = Gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(127);
        };
    }

    QString Name;
    uid_t Uid = 0;
    gid_t Gid = 0;
};

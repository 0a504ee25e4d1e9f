#pragma once
// Work cut between any two of its steps on the file system, however close
// they follow each other: the child has every call that makes, renames, links
// or removes a name (an open that may create, rename, link, unlink, in all
// their forms) wait for the parent's word, and the parent lets them go one by
// one, counting those that name something in a folder, and holds the child
// before the step it is to cut at, where a kill then lands. Built on the
// system's user notification of seccomp; the parent takes the child's
// listener over (it runs as root, as the crash tests do). It can also refuse a
// call, as a file system that cannot take it does.

#include <QByteArray>
#include <QList>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#define VELMORA_AUDIT_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define VELMORA_AUDIT_ARCH AUDIT_ARCH_AARCH64
#endif

// Child: from here on the calls of this thread, and of the threads and
// processes it starts, that make, rename, link or remove a name wait for the
// parent. Answers the listener that the parent takes over (TFileStepCutter),
// -1 when the system refused (errno tells).
inline int HoldFileStepsForParent()
{
#ifndef VELMORA_AUDIT_ARCH
    errno = ENOSYS;
    return -1;
#else
    std::vector<sock_filter> f = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, VELMORA_AUDIT_ARCH, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    const int always[] = {
#ifdef __NR_rename
        __NR_rename, __NR_link, __NR_unlink, __NR_creat,
#endif
        __NR_renameat, __NR_renameat2, __NR_linkat, __NR_unlinkat};
    for (const int nr : always) {
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(nr), 0, 1));
        f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    }
    // An open waits only when it may create: its flags are its second
    // argument, openat's its third (the low half of the 64 bits: little-endian).
    const std::pair<int, int> opens[] = {
#ifdef __NR_open
        {__NR_open, 1},
#endif
        {__NR_openat, 2}};
    for (const auto &[nr, flags] : opens) {
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(nr), 0, 4));
        f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, unsigned(offsetof(seccomp_data, args) + 8 * flags)));
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_CREAT, 0, 1));
        f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
        f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    }
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog program{static_cast<unsigned short>(f.size()), f.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return -1;
    return int(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
#endif
}

// Parent: the steps of a child that called HoldFileStepsForParent.
class TFileStepCutter
{
public:
    // Takes over the listener Fd (the child's number) of the child Pid.
    TFileStepCutter(pid_t pid, int fd)
    {
        const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (pidfd >= 0) {
            m_listener = int(::syscall(SYS_pidfd_getfd, pidfd, fd, 0));
            ::close(pidfd);
        }
        if (::syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &m_sizes) != 0)
            m_sizes = {};
    }
    ~TFileStepCutter()
    {
        if (m_listener >= 0)
            ::close(m_listener);
    }
    TFileStepCutter(const TFileStepCutter &) = delete;
    TFileStepCutter &operator=(const TFileStepCutter &) = delete;

    bool IsValid() const { return m_listener >= 0 && m_sizes.seccomp_notif > 0; }

    // Steps of the call Nr fail with Error, as on a file system that cannot take them.
    void Refuse(int nr, int error) { m_refused.append({nr, error}); }

    // Lets the child's calls go on, counting the steps that name something in
    // Folder, until the child is about to take step Cut (from 1): it is held
    // there, and true is answered. False when the child ended first, or no
    // call came for TimeoutMs.
    bool HoldBeforeStep(int cut, const QString &folder, int timeoutMs)
    {
        const QString inFolder = folder + u'/';
        std::vector<char> request(std::max<size_t>(m_sizes.seccomp_notif, sizeof(seccomp_notif)));
        std::vector<char> response(std::max<size_t>(m_sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp)));
        for (int count = 0;;) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN))
                return false; // the child and all it started are gone (POLLHUP), or it hangs
            std::fill(request.begin(), request.end(), 0);
            auto *req = reinterpret_cast<seccomp_notif *>(request.data());
            if (::ioctl(m_listener, SECCOMP_IOCTL_NOTIF_RECV, req) != 0)
                continue; // the caller was killed meanwhile
            const QStringList names = Names(*req);
            bool step = false;
            for (const QString &name : names)
                step = step || name.startsWith(inFolder);
            if (step) {
                m_steps << CallName(req->data.nr) + u' ' + names.join(QStringLiteral(" -> "));
                if (++count == cut)
                    return true;
            }
            std::fill(response.begin(), response.end(), 0);
            auto *resp = reinterpret_cast<seccomp_notif_resp *>(response.data());
            resp->id = req->id;
            resp->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
            for (const auto &[nr, error] : std::as_const(m_refused))
                if (step && nr == req->data.nr) {
                    resp->flags = 0;
                    resp->error = -error;
                }
            ::ioctl(m_listener, SECCOMP_IOCTL_NOTIF_SEND, resp);
        }
    }

    // The steps in the folder the child took or was held before, "renameat2 <from> -> <to>".
    const QStringList &Steps() const { return m_steps; }

private:
    static QString CallName(int nr)
    {
        switch (nr) {
#ifdef __NR_rename
        case __NR_rename: return QStringLiteral("rename");
        case __NR_link: return QStringLiteral("link");
        case __NR_unlink: return QStringLiteral("unlink");
        case __NR_creat: return QStringLiteral("creat");
        case __NR_open: return QStringLiteral("open");
#endif
        case __NR_renameat: return QStringLiteral("renameat");
        case __NR_renameat2: return QStringLiteral("renameat2");
        case __NR_linkat: return QStringLiteral("linkat");
        case __NR_unlinkat: return QStringLiteral("unlinkat");
        case __NR_openat: return QStringLiteral("openat");
        default: return QString::number(nr);
        }
    }

    // The names the call works on, absolute: (folder descriptor, path) argument pairs.
    QStringList Names(const seccomp_notif &req) const
    {
        const auto &a = req.data.args;
        const auto at = [&](int dirArg, int pathArg) {
            return Absolute(req.pid, dirArg < 0 ? AT_FDCWD : int(a[dirArg]), ReadString(req.pid, a[pathArg]));
        };
        switch (req.data.nr) {
#ifdef __NR_rename
        case __NR_rename:
        case __NR_link: return {at(-1, 0), at(-1, 1)};
        case __NR_unlink:
        case __NR_creat:
        case __NR_open: return {at(-1, 0)};
#endif
        case __NR_renameat:
        case __NR_renameat2:
        case __NR_linkat: return {at(0, 1), at(2, 3)};
        case __NR_unlinkat:
        case __NR_openat: return {at(0, 1)};
        default: return {};
        }
    }

    // A text of the child's memory, read a piece at a time so as never to
    // cross into a page that is not there.
    static QByteArray ReadString(pid_t pid, quint64 address)
    {
        QByteArray text;
        while (text.size() < 4096) {
            char piece[256];
            const size_t toPageEnd = 4096 - (address % 4096);
            iovec local{piece, std::min(sizeof piece, toPageEnd)};
            iovec remote{reinterpret_cast<void *>(address), local.iov_len};
            const ssize_t n = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
            if (n <= 0)
                break;
            const void *end = std::memchr(piece, 0, size_t(n));
            if (end) {
                text.append(piece, static_cast<const char *>(end) - piece);
                break;
            }
            text.append(piece, n);
            address += quint64(n);
        }
        return text;
    }

    static QString Absolute(pid_t pid, int dirFd, const QByteArray &path)
    {
        const QString name = QFile::decodeName(path);
        if (name.startsWith(u'/'))
            return name;
        const QString base = dirFd == AT_FDCWD ? QStringLiteral("/proc/%1/cwd").arg(pid)
                                               : QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(dirFd);
        return QFile::symLinkTarget(base) + u'/' + name;
    }

    int m_listener = -1;
    seccomp_notif_sizes m_sizes{};
    QStringList m_steps;
    QList<std::pair<int, int>> m_refused;
};

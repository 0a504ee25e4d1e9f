// flock(2) as NFS and SMB keep it (man 2 flock): a lock of all the file's
// bytes, held by the open file description, for a test's child that loads
// this before the system library (LD_PRELOAD), with the engine it runs.
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

extern "C" int flock(int fd, int operation)
{
    struct flock lock{};
    lock.l_whence = SEEK_SET;
    switch (operation & ~LOCK_NB) {
    case LOCK_SH:
        lock.l_type = F_RDLCK;
        break;
    case LOCK_EX:
        lock.l_type = F_WRLCK;
        break;
    case LOCK_UN:
        lock.l_type = F_UNLCK;
        break;
    default:
        errno = EINVAL;
        return -1;
    }
    const int command = (operation & LOCK_NB) != 0 ? F_OFD_SETLK : F_OFD_SETLKW;
    int result = 0;
    while ((result = ::fcntl(fd, command, &lock)) != 0 && errno == EINTR) {
    }
    if (result != 0 && errno == EACCES)
        errno = EWOULDBLOCK;
    return result;
}

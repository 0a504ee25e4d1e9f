#pragma once
// Tests run as root, for whom file permissions do not count. While this guard
// lives, the calling thread works without the capabilities that override
// them, as a user's program would; the capabilities come back at its end.
// Programs started meanwhile get them back at exec, so only this process's
// own file work is tested this way.

#include <initializer_list>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class TFilePermissionsApply
{
public:
    TFilePermissionsApply()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        m_active = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~TFilePermissionsApply()
    {
        if (m_active)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    TFilePermissionsApply(const TFilePermissionsApply &) = delete;
    TFilePermissionsApply &operator=(const TFilePermissionsApply &) = delete;

    // False when the capabilities could not be dropped.
    bool Active() const { return m_active; }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

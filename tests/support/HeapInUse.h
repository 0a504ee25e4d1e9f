#pragma once
// The bytes the process holds on its heap: the sanitizer's own count in a
// sanitized build (exact, whatever sits in its quarantine), the C library's
// otherwise. The C library keeps blocks of 128 KiB and more apart from its
// arenas, mapped one by one, and counts them apart: both counts are summed.
// It also counts the chunks its per-thread cache keeps as in use, up to some
// 200 KB, so exact figures need that cache off (GLIBC_TUNABLES).

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ASAN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ASAN_HEAP 1
#endif
#endif
#ifdef VELMORA_ASAN_HEAP
// The sanitizer's allocator counts what is in use (gcc ships no header of it).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#else
#include <malloc.h>
#endif

inline size_t HeapInUse()
{
#ifdef VELMORA_ASAN_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

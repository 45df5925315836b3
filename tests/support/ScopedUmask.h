#pragma once
#include <sys/stat.h>
#include <sys/types.h>

// While it lives, the process creates files with mask taken from their mode,
// as a user's login would set it.
struct ScopedUmask {
    explicit ScopedUmask(mode_t mask) : saved(::umask(mask)) {}
    ~ScopedUmask() { ::umask(saved); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

    mode_t saved;
};

// The permission bits of path, a link not followed; -1 when it is missing.
inline int ModeBits(const char* path)
{
    struct stat status {};
    return ::lstat(path, &status) == 0 ? int(status.st_mode & 07777) : -1;
}

#pragma once
#include <csignal>
#include <sys/resource.h>

// While it lives, no file of this process can grow past limitBytes: the
// system takes a write up to the limit and refuses the rest, as a disk that
// fills part-way through does.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t limitBytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit lowered = saved;
        lowered.rlim_cur = limitBytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    rlimit saved{};
    void (*oldHandler)(int) = nullptr;
};

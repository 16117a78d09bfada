#pragma once
// A lowered file size limit makes a write fail midway, as a full disk does;
// only POSIX systems have one per process (KIVORA_HAS_FILE_SIZE_LIMIT).

#include <QtGlobal>

#if defined(Q_OS_UNIX) && __has_include(<sys/resource.h>)
#include <csignal>
#include <sys/resource.h>
#define KIVORA_HAS_FILE_SIZE_LIMIT

namespace kivora::testing {

// Lowers the process's file size limit for its lifetime: every write beyond
// the limit fails with EFBIG, for root as for anyone, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return active_; }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
    bool active_ = false;
};

} // namespace kivora::testing
#endif

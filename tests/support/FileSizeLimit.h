#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, a write that would take a file of this process past the
// given size fails with "File too large" (EFBIG), as a write to a full disk
// fails with "No space left on device": the process's soft limit on the size
// of the files it writes, with SIGXFSZ ignored. Pipes and terminals are not
// limited; files written meanwhile by the test itself are.
//
//   { FileSizeLimit full(0); ok = writer.save(...); }   // no byte reaches a file
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_handler)(int) = SIG_DFL;
};

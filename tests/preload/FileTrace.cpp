// A library preloaded into a program under test (LD_PRELOAD) that records the
// file steps the program's durability rests on, and can hold the program at
// one of its syncs so that a test kills it exactly there.
//
//   ORVANE_TRACE_LOG    file the steps are appended to, one line each:
//                       "fsync PATH", "fdatasync PATH", "rename FROM TO",
//                       "unlink PATH", "write PATH BYTES"; a line of another
//                       writer (the test's relay) may come between.
//   ORVANE_TRACE_MATCH  only paths holding this text are recorded or held
//                       (unset: nothing is).
//   ORVANE_TRACE_WRITES set: writes are recorded too.
//   ORVANE_TRACE_HOLD   N: the Nth sync (fsync or fdatasync) of a matching path
//                       is held before it runs: "held EVENT PATH" is recorded
//                       and the calling thread waits for ever.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

std::atomic<int> syncs{0};

const char* env(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::string pathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    return length > 0 ? std::string(target, size_t(length)) : std::string();
}

std::string pathAt(int dirfd, const char* name)
{
    if (!name)
        return {};
    if (name[0] == '/' || dirfd == AT_FDCWD)
        return name;
    return pathOf(dirfd) + "/" + name;
}

bool matches(const std::string& path)
{
    const char* match = env("ORVANE_TRACE_MATCH");
    return match && path.find(match) != std::string::npos;
}

// Appends one line with a raw system call, so that no traced function is re-entered.
void record(const std::string& line)
{
    const char* log = env("ORVANE_TRACE_LOG");
    if (!log)
        return;
    const int fd = int(::syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    ::syscall(SYS_write, fd, text.data(), text.size());
    ::syscall(SYS_close, fd);
}

void beforeSync(const char* event, int fd)
{
    const std::string path = pathOf(fd);
    if (!matches(path))
        return;
    const int number = ++syncs;
    const char* hold = env("ORVANE_TRACE_HOLD");
    if (hold && std::atoi(hold) == number) {
        record(std::string("held ") + event + " " + path);
        for (;;)
            ::pause();
    }
    record(std::string(event) + " " + path);
}

template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fsync(int fd)
{
    beforeSync("fsync", fd);
    return int(::syscall(SYS_fsync, fd));
}

int fdatasync(int fd)
{
    beforeSync("fdatasync", fd);
    return int(::syscall(SYS_fdatasync, fd));
}

int rename(const char* from, const char* to)
{
    const int result = next<int (*)(const char*, const char*)>("rename")(from, to);
    if (result == 0 && (matches(from) || matches(to)))
        record(std::string("rename ") + from + " " + to);
    return result;
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    const std::string fromPath = pathAt(fromDir, from);
    const std::string toPath = pathAt(toDir, to);
    const int result = next<int (*)(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
    if (result == 0 && (matches(fromPath) || matches(toPath)))
        record("rename " + fromPath + " " + toPath);
    return result;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    const std::string fromPath = pathAt(fromDir, from);
    const std::string toPath = pathAt(toDir, to);
    const int result =
        next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(fromDir, from, toDir, to, flags);
    if (result == 0 && (matches(fromPath) || matches(toPath)))
        record("rename " + fromPath + " " + toPath);
    return result;
}

int unlink(const char* path)
{
    const int result = next<int (*)(const char*)>("unlink")(path);
    if (result == 0 && matches(path))
        record(std::string("unlink ") + path);
    return result;
}

int unlinkat(int dir, const char* name, int flags)
{
    const std::string path = pathAt(dir, name);
    const int result = next<int (*)(int, const char*, int)>("unlinkat")(dir, name, flags);
    if (result == 0 && matches(path))
        record("unlink " + path);
    return result;
}

ssize_t write(int fd, const void* data, size_t size)
{
    const ssize_t result = ::syscall(SYS_write, fd, data, size);
    if (result > 0 && env("ORVANE_TRACE_WRITES")) {
        const std::string path = pathOf(fd);
        if (matches(path))
            record("write " + path + " " + std::to_string(result));
    }
    return result;
}

} // extern "C"

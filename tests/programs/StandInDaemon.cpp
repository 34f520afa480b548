// A stand-in for a service program in tests: runs until SIGTERM ends it.
// Like the collector it holds the pid file OrvaneCollect.pid in its folder
// while it runs, and ends at once when another copy holds it. At its start
// it writes "<pid> <session> <ORVANE_REGISTRY>" to <its own
// path>.started, so a test sees that it runs, where and with which
// settings. With the argument --ignore-term it ignores SIGTERM (a program
// that does not stop when asked); --stop-after-ms N makes it end by itself.
#include "platform/PidFile.h"
#include "platform/Services.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onTerm(int)
{
    g_stop = 1;
}

std::string ownPath()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    return std::string(path, size_t(length));
}

} // namespace

int main(int argc, char** argv)
{
    bool ignoreTerm = false;
    long stopAfterMs = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ignore-term") == 0)
            ignoreTerm = true;
        else if (std::strcmp(argv[i], "--stop-after-ms") == 0 && i + 1 < argc)
            stopAfterMs = std::atol(argv[++i]);
    }
    std::signal(SIGTERM, ignoreTerm ? SIG_IGN : onTerm);

    const std::string path = ownPath();
    const std::string folder = path.substr(0, path.rfind('/'));
    const PidFile::Claim claim =
        PidFile::hold(Services::pidFilePath(QString::fromStdString(folder), QStringLiteral("OrvaneCollect")));
    if (!claim.file)
        return 1;

    const std::string started = path + ".started";
    if (FILE* file = std::fopen((started + ".tmp").c_str(), "w")) {
        const char* registry = std::getenv("ORVANE_REGISTRY");
        std::fprintf(file, "%ld %ld %s\n", long(::getpid()), long(::getsid(0)), registry ? registry : "");
        std::fclose(file);
        std::rename((started + ".tmp").c_str(), started.c_str());
    }

    long slept = 0;
    const timespec tick{0, 20 * 1000 * 1000};
    while (!g_stop && (stopAfterMs < 0 || slept < stopAfterMs)) {
        ::nanosleep(&tick, nullptr);
        slept += 20;
    }
    return 0;
}

/*
 * Turns SIGTERM and SIGINT into a Qt signal through a socket pair: the handler writes a byte into
 * one end, a notifier on the other end wakes the event loop, and readPipe() drains it and emits
 * received(). Until orderly() sets the flag, the handler restores the default action and raises
 * the signal again.
 */
#include "collector/StopSignal.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Collector {

namespace {

// The handler can reach only globals, so the pair and the flag live here.
int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_orderly = 0;

// Ends the process by the signal, as its default action does.
void endBy(int signal)
{
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void onSignal(int signal)
{
    if (!g_orderly) {
        endBy(signal);
        return;
    }
    const char byte = 1;
    // The socket is non-blocking, so a full buffer drops the byte instead of blocking the handler.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
}

} // namespace

StopSignal::StopSignal(QObject* parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        qWarning("orvane_collector: cannot watch for stop signals");
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignal::readPipe);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void StopSignal::orderly()
{
    g_orderly = 1;
}

StopSignal::~StopSignal()
{
    g_orderly = 0;
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    delete m_notifier;
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void StopSignal::readPipe()
{
    char bytes[16];
    // Reads until the non-blocking read finds nothing, so several signals at once give one
    // received().
    while (::read(g_pipe[1], bytes, sizeof bytes) > 0) {
    }
    emit received();
}

} // namespace Collector

/*
 * Redirects file descriptor 2 into a temporary file from construction until text() or destruction.
 * stderr's buffer is flushed at each switch, so output lands on the intended side. text() restores
 * the descriptor and reads everything captured.
 */
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

// Captures what is written to standard error while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        m_file = std::tmpfile();
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~StderrCapture()
    {
        restore();
        std::fclose(m_file);
    }
    std::string text()
    {
        restore();
        std::string out;
        std::rewind(m_file);
        for (int c; (c = std::fgetc(m_file)) != EOF;)
            out += char(c);
        return out;
    }

private:
    void restore()
    {
        // A value of -1 marks the descriptor as already restored, so calling text() and then the
        // destructor restores only once.
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    std::FILE* m_file = nullptr;
    int m_saved = -1;
};

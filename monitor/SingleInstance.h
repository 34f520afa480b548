#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace Monitor {

// One monitor per user: a lock file in the user's runtime folder
// ($XDG_RUNTIME_DIR/orvane), held while the program runs. A lock left by a
// program that has ended is taken over.
class SingleInstance {
public:
    // The lock file's path.
    static QString lockPath();

    // True when this is the only instance; it stays so while the object lives.
    bool acquire();

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace Monitor

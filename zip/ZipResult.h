#pragma once

#include <QString>

// The outcome of a zip or unzip call: done, or an error text that names the
// archive, the member and the reason.
struct ZipResult {
    bool done = false;
    QString error;

    static ZipResult success() { return {true, {}}; }
    static ZipResult failure(const QString& why) { return {false, why}; }
    explicit operator bool() const { return done; }
};

#pragma once

#include "platform/Registry.h"

#include <QCoreApplication>
#include <QTemporaryDir>

// The application object Qt's timers and database drivers expect; made once
// for the whole benchmark program.
inline void ensureBenchApplication()
{
    static int argc = 1;
    static char name[] = "orvane_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(app);
}

// A registry of the benchmark's own holding the test databases' settings.
class BenchRegistry {
public:
    BenchRegistry()
    {
        qputenv("ORVANE_REGISTRY", m_folder.path().toUtf8());
        Registry::importFile(QStringLiteral(ORVANE_SOURCE_DIR "/tests/fixtures/test-registry.reg"));
    }

private:
    QTemporaryDir m_folder;
};

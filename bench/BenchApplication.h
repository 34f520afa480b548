#pragma once

#include "platform/Registry.h"

#include <QApplication>
#include <QTemporaryDir>

// The application object Qt's timers, database drivers and windows expect;
// made once for the whole benchmark program. Windows draw offscreen unless
// QT_QPA_PLATFORM names another platform.
inline void ensureBenchApplication()
{
    static int argc = 1;
    static char name[] = "orvane_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QApplication(argc, argv);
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

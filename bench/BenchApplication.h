#pragma once

#include <QCoreApplication>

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

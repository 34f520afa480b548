#pragma once

#include "platform/Tasks.h"

#include <QString>
#include <QTime>

// The daily tasks of the two loaders. A loader creates its own at its first
// run; the setup wizard creates both at installation. Both build the task
// here, so it reads the same whoever writes it.
struct DailyTask {
    QString name;           // "Orvane Processor"
    QTime time;             // 00:01
    QString executableName; // "orvane_processor", in the loader's folder
};

inline const DailyTask ProcessorDailyTask{QStringLiteral("Orvane Processor"), QTime(0, 1),
                                          QStringLiteral("orvane_processor")};
inline const DailyTask ImporterDailyTask{QStringLiteral("Orvane Importer"), QTime(0, 30),
                                         QStringLiteral("orvane_importer")};

// The task that runs the loader in programFolder daily, as the owner of the
// installation (the folder above programFolder), with the registry folder
// this program uses (ORVANE_REGISTRY, when set), so it reads the same settings.
Tasks::Task dailyTask(const DailyTask& task, const QString& programFolder);

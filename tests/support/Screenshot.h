#pragma once

#include <QDir>
#include <QPixmap>
#include <QWidget>

// Saves a picture of a window as <name>.png in the folder named by the
// environment variable ORVANE_SCREENSHOTS, when it is set, so a person can
// look at how the window is laid out. Does nothing otherwise.
inline void saveScreenshot(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOTS");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

#pragma once

#include <QString>

class QWidget;

namespace Reports {

// Lets the user pick a folder; its full path, or "" when cancelled.
QString BrowseForFolder(QWidget* owner, const QString& prompt);

} // namespace Reports

/*
 * Shows the folder dialog with no starting folder, listing folders only.
 */
#include "reports/common/BrowseForFolder.h"

#include <QFileDialog>

namespace Reports {

QString BrowseForFolder(QWidget* owner, const QString& prompt)
{
    return QFileDialog::getExistingDirectory(owner, prompt, QString(), QFileDialog::ShowDirsOnly);
}

} // namespace Reports

/*
 * Asks the user for an existing folder; the dialog returns an empty string when cancelled.
 */
#include "reports/shell/BrowseForFolder.h"

#include <QFileDialog>

QString BrowseForFolder(QWidget* owner, const QString& prompt)
{
    return QFileDialog::getExistingDirectory(owner, prompt, QString(), QFileDialog::ShowDirsOnly);
}

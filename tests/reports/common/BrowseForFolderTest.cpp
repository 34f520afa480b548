/*
 * Checks that BrowseForFolder returns the folder picked in its dialog, and an empty string when
 * the dialog is cancelled. Before each blocking call, the test arms a timer that answers the
 * dialog.
 */
#include "reports/common/BrowseForFolder.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Reports;

namespace {

// Answers the folder dialog once it is up: chooses folder, or cancels when empty.
void answerDialog(const QString& folder)
{
    // Polls every 50 ms and rearms itself until the modal dialog is active. The timer has to be
    // armed before BrowseForFolder blocks, because the call only returns once the dialog closes.
    QTimer::singleShot(50, [folder] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            answerDialog(folder);
            return;
        }
        // Both calls pass this title, so the dialog must show the caller's text.
        EXPECT_EQ(dialog->windowTitle(), "Choose the output folder");
        if (folder.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(folder);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

TEST(BrowseForFolder, ChosenFolderOrEmptyWhenCancelled)
{
    QTemporaryDir dir;
    answerDialog(dir.path());
    EXPECT_EQ(BrowseForFolder(nullptr, "Choose the output folder"), dir.path());
    answerDialog({});
    EXPECT_EQ(BrowseForFolder(nullptr, "Choose the output folder"), "");
}

} // namespace

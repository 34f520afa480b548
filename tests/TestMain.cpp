#include "platform/MessageBox.h"
#include "platform/gui/WindowedServices.h"

#include <QApplication>
#include <gtest/gtest.h>

// Tests run inside a QApplication so that Qt objects, timers and windows work
// (windows draw offscreen in the test environment).
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    installWindowedServices();
    // A box shown by the code under test must never wait for a person.
    MessageBox::setMode(MessageBox::Mode::Scripted);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

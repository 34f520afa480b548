/*
 * Exercises the monitor's registry helpers. SetRegValue shows an Ok box titled "orvane_monitor"
 * for each failed step and never makes a missing key. SetRegValueEx stores only strings and
 * DWORDs. The Run value is mirrored as an autostart desktop entry. DeleteRegValue removes one
 * value and stays silent when the value or its key is missing. Each test gets a temporary registry
 * from TempRegistry, and the message-box record is cleared before and after, so boxes() sees only
 * that test's boxes.
 */
#include "monitor/RegistryProcedures.h"

#include "monitor/AutostartEntry.h"
#include "platform/MessageBox.h"
#include "support/TempRegistry.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Monitor;

namespace {

using Registry::Hive;

const QString MonitorKey = "Software\\Tessivar Software\\Orvane\\Monitor";

class RegistryProcedures : public ::testing::Test {
protected:
    void SetUp() override { MessageBox::clearScript(); }
    void TearDown() override { MessageBox::clearScript(); }

    // Returns the texts of the boxes shown since the script was cleared, in order, and checks that
    // each has the program's title and a single Ok button.
    static QStringList boxes()
    {
        QStringList texts;
        for (const MessageBox::Shown& box : MessageBox::shown()) {
            EXPECT_EQ(box.title, "orvane_monitor");
            EXPECT_EQ(box.buttons, MessageBox::Buttons::Ok);
            texts.append(box.text);
        }
        return texts;
    }

    TempRegistry m_reg;
};

TEST_F(RegistryProcedures, MissingKeyShowsBothBoxesAndWritesNothing)
{
    SetRegValue(Hive::LocalMachine, MonitorKey, "Version", "1.16.0", Registry::String);
    // The failed open gives the first box and the value write that follows gives the second, in
    // this order.
    EXPECT_EQ(boxes(), (QStringList{"RegOpenKey error - 2", "SetValue error - 6"}));
    // The failed call must not have created the key.
    EXPECT_EQ(Registry::openKey(Hive::LocalMachine, MonitorKey), Registry::Error::FileNotFound);
}

TEST_F(RegistryProcedures, ExistingKeyIsWrittenSilently)
{
    ASSERT_EQ(Registry::createKey(Hive::LocalMachine, MonitorKey), 0);
    SetRegValue(Hive::LocalMachine, MonitorKey, "Version", "1.16.0", Registry::String);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(m_reg.productValue("Version", "Monitor"), "1.16.0");
}

TEST_F(RegistryProcedures, WritesTextAndNumbersOnly)
{
    ASSERT_EQ(Registry::createKey(Hive::LocalMachine, MonitorKey), 0);
    OpenRegKey key;
    // openRegKey returns 0 on success and fills the handle that the SetRegValueEx calls below
    // write through.
    ASSERT_EQ(openRegKey(Hive::LocalMachine, MonitorKey, &key), 0);

    EXPECT_EQ(SetRegValueEx(key, "Text", Registry::String, "abc"), 0);
    Registry::Key read;
    ASSERT_EQ(Registry::openKey(Hive::LocalMachine, MonitorKey, &read), 0);
    ASSERT_NE(read.value("Text"), nullptr);
    // A string is stored with its terminating NUL, so "abc" takes four bytes.
    EXPECT_EQ(read.value("Text")->bytes(), QByteArray("abc", 4)); // the letters and a NUL

    EXPECT_EQ(SetRegValueEx(key, "Number", Registry::Dword, 258), 0);
    EXPECT_EQ(SetRegValueEx(key, "Binary", Registry::Binary, QByteArray("x")), 0);
    ASSERT_EQ(Registry::openKey(Hive::LocalMachine, MonitorKey, &read), 0);
    ASSERT_NE(read.value("Number"), nullptr);
    EXPECT_EQ(read.value("Number")->type, Registry::Dword);
    // 258 is stored as four bytes, lowest first.
    EXPECT_EQ(read.value("Number")->data, QByteArray("\x02\x01\x00\x00", 4));
    // A Binary write stores nothing, although the call still returns 0.
    EXPECT_EQ(read.value("Binary"), nullptr);

    // A default-built key has no handle, so the write is refused with InvalidHandle.
    EXPECT_EQ(SetRegValueEx(OpenRegKey{}, "Text", Registry::String, "x"), InvalidHandle);
}

TEST_F(RegistryProcedures, RunValueIsTheAutostartEntry)
{
    const QString entry = AutostartEntry::fileFor(RunValueName);
    SetRegValue(Hive::CurrentUser, RunKey, RunValueName, "/opt/orvane/Monitor/orvane_monitor", Registry::String);
    EXPECT_TRUE(boxes().isEmpty());
    ASSERT_TRUE(QFile::exists(entry));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The monitor started at logon reads the registry folder this one reads.
    const QByteArray exec = "\nExec=env ORVANE_REGISTRY=" + QFile::encodeName(m_reg.folder())
        + " /opt/orvane/Monitor/orvane_monitor\n";
    EXPECT_TRUE(file.readAll().contains(exec)) << exec.toStdString();
    file.close();

    DeleteRegValue(Hive::CurrentUser, RunKey, RunValueName);
    EXPECT_FALSE(QFile::exists(entry));
    // Deleting a Run value that is no longer there, or a value under a missing key, shows no box.
    DeleteRegValue(Hive::CurrentUser, RunKey, RunValueName);   // missing: silent
    DeleteRegValue(Hive::LocalMachine, MonitorKey, "Version"); // missing key: silent
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(RegistryProcedures, DeleteRemovesOneValue)
{
    ASSERT_EQ(Registry::createKey(Hive::LocalMachine, MonitorKey), 0);
    m_reg.setProductValue("Version", "1.16.0", "Monitor");
    m_reg.setProductValue("Other", "kept", "Monitor");
    // Only the named value goes; its sibling in the same key is kept.
    DeleteRegValue(Hive::LocalMachine, MonitorKey, "Version");
    EXPECT_EQ(m_reg.productValue("Version", "Monitor"), "");
    EXPECT_EQ(m_reg.productValue("Other", "Monitor"), "kept");
}

} // namespace

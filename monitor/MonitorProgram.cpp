#include "monitor/MonitorProgram.h"

#include "monitor/Form1.h"
#include "monitor/RegistryProcedures.h"
#include "monitor/frmTaskSample.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/gui/Forms.h"
#include "shared/Database.h"
#include "shared/Settings.h"
#include "shared/Version.h"

#include <QCoreApplication>

namespace Monitor {

QString programPath()
{
    return QCoreApplication::applicationFilePath();
}

bool startMonitor()
{
    // Settings that cannot be read (a folder, a FIFO, no access) are said at
    // once, before anything is written, as the collector and the loaders do.
    if (const std::optional<QString> problem = Registry::readProblem(Registry::Hive::LocalMachine)) {
        MessageBox::show(*problem, MonitorTitle, MessageBox::Icon::Exclamation);
        return false;
    }
    SetRegValue(Registry::Hive::CurrentUser, RunKey, RunValueName, programPath(), Registry::String);
    SetRegValue(Registry::Hive::LocalMachine, Settings::keyPath(Setting::MonitorVersion),
                Settings::name(Setting::MonitorVersion), QString::fromLatin1(OrvaneVersion), Registry::String);
    // SQLUser, SQLPass (an empty one is the setting DefaultSQLPass), DBType,
    // and DBIP, which the views connect to.
    loadDatabaseSettings();
    frmTaskSample* tray = Forms::Load<frmTaskSample>();
    if (!Settings::isOn(Setting::MonitorBar))
        Forms::Show<Form1>();
    tray->addIcon();
    return true;
}

} // namespace Monitor

/*
 * Edits the settings for the report cover and backing pages. load() fills eight check boxes from
 * the Checks table, and fills the title option and text from CTitle and CTitleText. saveAndExit()
 * writes all ten values in a fixed order and collects the names of any that fail. Only when every
 * write succeeds does it close the window and log an access row. Option1 disables the title text
 * box and Option2 enables it, matching the enabling that load() derives from CTitle.
 */
#include "reports/reports/Form3.h"

#include "ui_Form3.h"

#include "platform/MessageBox.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/WindowHeader.h"
#include "reports/common/WindowPlacement.h"
#include "shared/AccessLog.h"
#include "shared/Rights.h"
#include "shared/Settings.h"

#include <QtDebug>

namespace Reports {

namespace {

const QString NotSavedText =
    QStringLiteral("The report cover settings were not saved: the registry values %1 could not be written.");

// The check boxes and the setting each stands for, in reading order.
struct CheckValue {
    // Pointer to a Ui::Form3 member, so one table serves both load() and saveAndExit(), applied as
    // (*m_ui).*box.
    QCheckBox* Ui::Form3::*box;
    Setting value;
};
const CheckValue Checks[] = {
    {&Ui::Form3::Check1, Setting::CCover},
    {&Ui::Form3::Check2, Setting::BBacking},
    {&Ui::Form3::Check3, Setting::CArt},
    {&Ui::Form3::Check4, Setting::CLogo},
    {&Ui::Form3::Check5, Setting::CDate},
    {&Ui::Form3::Check6, Setting::CTime},
    {&Ui::Form3::Check7, Setting::BGen},
    {&Ui::Form3::Check8, Setting::BNote},
};

QString boxValue(const QCheckBox* box)
{
    // "1" for a ticked box and "0" for an unticked one, the strings written to the settings.
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

Form3::Form3(Session& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_ui(std::make_unique<Ui::Form3>())
{
    m_ui->setupUi(this);
    WindowHeader::setUp(this, *m_ui);
    WindowPlacement::manage(this);

    // clicked fires only on user action, so load() sets Text1's enabling itself.
    connect(m_ui->Option1, &QRadioButton::clicked, this, [this] {
        if (m_ui->Option1->isChecked())
            m_ui->Text1->setEnabled(false);
    });
    connect(m_ui->Option2, &QRadioButton::clicked, this, [this] {
        if (m_ui->Option2->isChecked())
            m_ui->Text1->setEnabled(true);
    });
    connect(m_ui->Command4, &QPushButton::clicked, this, &Form3::saveAndExit);
    load();

    // Back to the options window when the user may open it, else the main menu.
    Forms::setQueryUnload(this, [this] {
        // The window that follows is chosen at close time from the session's rights.
        if (m_session.AccessRights.HasRight(Right::Options))
            ShowOptionsForm();
        else
            ShowMainMenu();
        return true;
    });
}

Form3::~Form3() = default;

void Form3::load()
{
    for (const CheckValue& check : Checks)
        ((*m_ui).*check.box)->setChecked(Settings::isOn(check.value));
    // CTitle on means a custom title: Option2 is selected and the text box is enabled.
    const bool custom = Settings::isOn(Setting::CTitle);
    m_ui->Option2->setChecked(custom);
    m_ui->Option1->setChecked(!custom);
    m_ui->Text1->setEnabled(custom);
    m_ui->Text1->setText(Settings::text(Setting::CTitleText));
}

void Form3::saveAndExit()
{
    // The values in the order they are written.
    QList<std::pair<Setting, QString>> values;
    const auto addCheck = [this, &values](const CheckValue& check) {
        values.append({check.value, boxValue((*m_ui).*check.box)});
    };
    // Write order: cover and backing boxes first, then the title choice and text, then the other
    // six boxes.
    addCheck(Checks[0]);
    addCheck(Checks[1]);
    // CTitle is "0" when Option1 is selected and "1" otherwise.
    values.append({Setting::CTitle, m_ui->Option1->isChecked() ? QStringLiteral("0") : QStringLiteral("1")});
    const QString title = m_ui->Text1->text();
    // An empty title is written as a single space.
    values.append({Setting::CTitleText, title.isEmpty() ? QStringLiteral(" ") : title});
    for (int i = 2; i < 8; ++i)
        addCheck(Checks[i]);

    QStringList notSaved;
    for (const auto& [setting, value] : values) {
        // A nonzero result counts as a failure. Every value is still attempted, so all failed
        // names are reported together.
        if (Settings::write(setting, value) != 0)
            notSaved << Settings::name(setting);
    }
    // The window stays open so that the user can try again; no audit row.
    if (!notSaved.isEmpty()) {
        MessageBox::show(NotSavedText.arg(notSaved.join(QStringLiteral(", "))), ReportsTitle,
                         MessageBox::Icon::Exclamation);
        return;
    }

    // The user is copied before Forms::Unload, so the log row does not read the window's members
    // after it is unloaded.
    const QString user = m_session.LoggedInUser;
    Forms::Unload(this);
    QString error;
    if (!writeAccessLogRow(user, AccessLogEvent::SavedReportCovers, &error))
        qWarning().noquote() << error;
}

} // namespace Reports

/*
 * Runs the start-up sequence: a frameless black window whose Timer1 ticks once a second, each tick
 * doing one step and showing that step's marker. The constructor loads the database settings
 * before starting the timer. tick advances m_startupStep and ends in one of three ways: it opens
 * the settings-required window when no server address is read, unloads when folders are missing,
 * or opens the login window after the last step.
 */
#include "reports/shell/Form5.h"

#include "ui_Form5.h"

#include "platform/gui/Forms.h"
#include "platform/MessageBox.h"
#include "reports/common/Artwork.h"
#include "reports/common/Navigation.h"
#include "reports/common/Session.h"
#include "reports/common/WindowPlacement.h"
#include "reports/shell/Form11.h"
#include "reports/shell/Form6.h"
#include "reports/common/ProgramValues.h"
#include "reports/shell/StartupSteps.h"

#include <QLabel>
#include <QTimer>

namespace Reports {

Form5::Form5(Session& session, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::Form5>()), m_session(session)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    Artwork::setBackground(this, Qt::black);
    WindowPlacement::manage(this);

    m_ui->Image1->setPixmap(Artwork::productBanner(400, 110, Qt::black, Qt::white));
    Artwork::setTextColour(m_ui->Label2, QColor(170, 170, 170));
    Artwork::setTextColour(m_ui->Label3, Qt::white);
    m_stepImages = {m_ui->Image2, m_ui->Image3, m_ui->Image4, m_ui->Image5, m_ui->Image7};
    for (QLabel* image : m_stepImages)
        image->setPixmap(Artwork::stepMarker(QColor(2, 176, 230), 14));

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, &Form5::tick);

    // Load: the version and the database settings.
    StartupSteps::loadSettings();
    m_ui->Label2->setText(QStringLiteral("Version: ") + ReportsVersion);
    m_timer1->start();
}

Form5::~Form5() = default;

void Form5::setStepInterval(int ms)
{
    m_timer1->setInterval(ms);
}

void Form5::step(int number, const QString& text)
{
    m_ui->Label3->setText(text);
    // Steps are numbered from 1, so number 1 shows m_stepImages[0]; number must lie in 1..5, the
    // five markers in the list.
    m_stepImages.at(number - 1)->show();
}

void Form5::tick()
{
    // Post-increment: the first tick sees 0 and only advances, so step 1 runs on the second tick.
    // Once step 5 has run, the counter passes 5 and any further tick falls to default.
    const int current = m_startupStep++;
    switch (current) {
    case 1:
        step(1, StartupSteps::LoadingPreferences);
        StartupSteps::loadPreferences(m_session);
        break;
    case 2:
        step(2, StartupSteps::ReadingReports);
        break;
    case 3:
        step(3, StartupSteps::TestingConnection);
        if (!StartupSteps::readServerAddress()) {
            m_timer1->stop();
            showWindow<Form11>(m_session);
            Forms::Unload(this);
        }
        break;
    case 4: {
        step(4, StartupSteps::CheckingFolders);
        const QStringList missing = StartupSteps::missingFolders(m_session.ReportsLocation);
        // Each missing folder is recorded and reported with its own message box before the window
        // is unloaded.
        for (const QString& folder : missing) {
            StartupSteps::writeMissingFolder(folder);
            MessageBox::show(StartupSteps::ReinstallMessage, ReportsTitle, MessageBox::Icon::Critical);
        }
        if (!missing.isEmpty()) {
            m_timer1->stop();
            Forms::Unload(this);
        }
        break;
    }
    case 5: {
        step(5, StartupSteps::LoadingUi);
        // The timer stops first, so no further tick reaches a window that is being unloaded.
        m_timer1->stop();
        Form6* login = loadWindow<Form6>(m_session);
        Forms::Unload(this);
        login->show();
        break;
    }
    default:
        break;
    }
}

} // namespace Reports

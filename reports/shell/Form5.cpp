#include "reports/shell/Form5.h"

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
#include "shared/WindowHelpers.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

Form5::Form5(Session& session, QWidget* parent) : QWidget(parent), m_session(session)
{
    InitCommonControlsVB();
    setWindowTitle(QStringLiteral("Orvane Reports Tool"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    Artwork::setBackground(this, Qt::black);
    setFixedSize(480, 260);
    WindowPlacement::manage(this);

    auto* image1 = Artwork::pictureLabel(this, QStringLiteral("Image1"),
                                         Artwork::productBanner(400, 110, Qt::black, Qt::white));
    image1->move(40, 40);
    auto* label2 = new QLabel(this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(40, 160, 400, 18);
    Artwork::setTextColour(label2, QColor(170, 170, 170));
    m_label3 = new QLabel(this);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label3->setGeometry(40, 186, 400, 20);
    Artwork::setTextColour(m_label3, Qt::white);

    const int imageNumbers[] = {2, 3, 4, 5, 7};
    for (int i = 0; i < 5; ++i) {
        QLabel* image = Artwork::pictureLabel(this, QStringLiteral("Image%1").arg(imageNumbers[i]),
                                              Artwork::stepMarker(QColor(2, 176, 230), 14));
        image->move(40 + i * 22, 218);
        image->hide();
        m_stepImages.append(image);
    }

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, &Form5::tick);

    // Load: the version and the database settings.
    StartupSteps::loadSettings();
    label2->setText(QStringLiteral("Version: ") + ReportsVersion);
    m_timer1->start();
}

void Form5::setStepInterval(int ms)
{
    m_timer1->setInterval(ms);
}

void Form5::step(int number, const QString& text)
{
    m_label3->setText(text);
    m_stepImages.at(number - 1)->show();
}

void Form5::tick()
{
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
        for (qsizetype i = 0; i < missing.size(); ++i)
            MessageBox::show(StartupSteps::ReinstallMessage, ReportsTitle, MessageBox::Icon::Critical);
        if (!missing.isEmpty()) {
            m_timer1->stop();
            Forms::Unload(this);
        }
        break;
    }
    case 5: {
        step(5, StartupSteps::LoadingUi);
        m_timer1->stop();
        Form6* login = loadWindow<Form6>(m_session);
        QCoreApplication::processEvents();
        Forms::Unload(this);
        login->show();
        break;
    }
    default:
        break;
    }
}

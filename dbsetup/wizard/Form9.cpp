#include "dbsetup/wizard/Form9.h"

#include "dbsetup/BackgroundRun.h"
#include "dbsetup/wizard/Form10.h"
#include "dbsetup/wizard/WizardArtwork.h"
#include "dbsetup/wizard/WizardState.h"
#include "platform/MessageBox.h"
#include "platform/gui/Forms.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

QLabel* lampPicture(QWidget* parent, const QString& name, bool lit, int x)
{
    auto* lamp = new QLabel(parent);
    lamp->setObjectName(name);
    lamp->setPixmap(WizardArtwork::lamp(lit));
    lamp->setGeometry(x, 200, 24, 24);
    return lamp;
}

} // namespace

Form9::Form9(QWidget* parent) : WizardPage(Head::Banner, parent)
{
    m_next->hide();
    m_exit->hide();
    auto* exitSetup = new QPushButton(QStringLiteral("Exit Setup"), this);
    exitSetup->setObjectName(QStringLiteral("Command3"));
    exitSetup->setGeometry(388, 330, 100, 26);
    exitSetup->hide();

    QLabel* wait = addText("Label1", QStringLiteral("Please Wait..."), 24, 90, 450);
    QFont big = wait->font();
    big.setPointSizeF(13.5);
    big.setBold(true);
    wait->setFont(big);
    wait->setGeometry(24, 90, 450, wait->heightForWidth(450));
    addText("Label2", QStringLiteral("Database tables are being created and populated..."), 24, 130, 450);

    for (int i = 0; i < 5; ++i) {
        const int x = 159 + i * 36;
        lampPicture(this, QStringLiteral("UnlitLamp%1").arg(i + 1), false, x);
        QLabel* lit = lampPicture(this, QStringLiteral("LitLamp%1").arg(i + 1), true, x);
        lit->hide();
        m_litLamps.append(lit);
    }

    m_lampTimer = new QTimer(this);
    m_lampTimer->setObjectName(QStringLiteral("Timer1"));
    m_lampTimer->setInterval(TickMs);
    connect(m_lampTimer, &QTimer::timeout, this, &Form9::lampTick);
    m_lampTimer->start();

    m_installationTimer = new QTimer(this);
    m_installationTimer->setObjectName(QStringLiteral("Timer2"));
    m_installationTimer->setInterval(TickMs);
    connect(m_installationTimer, &QTimer::timeout, this, &Form9::startInstallation);
    m_installationTimer->start();
}

int Form9::litLamp() const
{
    for (int i = 0; i < m_litLamps.size(); ++i) {
        if (!m_litLamps.at(i)->isHidden())
            return i + 1;
    }
    return 0;
}

void Form9::lampTick()
{
    for (int i = 0; i < m_litLamps.size(); ++i)
        m_litLamps.at(i)->setVisible(i + 1 == m_lampCounter);
    m_lampCounter = m_lampCounter % 5 + 1;
}

void Form9::startInstallation()
{
    m_installationTimer->stop();
    const SetupChoices choices = wizardChoices();
    const QString root = installationRoot();
    CreationOptions options;
    options.dataFile = QDir(root).filePath(QStringLiteral("Data.dat"));
    runInBackground<InstallationResult>(
        this, [choices, root, options] { return RunInstallation(choices, root, options); },
        [this](const InstallationResult& result) { installationDone(result); });
}

void Form9::installationDone(const InstallationResult& result)
{
    m_lampTimer->stop();
    if (!result.ok()) {
        MessageBox::show(result.error, Caption, MessageBox::Icon::Critical);
        endWithFailure();
        return;
    }
    if (!result.notDone.isEmpty())
        MessageBox::show(result.notDone, Caption, MessageBox::Icon::Information);
    Forms::Show<Form10>();
    leave();
}

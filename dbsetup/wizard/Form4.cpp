#include "dbsetup/wizard/Form4.h"

#include "dbsetup/wizard/Form5.h"
#include "dbsetup/wizard/WizardArtwork.h"
#include "dbsetup/wizard/WizardState.h"
#include "platform/gui/Forms.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

Form4::Form4(QWidget* parent) : WizardPage(Head::Banner, parent)
{
    addText("Label1", QStringLiteral("Please select the database server you wish to use:"), 24, 72, 450);
    const WizardArtwork::Server servers[] = {WizardArtwork::Server::MySql, WizardArtwork::Server::SqlServer,
                                             WizardArtwork::Server::PostgreSql};
    for (int i = 0; i < 3; ++i) {
        const int y = 106 + i * 58;
        auto* option = new QRadioButton(this);
        option->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        option->setGeometry(60, y + 12, 20, 20);
        connect(option, &QRadioButton::clicked, this, [this, option] { choose(option); });
        m_options.append(option);
        auto* logo = new QLabel(this);
        logo->setObjectName(QStringLiteral("Image%1").arg(i + 3));
        logo->setPixmap(WizardArtwork::serverLogo(servers[i]));
        logo->setGeometry(90, y, 320, 44);
        logo->setCursor(Qt::PointingHandCursor);
        logo->installEventFilter(this);
        m_logos.append(logo);
    }
    addText("Label2", QStringLiteral("When you have made your selection, click Next."), 24, 290, 450);
    m_next->setEnabled(false);
    connect(m_next, &QPushButton::clicked, this, &Form4::next);
}

bool Form4::eventFilter(QObject* watched, QEvent* event)
{
    const qsizetype index = m_logos.indexOf(qobject_cast<QWidget*>(watched));
    if (index >= 0 && event->type() == QEvent::MouseButtonRelease) {
        m_options.at(index)->setChecked(true);
        choose(m_options.at(index));
        return true;
    }
    return WizardPage::eventFilter(watched, event);
}

void Form4::choose(QRadioButton* option)
{
    if (option->isChecked())
        m_next->setEnabled(true);
}

void Form4::next()
{
    SetupChoices& choices = wizardChoices();
    if (m_options.at(0)->isChecked())
        choices.DBType = SqlDialect::Server::MySql;
    else if (m_options.at(1)->isChecked())
        choices.DBType = SqlDialect::Server::SqlServer;
    else
        choices.DBType = SqlDialect::Server::PostgreSql;
    Forms::Show<Form5>();
    leave();
}

/*
 * Behaviour of the server page. Each logo is drawn by WizardArtwork and watched by this page's
 * event filter, so releasing the mouse on a logo checks the option at the same index. Clicks on
 * options and on logos both go through choose, which enables Next. Next stores the server in the
 * wizard's choices and shows the connection page.
 */
#include "dbsetup/wizard/Form4.h"

#include "ui_Form4.h"

#include "dbsetup/wizard/Form5.h"
#include "dbsetup/wizard/WizardArtwork.h"
#include "dbsetup/wizard/WizardState.h"
#include "platform/gui/Forms.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace DbSetup {

Form4::Form4(QWidget* parent)
    : WizardPage(parent), m_ui(std::make_unique<Ui::Form4>())
{
    m_ui->setupUi(this);
    setUpBannerPage(m_ui->Image1, m_ui->Image2);
    // m_options and m_logos are filled in the same order, so index i of one matches index i of the
    // other. eventFilter depends on that pairing.
    m_options = {m_ui->Option1, m_ui->Option2, m_ui->Option3};
    const struct {
        QLabel* logo;
        WizardArtwork::Server server;
    } logos[] = {{m_ui->Image3, WizardArtwork::Server::MySql},
                 {m_ui->Image4, WizardArtwork::Server::SqlServer},
                 {m_ui->Image5, WizardArtwork::Server::PostgreSql}};
    for (const auto& l : logos) {
        l.logo->setPixmap(WizardArtwork::serverLogo(l.server));
        l.logo->installEventFilter(this);
        m_logos.append(l.logo);
    }
    for (QRadioButton* option : m_options)
        connect(option, &QRadioButton::clicked, this, [this, option] { choose(option); });
    connect(m_ui->Command1, &QPushButton::clicked, this, &Form4::next);
}

Form4::~Form4() = default;

bool Form4::eventFilter(QObject* watched, QEvent* event)
{
    // Any watched object that is not a logo gives index -1 and goes on to the base filter.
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
        m_ui->Command1->setEnabled(true);
}

void Form4::next()
{
    SetupChoices& choices = wizardChoices();
    // Any state other than the first or second option being checked stores PostgreSql.
    if (m_options.at(0)->isChecked())
        choices.DBType = SqlDialect::Server::MySql;
    else if (m_options.at(1)->isChecked())
        choices.DBType = SqlDialect::Server::SqlServer;
    else
        choices.DBType = SqlDialect::Server::PostgreSql;
    Forms::Show<Form5>();
    leave();
}

} // namespace DbSetup

/*
 * Offers either an upgrade of the found installation's database or a new installation. Clicking
 * either option enables the button. next then hands over to the server type page, or runs the
 * upgrade as a background job. When the job finishes, upgradeDone moves on to the finish page or
 * ends the wizard with the error.
 */
#include "dbsetup/wizard/Form11.h"

#include "ui_Form11.h"

#include "dbsetup/DatabaseUpgrade.h"
#include "dbsetup/wizard/Form10.h"
#include "dbsetup/wizard/Form4.h"
#include "dbsetup/wizard/WizardState.h"
#include "platform/MessageBox.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Job.h"

#include <QDir>
#include <QPushButton>

namespace DbSetup {

Form11::Form11(QWidget* parent)
    : WizardPage(parent), m_ui(std::make_unique<Ui::Form11>())
{
    m_ui->setupUi(this);
    setUpBannerPage(m_ui->Image1, m_ui->Image2);
    // Picking either option enables Command1, so next always sees one of them chosen.
    for (QRadioButton* option : {m_ui->Option1, m_ui->Option2})
        connect(option, &QRadioButton::clicked, m_ui->Command1, [this] { m_ui->Command1->setEnabled(true); });
    connect(m_ui->Command1, &QPushButton::clicked, this, &Form11::next);
}

Form11::~Form11() = default;

void Form11::setFoundVersion(const QString& version)
{
    m_ui->Label3->setText(version);
}

void Form11::next()
{
    if (!m_ui->Option1->isChecked()) {
        // The server type is asked again, so the new installation has one.
        Forms::Show<Form4>();
        leave();
        return;
    }
    // Frame1 is raised over the page and passed to the job while the upgrade runs; the button is
    // disabled so the upgrade cannot start twice.
    m_ui->Frame1->show();
    m_ui->Frame1->raise();
    m_ui->Command1->setEnabled(false);
    // The data file path is worked out on the window thread and captured by value, so the job
    // never reads the page.
    const QString dataFile = QDir(installationRoot()).filePath(QStringLiteral("Data.dat"));
    Job* job = Job::start(
        this,
        [dataFile](JobContext&) {
            QString error;
            return UpgradeDatabase(dataFile, &error) ? JobResult::done() : JobResult::failed(error);
        },
        {m_ui->Frame1});
    // The finished signal brings the result back to the page, where upgradeDone chooses the next
    // step.
    connect(job, &Job::finished, this, [this](const JobResult& result) { upgradeDone(result.ok, result.error); });
}

void Form11::upgradeDone(bool ok, const QString& error)
{
    if (!ok) {
        // A failed upgrade shows its error in a critical box and ends the wizard as failed.
        MessageBox::show(error, Caption, MessageBox::Icon::Critical);
        endWithFailure();
        return;
    }
    Forms::Show<Form10>();
    leave();
}

} // namespace DbSetup

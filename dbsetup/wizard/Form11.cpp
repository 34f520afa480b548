#include "dbsetup/wizard/Form11.h"

#include "dbsetup/BackgroundRun.h"
#include "dbsetup/DatabaseUpgrade.h"
#include "dbsetup/wizard/Form10.h"
#include "dbsetup/wizard/Form4.h"
#include "dbsetup/wizard/WizardControls.h"
#include "dbsetup/wizard/WizardState.h"
#include "platform/MessageBox.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <utility>

namespace {

QLabel* centred(QWidget* parent, const char* name, const QString& text, int y, int pointSize, bool bold)
{
    auto* label = addControl<QLabel>(parent, name, text);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setGeometry(0, y, parent->width(), QFontMetrics(font).height() + 8);
    return label;
}

} // namespace

Form11::Form11(QWidget* parent) : WizardPage(Head::Banner, parent)
{
    addText("Label1", QStringLiteral("A previous Orvane database installation has been found."), 24, 76, 450);
    addText("Label2", QStringLiteral("The following previous version has been found:"), 24, 112, 300);
    m_version = addText("Label3", QStringLiteral("1.0"), 330, 112, 100, 0, true);
    m_version->setStyleSheet(QStringLiteral("color: blue;"));
    m_upgrade = WizardControls::option(this, "Option1", QStringLiteral("Upgrade database to newest version"), 60,
                                       160, 400);
    m_rebuild = WizardControls::option(this, "Option2", QStringLiteral("Remove old database and create a new one"),
                                       60, 192, 400);
    m_upgrade->setChecked(true);
    addText("Label4", QStringLiteral("When you have made your selection, click Next."), 24, 292, 450);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Frame1"));
    panel->setGeometry(0, 60, width(), 258);
    panel->setAutoFillBackground(true);
    centred(panel, "Label5", QStringLiteral("Please Wait..."), 70, 24, true);
    centred(panel, "Label6", QStringLiteral("Upgrading database"), 130, 0, false);
    panel->hide();
    m_panel = panel;

    m_next->setEnabled(false);
    for (QRadioButton* option : {m_upgrade, m_rebuild})
        connect(option, &QRadioButton::clicked, m_next, [this] { m_next->setEnabled(true); });
    connect(m_next, &QPushButton::clicked, this, &Form11::next);
}

void Form11::setFoundVersion(const QString& version)
{
    m_version->setText(version);
}

void Form11::next()
{
    if (!m_upgrade->isChecked()) {
        // The server type is asked again, so the new installation has one.
        Forms::Show<Form4>();
        leave();
        return;
    }
    m_panel->show();
    m_panel->raise();
    m_next->setEnabled(false);
    const QString dataFile = QDir(installationRoot()).filePath(QStringLiteral("Data.dat"));
    using Outcome = std::pair<bool, QString>;
    runInBackground<Outcome>(
        this,
        [dataFile] {
            QString error;
            const bool ok = UpgradeDatabase(dataFile, &error);
            return Outcome{ok, error};
        },
        [this](const Outcome& outcome) { upgradeDone(outcome.first, outcome.second); });
}

void Form11::upgradeDone(bool ok, const QString& error)
{
    if (!ok) {
        MessageBox::show(error, Caption, MessageBox::Icon::Critical);
        endWithFailure();
        return;
    }
    Forms::Show<Form10>();
    leave();
}

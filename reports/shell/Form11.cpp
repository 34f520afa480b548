#include "reports/shell/Form11.h"

#include "platform/gui/Forms.h"
#include "platform/MessageBox.h"
#include "reports/common/Artwork.h"
#include "reports/shell/Form6.h"
#include "reports/common/Navigation.h"
#include "reports/common/WindowPlacement.h"
#include "reports/common/ProgramValues.h"
#include "reports/shell/StartupSteps.h"
#include "shared/Database.h"
#include "shared/WindowHelpers.h"
#include "shared/modReg.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Form11::Form11(Session& session, QWidget* parent) : QWidget(parent), m_session(session)
{
    InitCommonControlsVB();
    setWindowTitle(QStringLiteral("Orvane Reports Tool - Settings Required"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    Artwork::setBackground(this, Qt::white);

    auto* image1 = Artwork::pictureLabel(this, QStringLiteral("Image1"),
                                         Artwork::productBanner(260, 52, Qt::white, QColor(0, 0, 128)));
    auto* line1 = new QFrame(this);
    line1->setObjectName(QStringLiteral("Line1"));
    line1->setFixedHeight(2);
    Artwork::setBackground(line1, QColor(0, 0, 128));

    auto* label2 = new QLabel(QStringLiteral("Orvane Database IP Address:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setToolTip(QStringLiteral("Enter an IP address"));
    m_text1->setMaxLength(15);
    auto* command2 = new QPushButton(QStringLiteral("TEST"), this);
    command2->setObjectName(QStringLiteral("Command2"));
    command2->setToolTip(QStringLiteral("Click here to test this IP"));
    m_label3 = new QLabel(this);
    m_label3->setObjectName(QStringLiteral("Label3"));
    QFont bold = m_label3->font();
    bold.setBold(true);
    m_label3->setFont(bold);
    m_label3->hide();

    m_command4 = new QPushButton(QStringLiteral("Save Changes"), this);
    m_command4->setObjectName(QStringLiteral("Command4"));
    m_command4->setToolTip(QStringLiteral("Click here to save your changes"));
    m_command4->setEnabled(false);
    auto* command1 = new QPushButton(QStringLiteral("Exit Application"), this);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setToolTip(QStringLiteral("Click here to exit"));
    for (QPushButton* button : {command2, m_command4, command1})
        button->setMinimumHeight(28);

    auto* address = new QGridLayout;
    address->setHorizontalSpacing(10);
    address->addWidget(label2, 0, 0);
    address->addWidget(m_text1, 0, 1);
    address->addWidget(command2, 0, 2);
    address->addWidget(m_label3, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_command4);
    buttons->addWidget(command1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(image1, 0, Qt::AlignLeft);
    layout->addWidget(line1);
    layout->addLayout(address);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setFixedSize(480, 240);
    WindowPlacement::manage(this);

    connect(command2, &QPushButton::clicked, this, &Form11::test);
    connect(m_command4, &QPushButton::clicked, this, &Form11::save);
    connectCloseButton(command1, this);
}

void Form11::test()
{
    const bool passed = IsIP(m_text1->text());
    if (passed)
        QCoreApplication::processEvents();
    m_command4->setEnabled(passed);
    m_label3->setText(passed ? QStringLiteral("PASSED!") : QStringLiteral("FAILED!"));
    Artwork::setTextColour(m_label3, passed ? QColor(0, 255, 0) : QColor(255, 0, 0));
    m_label3->show();
}

void Form11::save()
{
    DBIP = m_text1->text();
    if (writeProductValue(QStringLiteral("DBIP"), DBIP) != 0)
        MessageBox::show(AddressNotSaved, ReportsTitle, MessageBox::Icon::Exclamation);
    for (const QString& folder : {subFolder(programFolder(), QStringLiteral("Reports")),
                                  subFolder(programFolder(), QStringLiteral("Company Docs"))}) {
        if (!DirExists(folder)) {
            MessageBox::show(StartupSteps::ReinstallMessage, ReportsTitle, MessageBox::Icon::Critical);
            hide();
        }
    }
    Form6* login = loadWindow<Form6>(m_session);
    Forms::Unload(this);
    login->show();
}

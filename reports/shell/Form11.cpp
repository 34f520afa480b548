/*
 * Asks for the database server address when none is set. Test checks the typed text with IsIP and
 * shows PASSED! in green or FAILED! in red, enabling Save only on a pass. Save puts the address in
 * DBIP and in the settings, checks the Reports and Company Docs folders under the program folder,
 * then swaps this window for the login window.
 */
#include "reports/shell/Form11.h"

#include "ui_Form11.h"

#include "platform/gui/Forms.h"
#include "platform/MessageBox.h"
#include "reports/common/Artwork.h"
#include "reports/shell/Form6.h"
#include "reports/common/Navigation.h"
#include "reports/common/WindowHeader.h"
#include "reports/common/WindowPlacement.h"
#include "reports/common/ProgramValues.h"
#include "reports/shell/StartupSteps.h"
#include "shared/Database.h"
#include "shared/Settings.h"
#include "shared/WindowHelpers.h"

#include <QLabel>
#include <QPushButton>

namespace Reports {

Form11::Form11(Session& session, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::Form11>()), m_session(session)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Artwork::setBackground(this, Qt::white);
    WindowHeader::paintHeader(m_ui->Image1, m_ui->Image2, m_ui->Line1);
    WindowPlacement::manage(this);

    connect(m_ui->Command2, &QPushButton::clicked, this, &Form11::test);
    connect(m_ui->Command4, &QPushButton::clicked, this, &Form11::save);
    connectCloseButton(m_ui->Command1, this);
}

Form11::~Form11() = default;

void Form11::test()
{
    const bool passed = IsIP(m_ui->Text1->text());
    // Save follows the latest test, so a later failing test disables it again.
    m_ui->Command4->setEnabled(passed);
    m_ui->Label3->setText(passed ? QStringLiteral("PASSED!") : QStringLiteral("FAILED!"));
    Artwork::setTextColour(m_ui->Label3, passed ? QColor(0, 255, 0) : QColor(255, 0, 0));
    m_ui->Label3->show();
}

void Form11::save()
{
    // DBIP is set before the settings write, so the address holds for this run even when the write
    // fails.
    DBIP = m_ui->Text1->text();
    // A non-zero result from Settings::write is taken as failure.
    if (Settings::write(Setting::DBIP, DBIP) != 0)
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

} // namespace Reports

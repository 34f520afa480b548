/*
 * Gives each wizard page its frame: a titled window without close controls, header or side
 * pictures, and a fixed white background centred on its screen. A close is refused until leave
 * sets the page's flag. A file-level exit status, 0 unless endWithFailure sets it to 1, is read
 * when the wizard ends.
 */
#include "dbsetup/wizard/WizardPage.h"

#include "dbsetup/wizard/WizardArtwork.h"
#include "platform/gui/Forms.h"

#include <QGroupBox>
#include <QLabel>
#include <QScreen>

namespace DbSetup {

namespace {

int exitStatus = 0;

} // namespace

WizardPage::WizardPage(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
}

void WizardPage::setUpBannerPage(QLabel* banner, QLabel* emblem)
{
    banner->setPixmap(WizardArtwork::headerBanner());
    emblem->setPixmap(WizardArtwork::headerEmblem());
    setUpFrame();
}

void WizardPage::setUpSidePicturePage(QLabel* picture)
{
    picture->setPixmap(WizardArtwork::sidePicture());
    setUpFrame();
}

void WizardPage::setUpFrame()
{
    // This fixes the size setupUi gave the page, so it must run after setupUi.
    setFixedSize(size());
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // The page cannot be closed but by its own Next.
    Forms::setQueryUnload(this, [this] { return m_leaving; });
}

void WizardPage::showGroup(QGroupBox* shown, QGroupBox* hidden)
{
    hidden->setVisible(false);
    hidden->setEnabled(false);
    shown->setVisible(true);
    shown->setEnabled(true);
}

void WizardPage::leave()
{
    // The flag is set before the unload, so the query-unload check from setUpFrame lets this close
    // through.
    m_leaving = true;
    Forms::Unload(this);
}

void WizardPage::endWithFailure()
{
    exitStatus = 1;
    leave();
}

int wizardExitStatus()
{
    return exitStatus;
}

void resetWizardExitStatus()
{
    exitStatus = 0;
}

} // namespace DbSetup

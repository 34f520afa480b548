#include "dbsetup/wizard/WizardPage.h"

#include "dbsetup/wizard/WizardArtwork.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int PageWidth = 498;
constexpr int PageHeight = 368;
int exitStatus = 0;

QFrame* addRule(QWidget* page, const char* name, int y)
{
    auto* rule = addControl<QFrame>(page, name, {}, {0, y, PageWidth, 2});
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    return rule;
}

QLabel* addPicture(QWidget* page, const char* name, const QPixmap& picture, int x, int y)
{
    auto* label = addControl<QLabel>(page, name, {}, {x, y, picture.width(), picture.height()});
    label->setPixmap(picture);
    return label;
}

} // namespace

WizardPage::WizardPage(Head head, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(Caption);
    setFixedSize(PageWidth, PageHeight);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    if (head == Head::Banner) {
        addPicture(this, "Image1", WizardArtwork::headerBanner(), 0, 0);
        addPicture(this, "Image2", WizardArtwork::headerEmblem(), PageWidth - 56, 4);
        QLabel* heading = addText("Label100", QStringLiteral("Database Setup"), 250, 18, 180, 12, true);
        heading->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        addRule(this, "Line1", 58);
    } else {
        addPicture(this, "Image1", WizardArtwork::sidePicture(), 0, 0);
    }
    addRule(this, "Line2", 318);

    m_next = addControl<QPushButton>(this, "Command1", QStringLiteral("Next >"), {318, 330, 80, 26});
    m_exit = addControl<QPushButton>(this, "Command2", QStringLiteral("Exit"), {408, 330, 80, 26});
    m_exit->setEnabled(false);

    // The page cannot be closed but by its own Next.
    Forms::setQueryUnload(this, [this] { return m_leaving; });
}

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
    m_leaving = true;
    Forms::Unload(this);
}

QLabel* WizardPage::addText(const char* name, const QString& text, int x, int y, int width, int pointSize, bool bold)
{
    auto* label = addControl<QLabel>(this, name, text);
    label->setWordWrap(true);
    QFont font = label->font();
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setGeometry(x, y, width, label->heightForWidth(width));
    return label;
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

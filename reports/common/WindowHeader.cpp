/*
 * Gives a reports window its fixed white frame and caption and paints the parts of its head. The
 * banner and the product picture come from Artwork as pixmaps, and every rule and the title share
 * one navy colour. setUpWindow hands the window to WindowPlacement last, after its flags,
 * background and fixed size are set.
 */
#include "reports/common/WindowHeader.h"

#include "reports/common/Artwork.h"
#include "reports/common/WindowPlacement.h"

#include <QFrame>
#include <QLabel>
#include <QWidget>

namespace Reports {

namespace WindowHeader {

namespace {
const QColor Navy(0, 0, 128);

// The banner is 204 by 54 pixels, drawn white on navy.
constexpr int BannerWidth = 204;

QPixmap banner()
{
    return Artwork::productBanner(BannerWidth, 54, Qt::white, Navy);
}

// A handset tile in the banner's navy.
QPixmap productPicture()
{
    return Artwork::itemPicture(QString(QChar(0x260E)), Navy, 46);
}
} // namespace

void setUpWindow(QWidget* window, const QString& caption, const QSize& client, bool controlBox)
{
    window->setWindowTitle(caption);
    // CustomizeWindowHint turns off the default title-bar buttons, so only the buttons named here
    // appear.
    Qt::WindowFlags flags =
        Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (controlBox)
        flags |= Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    window->setWindowFlags(flags);
    Artwork::setBackground(window, Qt::white);
    window->setFixedSize(client);
    // Placement reads the window's size when it is shown, so the fixed size must already be set.
    WindowPlacement::manage(window);
}

void paintHeader(QLabel* image1, QLabel* image2, QFrame* line1)
{
    image1->setPixmap(banner());
    if (image2)
        image2->setPixmap(productPicture());
    paintRule(line1);
}

void paintTitle(QLabel* label1)
{
    QFont font = label1->font();
    font.setBold(true);
    // The title is 13.5 points and bold, keeping the label's own font family.
    font.setPointSizeF(13.5);
    label1->setFont(font);
    Artwork::setTextColour(label1, Navy);
}

void paintRule(QFrame* line)
{
    Artwork::setBackground(line, Navy);
}

} // namespace WindowHeader

} // namespace Reports

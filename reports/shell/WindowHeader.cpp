/*
 * Builds the fixed header of a report window. setUpWindow makes the window a white, fixed-size
 * top-level window, and the add functions then place a banner picture, a picture tile, navy rules
 * and a bold title on it as children, returning each one to the caller. addRule and addTitle size
 * and place themselves from window->width(), so setUpWindow must run first, or they use the
 * window's width at that moment.
 */
#include "reports/shell/WindowHeader.h"

#include "reports/shell/Artwork.h"

#include <QFrame>
#include <QLabel>
#include <QWidget>

namespace WindowHeader {

namespace {
const QColor Navy(0, 0, 128);
}

void setUpWindow(QWidget* window, const QString& caption, const QSize& client, bool controlBox)
{
    window->setWindowTitle(caption);
    // CustomizeWindowHint with the title hint shows only the buttons listed here, so without
    // controlBox the title bar has no minimize or close button.
    Qt::WindowFlags flags =
        Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (controlBox)
        flags |= Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    window->setWindowFlags(flags);
    Artwork::setBackground(window, Qt::white);
    // The client size is fixed here, and it is the width that addRule and addTitle read later.
    window->setFixedSize(client);
}

QLabel* addBanner(QWidget* window)
{
    QLabel* banner = Artwork::pictureLabel(window, QStringLiteral("Image1"),
                                           Artwork::productBanner(204, 54, Qt::white, Navy));
    banner->move(0, 0);
    return banner;
}

QLabel* addProductPicture(QWidget* window, int x)
{
    // A handset tile in the banner's navy.
    QLabel* picture = Artwork::pictureLabel(window, QStringLiteral("Image2"),
                                            Artwork::itemPicture(QString(QChar(0x260E)), Navy, 46));
    // The tile sits 3 pixels right of x and 2 pixels below the top.
    picture->move(x + 3, 2);
    return picture;
}

QFrame* addRule(QWidget* window, const char* name, int y)
{
    auto* rule = new QFrame(window);
    rule->setObjectName(QLatin1String(name));
    // The rule spans the window's width as it is now; it is not resized if the window changes
    // later.
    rule->setGeometry(0, y, window->width(), 2);
    Artwork::setBackground(rule, Navy);
    return rule;
}

QLabel* addTitle(QWidget* window)
{
    auto* title = new QLabel(QStringLiteral("Reports Tool"), window);
    title->setObjectName(QStringLiteral("Label1"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(13.5);
    title->setFont(font);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With 16 pixels kept free on the right: for a width of 640 the label runs from x 380 to 624.
    title->setGeometry(window->width() - 260, 8, 244, 24);
    Artwork::setTextColour(title, Navy);
    return title;
}

} // namespace WindowHeader

#include "reports/common/WindowHeader.h"

#include "platform/gui/Controls.h"
#include "reports/common/Artwork.h"
#include "reports/common/WindowPlacement.h"

#include <QFrame>
#include <QLabel>
#include <QWidget>

namespace Reports {

namespace WindowHeader {

namespace {
const QColor Navy(0, 0, 128);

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
    Qt::WindowFlags flags =
        Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (controlBox)
        flags |= Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    window->setWindowFlags(flags);
    Artwork::setBackground(window, Qt::white);
    window->setFixedSize(client);
    WindowPlacement::manage(window);
}

QLabel* addBanner(QWidget* window)
{
    QLabel* image1 = Artwork::pictureLabel(window, QStringLiteral("Image1"), banner());
    image1->move(0, 0);
    return image1;
}

QLabel* addProductPicture(QWidget* window, int x)
{
    QLabel* picture = Artwork::pictureLabel(window, QStringLiteral("Image2"), productPicture());
    picture->move(x + 3, 2);
    return picture;
}

QFrame* addRule(QWidget* window, const char* name, int y)
{
    auto* rule = addControl<QFrame>(window, name, {}, {0, y, window->width(), 2});
    paintRule(rule);
    return rule;
}

QLabel* addTitle(QWidget* window)
{
    auto* title = addControl<QLabel>(window, "Label1", QStringLiteral("Reports Tool"));
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Right-aligned; in a narrow window it starts after the banner.
    const int left = qMax(window->width() - 260, BannerWidth + 4);
    title->setGeometry(left, 8, window->width() - 16 - left, 24);
    paintTitle(title);
    return title;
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

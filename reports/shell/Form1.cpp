#include "reports/shell/Form1.h"

#include "reports/common/Artwork.h"
#include "reports/common/WindowHeader.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// Sizes in pixels of the window's design grid.
constexpr int PictureSize = 64;
constexpr int UnderlineWidth = 192;

const QColor Navy(0, 0, 128);

// Each item's picture: its glyph and its place in the two columns of three.
struct ItemTile {
    const char* glyph;
    int column;
    int row;
};

// In the order of the rights positions 1 to 6.
const ItemTile ItemTiles[] = {
    {"\u2630", 0, 0}, {"\u270E", 0, 1}, {"\u25A4", 0, 2}, {"\u21E5", 1, 0}, {"\u21BB", 1, 1}, {"\u2699", 1, 2},
};

// The Export item's tile is drawn in a colour of its own: its hover colour is black.
const QColor ExportTile(96, 110, 140);

} // namespace

Form1::Form1(Session& session, QWidget* parent) : MainMenuWindow(session, MainWindowClosings::Menu, parent)
{
    auto* image1 = Artwork::pictureLabel(this, QStringLiteral("Image1"),
                                         Artwork::productBanner(230, 46, Qt::white, Navy));
    image1->move(14, 5);
    addConnectionLine(image1->geometry().right() + 8, 32);
    WindowHeader::addRule(this);

    auto* image2 = new QLabel(this);
    image2->setObjectName(QStringLiteral("Image2"));
    image2->hide();

    buildItems();
    addFooter(QRect(16, 306, 240, 17), QRect(16, 323, 360, 15));

    // Load: the underline colours and the rights.
    resetHover();
}

void Form1::buildItems()
{
    for (int i = 0; i < int(std::size(ItemTiles)); ++i) {
        const ItemTile& t = ItemTiles[i];
        const int n = i + 3;   // pictures Image3-8, covers Image9-14
        const int x = t.column == 0 ? 16 : 304;
        const int y = 72 + t.row * 72;
        Item& item = addItem(QRect(x + 64, y + 16, UnderlineWidth + 16, 26), QRect(x + 66, y + 43, UnderlineWidth, 3));
        item.caption->setIndent(8);
        const QString glyph = QString::fromUtf8(t.glyph);
        const QColor tileColour = i == ExportItem ? ExportTile : item.hoverColour;
        item.picture = Artwork::pictureLabel(this, QStringLiteral("Image%1").arg(n),
                                             Artwork::itemPicture(glyph, tileColour, PictureSize));
        item.cover = Artwork::pictureLabel(this, QStringLiteral("Image%1").arg(n + 6),
                                           Artwork::itemCover(glyph, tileColour, PictureSize));
        for (QLabel* label : {item.picture, item.cover}) {
            label->move(x, y);
            label->setToolTip(item.caption->toolTip());
            label->setMouseTracking(true);
            label->installEventFilter(this);
            if (item.hovers)
                label->setCursor(Qt::PointingHandCursor);
        }
    }
}

void Form1::resetHover()
{
    resetItems();
    Artwork::setTextColour(m_label9, Qt::black);
    applyRights();
}

void Form1::hoverCaption(int index)
{
    Item& item = m_items[index];
    item.underline->show();
    item.underline->raise();
    Artwork::setTextColour(item.caption, item.hoverColour);
    item.cover->hide();
}

void Form1::hoverCover(int index)
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (i != index) {
            m_items[i].underline->hide();
            Artwork::setTextColour(m_items[i].caption, Qt::black);
        }
    }
    hoverCaption(index);
    if (index == 1)
        m_items[0].cover->show();   // pointing at Custom Reports shows the Preset Reports cover
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return MainMenuWindow::eventFilter(watched, event);
    for (int i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        if (watched != item.picture && watched != item.cover && watched != item.caption)
            continue;
        if (type == QEvent::MouseButtonRelease) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                item.action->click();
            return true;
        }
        if (item.hovers && watched == item.cover)
            hoverCover(i);
        else if (item.hovers && watched == item.caption)
            hoverCaption(i);
        return true;   // handled here, not passed on to the background
    }
    return MainMenuWindow::eventFilter(watched, event);
}

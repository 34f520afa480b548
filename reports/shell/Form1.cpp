/*
 * Main menu window with six items, each drawn as a picture label and a cover label, plus a caption
 * with an underline. The constructor builds the form, the shared controls, the banner and the
 * rule, paints the items, and then resets the hover state. eventFilter turns mouse moves and
 * button releases on an item's picture, cover or caption into hover changes or a click on the
 * item's action. Every other event goes on to MainMenuWindow.
 */
#include "reports/shell/Form1.h"

#include "ui_Form1.h"

#include "reports/common/Artwork.h"
#include "reports/common/WindowHeader.h"

#include <QLabel>
#include <QMouseEvent>

namespace Reports {

namespace {

constexpr int PictureSize = 64;

const QColor Navy(0, 0, 128);

// Each item's picture glyph, in the order of the rights positions 1 to 6.
const char* const ItemGlyphs[] = {"\u2630", "\u270E", "\u25A4", "\u21E5", "\u21BB", "\u2699"};

// The Export item's tile is drawn in a colour of its own: its hover colour is black.
const QColor ExportTile(96, 110, 140);

} // namespace

Form1::Form1(Session& session, QWidget* parent)
    : MainMenuWindow(session, MainWindowClosings::Menu, parent), m_ui(std::make_unique<Ui::Form1>())
{
    m_ui->setupUi(this);
    setUpShared(sharedControls(*m_ui));
    m_ui->Image1->setPixmap(Artwork::productBanner(230, 46, Qt::white, Navy));
    WindowHeader::paintRule(m_ui->Line1);
    paintItems();

    // Load: the underline colours and the rights.
    resetHover();
}

Form1::~Form1() = default;

void Form1::paintItems()
{
    // These labels are paired with the items by position: the first picture and the first cover go
    // to item 0.
    QLabel* const pictures[] = {m_ui->Image3, m_ui->Image4, m_ui->Image5, m_ui->Image6, m_ui->Image7, m_ui->Image8};
    QLabel* const covers[] = {m_ui->Image9, m_ui->Image10, m_ui->Image11, m_ui->Image12, m_ui->Image13, m_ui->Image14};
    for (int i = 0; i < m_items.size(); ++i) {
        Item& item = m_items[i];
        const QString glyph = QString::fromUtf8(ItemGlyphs[i]);
        // Every other item's tile takes its own hover colour.
        const QColor tileColour = i == ExportItem ? ExportTile : item.hoverColour;
        item.picture = pictures[i];
        item.cover = covers[i];
        item.picture->setPixmap(Artwork::itemPicture(glyph, tileColour, PictureSize));
        item.cover->setPixmap(Artwork::itemCover(glyph, tileColour, PictureSize));
        for (QLabel* label : {item.picture, item.cover})
            label->installEventFilter(this);
    }
}

void Form1::resetHover()
{
    // applyRights runs last, after the items and m_label9 have been reset.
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
    // The other items are cleared first so that only this one looks hovered; hoverCaption on its
    // own leaves them as they are.
    for (int i = 0; i < m_items.size(); ++i) {
        if (i != index) {
            m_items[i].underline->hide();
            Artwork::setTextColour(m_items[i].caption, Qt::black);
        }
    }
    hoverCaption(index);
    if (index == 1)
        m_items[0].cover->show(); // pointing at Custom Reports shows the Preset Reports cover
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
        // A release with any button is consumed, but only the left button clicks the item's
        // action.
        if (type == QEvent::MouseButtonRelease) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                item.action->click();
            return true;
        }
        // A move over the picture, or over an item whose hovers is false, changes nothing but is
        // still consumed.
        if (item.hovers && watched == item.cover)
            hoverCover(i);
        else if (item.hovers && watched == item.caption)
            hoverCaption(i);
        return true; // handled here, not passed on to the background
    }
    return MainMenuWindow::eventFilter(watched, event);
}

} // namespace Reports

#include "reports/shell/MainMenuWindow.h"

#include "platform/gui/Forms.h"
#include "reports/backup/Form4.h"
#include "reports/backup/Form9.h"
#include "reports/options/Form2.h"
#include "reports/reports/Form10.h"
#include "reports/reports/Form3.h"
#include "reports/reports/Form7.h"
#include "reports/shell/Artwork.h"
#include "reports/shell/ProgramValues.h"
#include "reports/shell/WindowHeader.h"
#include "shared/Database.h"
#include "shared/WindowHelpers.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

struct ItemDesign {
    const char* caption;
    const char* tip;
    QColor hover;
    void (*open)();
};

// In the order of the rights positions 1 to 6.
const ItemDesign ItemDesigns[] = {
    {"Preset Reports", "Click here for preset reports", QColor(2, 176, 230), [] { Forms::Show<Form7>(); }},
    {"Custom Reports", "Click here for custom reports", QColor(205, 0, 0), [] { Forms::Show<Form10>(); }},
    {"Archive", "Click here for archiving", QColor(164, 208, 71), [] { Forms::Show<Form9>(); }},
    {"Export", "", QColor(0, 0, 0), [] { Forms::Show<Form3>(); }},
    {"Backup/Restore", "Click here to backup/restore", QColor(240, 222, 83), [] { Forms::Show<Form4>(); }},
    {"Options", "Click here for options", QColor(255, 124, 11), [] { Forms::Show<Form2>(); }},
};

} // namespace

MainMenuWindow::MainMenuWindow(QWidget* parent) : QWidget(parent)
{
    InitCommonControlsVB();
    WindowHeader::setUpWindow(this, QStringLiteral("Orvane Reports Tool - Main"), {ClientWidth, ClientHeight});
    setMouseTracking(true);
    WindowHeader::addTitle(this);
}

QLabel* MainMenuWindow::addConnectionLine(int y)
{
    auto* line = new QLabel(QStringLiteral("Connected To: ") + DBIP + QStringLiteral(" As User: ") + LoggedInUser,
                            this);
    line->setObjectName(QStringLiteral("Label2"));
    line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->setGeometry(ClientWidth - 360, y, 344, 18);
    Artwork::setTextColour(line, QColor(90, 90, 90));
    return line;
}

MainMenuWindow::Item& MainMenuWindow::addItem(const QRect& captionPlace, const QRect& underlinePlace)
{
    const int i = int(m_items.size());
    const ItemDesign& d = ItemDesigns[i];
    QFont captionFont;
    captionFont.setFamilies({QStringLiteral("Arial Rounded MT Bold"), QStringLiteral("DejaVu Sans")});
    captionFont.setBold(true);
    captionFont.setPointSizeF(14.25);

    Item item;
    item.hoverColour = d.hover;
    item.hovers = i != ExportItem;
    item.caption = new QLabel(QString::fromLatin1(d.caption), this);
    item.caption->setObjectName(QStringLiteral("Label%1").arg(i + 3));
    item.caption->setFont(captionFont);
    item.caption->setGeometry(captionPlace);
    item.caption->setToolTip(QString::fromLatin1(d.tip));
    item.caption->setCursor(Qt::PointingHandCursor);
    item.caption->setMouseTracking(true);
    item.caption->installEventFilter(this);
    item.underline = new QFrame(this);
    item.underline->setObjectName(QStringLiteral("Line%1").arg(i + 2));
    item.underline->setGeometry(underlinePlace);
    item.underline->hide();
    item.action = new QPushButton(QString::fromLatin1(d.caption), this);
    item.action->setObjectName(QStringLiteral("Command%1").arg(i + 2));
    item.action->setGeometry(110 + i * 75, ClientHeight + 10, 70, 25);
    connect(item.action, &QPushButton::clicked, this, [this, i] { openItem(i); });
    m_items.append(item);
    return m_items.last();
}

void MainMenuWindow::applyRights()
{
    for (int i = 0; i < m_items.size(); ++i) {
        const bool granted = AccessRights.mid(i, 1) == QLatin1String("1");
        for (QLabel* label : {m_items[i].picture, m_items[i].caption, m_items[i].cover}) {
            if (label)
                label->setVisible(granted);
        }
    }
}

void MainMenuWindow::resetItems()
{
    for (Item& item : m_items) {
        item.underline->hide();
        Artwork::setBackground(item.underline, item.hoverColour);
        Artwork::setTextColour(item.caption, Qt::black);
    }
}

void MainMenuWindow::openItem(int index)
{
    ItemDesigns[index].open();
    hide();
}

void MainMenuWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!childAt(event->position().toPoint()))
        resetHover();
    QWidget::mouseMoveEvent(event);
}

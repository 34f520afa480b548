#include "reports/shell/Form1.h"

#include "reports/shell/Form13.h"
#include "reports/shell/UpdateCheck.h"

#include "platform/gui/Forms.h"
#include "reports/shell/Artwork.h"
#include "reports/shell/Form6.h"
#include "reports/shell/MainWindows.h"
#include "reports/shell/ProgramValues.h"
#include "reports/shell/WindowHeader.h"
#include "shared/AccessLog.h"
#include "shared/Database.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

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

void writeLoggedOut()
{
    QString error;
    if (!OpenDatabase(&error) || !WriteAccessLog(AccessLogEvent::LoggedOut, &error))
        qWarning().noquote() << "The logout could not be written to the access log:" << error;
    CloseDatabase();
}

} // namespace

Form1::Form1(QWidget* parent) : MainMenuWindow(parent)
{
    auto* image1 = Artwork::pictureLabel(this, QStringLiteral("Image1"),
                                         Artwork::productBanner(230, 46, Qt::white, Navy));
    image1->move(14, 5);
    addConnectionLine(32);
    WindowHeader::addRule(this);

    auto* image2 = new QLabel(this);
    image2->setObjectName(QStringLiteral("Image2"));

    buildItems();

    m_label9 = new QLabel(QStringLiteral("About Orvane Reports"), this);
    m_label9->setObjectName(QStringLiteral("Label9"));
    m_label9->setToolTip(QStringLiteral("Click here to find out more"));
    QFont aboutFont = m_label9->font();
    aboutFont.setBold(true);
    aboutFont.setPointSizeF(9.75);
    m_label9->setFont(aboutFont);
    m_label9->setGeometry(16, 306, 240, 17);
    m_label9->setCursor(Qt::PointingHandCursor);

    m_label10 = new QLabel(QStringLiteral("Your version of Orvane is up to date!"), this);
    m_label10->setObjectName(QStringLiteral("Label10"));
    QFont statusFont = m_label10->font();
    statusFont.setBold(true);
    statusFont.setPointSizeF(8.25);
    m_label10->setFont(statusFont);
    m_label10->setGeometry(16, 323, 360, 15);
    Artwork::setTextColour(m_label10, QColor(0, 128, 0));

    auto* command9 = new QPushButton(QStringLiteral("Logout"), this);
    command9->setObjectName(QStringLiteral("Command9"));
    command9->setToolTip(QStringLiteral("Click here to logout"));
    command9->setGeometry(ClientWidth - 226, 302, 100, 30);
    auto* command8 = new QPushButton(QStringLiteral("Exit Reports"), this);
    command8->setObjectName(QStringLiteral("Command8"));
    command8->setToolTip(QStringLiteral("Click here to exit"));
    command8->setGeometry(ClientWidth - 116, 302, 100, 30);

    // The actions the pictures, captions and Exit Reports invoke, below the client area.
    auto* command1 = new QPushButton(QStringLiteral("Exit Application"), this);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setGeometry(0, ClientHeight + 10, 100, 25);

    for (QWidget* label : std::initializer_list<QWidget*>{m_label9, m_label10})
        label->setMouseTracking(true), label->installEventFilter(this);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(1000);
    // The update check runs once per load of the window, a second after it.
    m_updateCheck = new UpdateCheck(this);
    connect(m_updateCheck, &UpdateCheck::finished, this, [this](const UpdateOutcome& outcome) {
        m_label10->setText(outcome.caption);
        Artwork::setTextColour(m_label10, outcome.colour);
    });
    connect(m_timer1, &QTimer::timeout, this, [this] {
        m_timer1->stop();
        m_updateCheck->start();
    });
    m_timer1->start();

    connect(command1, &QPushButton::clicked, this, &Form1::exitReports);
    connect(command8, &QPushButton::clicked, command1, &QPushButton::click);
    connect(command9, &QPushButton::clicked, this, &Form1::logout);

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
        return QWidget::eventFilter(watched, event);
    if (watched == m_label9 || watched == m_label10) {
        if (type == QEvent::MouseMove)
            Artwork::setTextColour(m_label9, watched == m_label9 ? QColor(0, 0, 255) : QColor(Qt::black));
        if (type == QEvent::MouseButtonRelease) {
            if (watched == m_label9) {
                hide();
                Forms::Show<Form13>();
            } else {
                m_updateCheck->openWebsite();
            }
        }
        return true;
    }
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
    return QWidget::eventFilter(watched, event);
}

void Form1::exitReports()
{
    writeLoggedOut();
    unloadWhileClosingDown({QStringLiteral("Form1"), QStringLiteral("Form2"), QStringLiteral("Form3"),
                            QStringLiteral("Form4"), QStringLiteral("Form18")});
    QFile::remove(QDir(programFolder()).filePath(QStringLiteral("Temp.dat")));
}

void Form1::logout()
{
    writeLoggedOut();
    unloadWhileClosingDown({QStringLiteral("Form1"), QStringLiteral("Form2"), QStringLiteral("Form3"),
                            QStringLiteral("Form4"), QStringLiteral("Form5"), QStringLiteral("Form6"),
                            QStringLiteral("Form7"), QStringLiteral("Form8"), QStringLiteral("Form9"),
                            QStringLiteral("Form10"), QStringLiteral("Form11"), QStringLiteral("Form13"),
                            QStringLiteral("Form18")});
    Form6* login = Forms::Load<Form6>();
    QCoreApplication::processEvents();
    login->show();
}

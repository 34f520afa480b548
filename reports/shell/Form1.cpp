#include "reports/shell/Form1.h"

#include "reports/shell/Form13.h"
#include "reports/shell/UpdateCheck.h"

#include "platform/Forms.h"
#include "reports/backup/Form4.h"
#include "reports/backup/Form9.h"
#include "reports/options/Form2.h"
#include "reports/reports/Form10.h"
#include "reports/reports/Form3.h"
#include "reports/reports/Form7.h"
#include "reports/shell/Artwork.h"
#include "reports/shell/Form6.h"
#include "reports/shell/MainWindows.h"
#include "reports/shell/ProgramValues.h"
#include "shared/AccessLog.h"
#include "shared/Database.h"
#include "shared/WindowHelpers.h"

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
constexpr int ClientWidth = 583;
constexpr int ClientHeight = 341;
constexpr int PictureSize = 64;
constexpr int UnderlineWidth = 192;

const QColor Navy(0, 0, 128);

struct ItemDesign {
    const char* caption;
    const char* tip;
    const char* glyph;
    QColor hover;
    int column;
    int row;
};

// In the order of the rights positions 1 to 6.
const ItemDesign ItemDesigns[] = {
    {"Preset Reports", "Click here for preset reports", "\u2630", QColor(2, 176, 230), 0, 0},
    {"Custom Reports", "Click here for custom reports", "\u270E", QColor(205, 0, 0), 0, 1},
    {"Archive", "Click here for archiving", "\u25A4", QColor(164, 208, 71), 0, 2},
    {"Export", "", "\u21E5", QColor(0, 0, 0), 1, 0},
    {"Backup/Restore", "Click here to backup/restore", "\u21BB", QColor(240, 222, 83), 1, 1},
    {"Options", "Click here for options", "\u2699", QColor(255, 124, 11), 1, 2},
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

Form1::Form1(QWidget* parent) : QWidget(parent)
{
    InitCommonControlsVB();
    setWindowTitle(QStringLiteral("Orvane Reports Tool - Main"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    Artwork::setBackground(this, Qt::white);
    setFixedSize(ClientWidth, ClientHeight);
    setMouseTracking(true);

    auto* image1 = Artwork::pictureLabel(this, QStringLiteral("Image1"),
                                         Artwork::productBanner(230, 46, Qt::white, Navy));
    image1->move(14, 5);
    auto* label1 = new QLabel(QStringLiteral("Reports Tool"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    QFont titleFont = label1->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(13.5);
    label1->setFont(titleFont);
    label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label1->setGeometry(ClientWidth - 260, 8, 244, 24);
    Artwork::setTextColour(label1, Navy);

    m_label2 = new QLabel(QStringLiteral("Connected to: 0.0.0.0 as user %username%"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label2->setGeometry(ClientWidth - 360, 32, 344, 18);
    Artwork::setTextColour(m_label2, QColor(90, 90, 90));

    auto* line1 = new QFrame(this);
    line1->setObjectName(QStringLiteral("Line1"));
    line1->setGeometry(0, 56, ClientWidth, 2);
    Artwork::setBackground(line1, Navy);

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

    // Load: the connection line, the underline colours and the rights.
    m_label2->setText(QStringLiteral("Connected To: ") + DBIP + QStringLiteral(" As User: ") + LoggedInUser);
    resetHover();
}

void Form1::buildItems()
{
    QFont captionFont;
    captionFont.setFamilies({QStringLiteral("Arial Rounded MT Bold"), QStringLiteral("DejaVu Sans")});
    captionFont.setBold(true);
    captionFont.setPointSizeF(14.25);

    for (int i = 0; i < 6; ++i) {
        const ItemDesign& d = ItemDesigns[i];
        const int n = i + 3;   // pictures Image3-8, covers Image9-14, captions Label3-8, lines Line2-7
        const int x = d.column == 0 ? 16 : 304;
        const int y = 72 + d.row * 72;
        const QColor tileColour = i == 3 ? ExportTile : d.hover;
        const QString glyph = QString::fromUtf8(d.glyph);
        const QString tip = QString::fromUtf8(d.tip);

        Item item;
        item.hoverColour = d.hover;
        item.hovers = i != 3;
        item.picture = Artwork::pictureLabel(this, QStringLiteral("Image%1").arg(n),
                                             Artwork::itemPicture(glyph, tileColour, PictureSize));
        item.picture->move(x, y);
        item.cover = Artwork::pictureLabel(this, QStringLiteral("Image%1").arg(n + 6),
                                           Artwork::itemCover(glyph, tileColour, PictureSize));
        item.cover->move(x, y);
        item.caption = new QLabel(QString::fromUtf8(d.caption), this);
        item.caption->setObjectName(QStringLiteral("Label%1").arg(n));
        item.caption->setFont(captionFont);
        item.caption->setIndent(8);
        item.caption->setGeometry(x + 64, y + 16, UnderlineWidth + 16, 26);
        item.underline = new QFrame(this);
        item.underline->setObjectName(QStringLiteral("Line%1").arg(n - 1));
        item.underline->setGeometry(x + 66, y + 43, UnderlineWidth, 3);
        item.underline->hide();
        for (QLabel* label : {item.picture, item.cover, item.caption}) {
            label->setToolTip(tip);
            label->setMouseTracking(true);
            label->installEventFilter(this);
            if (item.hovers || label == item.caption)
                label->setCursor(Qt::PointingHandCursor);
        }
        item.action = new QPushButton(QString::fromUtf8(d.caption), this);
        item.action->setObjectName(QStringLiteral("Command%1").arg(i + 2));
        item.action->setGeometry(110 + i * 75, ClientHeight + 10, 70, 25);
        connect(item.action, &QPushButton::clicked, this, [this, i] { openItem(i); });
        m_items.append(item);
    }
}

void Form1::applyRights()
{
    for (int i = 0; i < m_items.size(); ++i) {
        const bool granted = AccessRights.mid(i, 1) == QLatin1String("1");
        m_items[i].picture->setVisible(granted);
        m_items[i].caption->setVisible(granted);
        m_items[i].cover->setVisible(granted);
    }
}

void Form1::resetHover()
{
    for (Item& item : m_items) {
        item.underline->hide();
        Artwork::setBackground(item.underline, item.hoverColour);
        Artwork::setTextColour(item.caption, Qt::black);
    }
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

void Form1::mouseMoveEvent(QMouseEvent* event)
{
    if (!childAt(event->position().toPoint()))
        resetHover();
    QWidget::mouseMoveEvent(event);
}

void Form1::openItem(int index)
{
    switch (index) {
    case 0: Forms::Show<Form7>(); break;
    case 1: Forms::Show<Form10>(); break;
    case 2: Forms::Show<Form9>(); break;
    case 3: Forms::Show<Form3>(); break;
    case 4: Forms::Show<Form4>(); break;
    case 5: Forms::Show<Form2>(); break;
    default: return;
    }
    hide();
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

#include "reports/shell/Form13.h"

#include "platform/gui/Forms.h"
#include "reports/shell/AboutDetails.h"
#include "reports/shell/Artwork.h"
#include "reports/shell/MainWindows.h"
#include "reports/shell/ProgramValues.h"
#include "reports/shell/WindowHeader.h"
#include "shared/WindowHelpers.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextBrowser>

namespace {

// The window's design grid in pixels (15 twips each).
constexpr int ClientWidth = 524;
constexpr int ClientHeight = 364;
constexpr qint32 NormalWindow = 1;
const char* const LinkProperty = "linkAddress";

const QString Agreement = QStringLiteral(
    "<p><b>Orvane Call Accounting - End-User Licence Agreement</b></p>"
    "<p>This agreement is between you (the person or organisation that installs or uses the software) and "
    "Tessivar Software, the maker of Orvane. By installing, copying or using Orvane you accept these terms. "
    "If you do not accept them, do not install or use the software.</p>"
    "<p><b>1. Licence.</b> You may install and use Orvane on the computers of your organisation to record, "
    "store and report on the calls of the telephone systems that your organisation owns or manages.</p>"
    "<p><b>2. Restrictions.</b> You may not sell, rent or sub-license the software, nor remove the notices it "
    "carries. Reverse engineering is permitted only as far as the law allows it.</p>"
    "<p><b>3. Your data.</b> Call records, reports and settings stored by Orvane belong to you. You are "
    "responsible for keeping them in line with the data-protection and privacy laws that apply to you, "
    "including telling your staff and callers that calls are logged.</p>"
    "<p><b>4. No warranty.</b> The software is provided \"as is\", without warranty of any kind, express or "
    "implied, including fitness for a particular purpose. Call costs shown by Orvane are estimates and may "
    "differ from your carrier's bills.</p>"
    "<p><b>5. Limitation of liability.</b> To the extent the law allows, the maker is not liable for any "
    "loss of data, profit or business arising from the use of, or the inability to use, the software.</p>"
    "<p><b>6. Termination.</b> This licence ends if you break its terms; you must then remove every copy of "
    "the software.</p>");

struct LinkDesign {
    const char* name;
    AboutDetails::Link link;
    QRect place;
};

// Image4 group page, Image5 donation page, Image6 professional profile, Image7 microblog.
const LinkDesign Links[] = {
    {"Image4", AboutDetails::Link::GroupPage, QRect(424, 264, 46, 47)},
    {"Image5", AboutDetails::Link::Donation, QRect(208, 280, 160, 47)},
    {"Image6", AboutDetails::Link::ProfilePage, QRect(472, 264, 46, 47)},
    {"Image7", AboutDetails::Link::Microblog, QRect(376, 264, 46, 47)},
};

// The donation link's picture: a rounded gold button.
QPixmap donationPicture(const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1, 6, size.width() - 2, size.height() - 12);
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0, QColor(255, 214, 102));
    gradient.setColorAt(1, QColor(247, 169, 35));
    p.setPen(QPen(QColor(206, 134, 20), 1));
    p.setBrush(gradient);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(15);
    p.setFont(font);
    p.setPen(QColor(0, 48, 135));
    p.drawText(box, Qt::AlignCenter, QStringLiteral("\u2665 Donate"));
    return pixmap;
}

QPixmap linkPicture(AboutDetails::Link link, const QSize& size)
{
    switch (link) {
    case AboutDetails::Link::Donation: return donationPicture(size);
    case AboutDetails::Link::GroupPage: return Artwork::itemPicture(QStringLiteral("\u263B"), QColor(59, 89, 152), size.width());
    case AboutDetails::Link::ProfilePage: return Artwork::itemPicture(QStringLiteral("cv"), QColor(0, 119, 181), size.width());
    case AboutDetails::Link::Microblog: return Artwork::itemPicture(QStringLiteral("@"), QColor(29, 161, 242), size.width());
    }
    return {};
}

QLabel* boldLabel(const QString& text, const QString& name, const QRect& place, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setGeometry(place);
    return label;
}

} // namespace

Form13::Form13(QWidget* parent) : QWidget(parent)
{
    InitCommonControlsVB();
    // No control box: Close is the way back.
    WindowHeader::setUpWindow(this, QStringLiteral("Orvane Reports Tool - About"), {ClientWidth, ClientHeight}, false);

    WindowHeader::addBanner(this);
    WindowHeader::addProductPicture(this, 464);
    WindowHeader::addRule(this);

    QLabel* label2 = boldLabel({}, QStringLiteral("Label2"), QRect(8, 64, 265, 25), this);

    auto* frame1 = new QGroupBox(QStringLiteral("Use Of This Software Shows Acceptance Of This Agreement"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setGeometry(8, 88, 513, 169);
    auto* richText = new QTextBrowser(frame1);
    richText->setObjectName(QStringLiteral("RichTextBox1"));
    richText->setGeometry(8, 20, 497, 141);
    richText->setOpenLinks(false);
    richText->setHtml(Agreement);

    QLabel* label4 = boldLabel(QStringLiteral("Supplied By:"), QStringLiteral("Label4"), QRect(8, 264, 161, 17), this);
    auto* image3 = new QLabel(this);
    image3->setObjectName(QStringLiteral("Image3"));
    image3->setGeometry(8, 284, 193, 65);
    image3->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    addLinks();

    auto* command1 = new QPushButton(QStringLiteral("Close"), this);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setToolTip(QStringLiteral("Click here to close"));
    command1->setGeometry(416, 320, 105, 36);
    connectCloseButton(command1, this);
    returnsToMainMenu(this);

    // Load: the version line and the customer logo.
    label2->setText(AboutDetails::versionLine(ReportsVersion));
    const QPixmap logo = AboutDetails::customerLogo(programFolder(), image3->size());
    if (logo.isNull())
        label4->hide();
    else
        image3->setPixmap(logo);
}

void Form13::addLinks()
{
    for (const LinkDesign& design : Links) {
        QLabel* picture = Artwork::pictureLabel(this, QLatin1String(design.name),
                                                linkPicture(design.link, design.place.size()));
        picture->move(design.place.topLeft());
        const QString address = AboutDetails::linkAddress(design.link);
        picture->setProperty(LinkProperty, address);
        if (!address.isEmpty())
            picture->setCursor(Qt::PointingHandCursor);
        picture->installEventFilter(this);
    }
}

bool Form13::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QString address = watched->property(LinkProperty).toString();
        // A page that cannot be opened changes nothing; the window stays open.
        if (!address.isEmpty())
            ShellOpen(address, NormalWindow);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

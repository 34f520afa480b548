/*
 * Shows the About window: the version line, the licence text as rich text, the customer logo when
 * one is found, and four link pictures. The Links table pairs each picture label, reached through
 * a pointer to member of the generated Ui class, with the setting that gives its address and the
 * function that draws it. setUpLinks stores each address as a dynamic property on its label and
 * installs this window as the label's event filter. eventFilter reads the property back on a
 * left-button release and opens the address.
 */
#include "reports/shell/Form13.h"

#include "ui_Form13.h"

#include "platform/gui/Forms.h"
#include "reports/shell/AboutDetails.h"
#include "reports/common/Artwork.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/WindowHeader.h"
#include "shared/WindowHelpers.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace Reports {

namespace {

constexpr qint32 NormalWindow = 1;
// Name of the dynamic property that holds a link's address; setUpLinks writes it and eventFilter
// reads it, so both must use this same name.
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

// The donation link's picture: a rounded gold button.
QPixmap donationPicture(const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The button is inset 1 pixel at each side and 6 at top and bottom, and a radius of half the
    // box height rounds its ends fully. For a 120 by 40 label the box is 118 by 28 at (1, 6), with
    // radius 14.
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

// Each of these three pictures is a symbol on a coloured item picture, sized from the label's
// width.
QPixmap groupPagePicture(const QSize& size)
{
    return Artwork::itemPicture(QStringLiteral("\u263B"), QColor(59, 89, 152), size.width());
}

QPixmap profilePagePicture(const QSize& size)
{
    return Artwork::itemPicture(QStringLiteral("cv"), QColor(0, 119, 181), size.width());
}

QPixmap microblogPicture(const QSize& size)
{
    return Artwork::itemPicture(QStringLiteral("@"), QColor(29, 161, 242), size.width());
}

// One link picture: which label of Ui::Form13 shows it, the setting its address comes from, and
// the function that draws it at the label's size.
struct LinkDesign {
    QLabel* Ui::Form13::*picture;
    Setting link;
    QPixmap (*draw)(const QSize& size);
};

const LinkDesign Links[] = {
    {&Ui::Form13::Image4, Setting::GroupPageURL, groupPagePicture},
    {&Ui::Form13::Image5, Setting::DonationURL, donationPicture},
    {&Ui::Form13::Image6, Setting::ProfilePageURL, profilePagePicture},
    {&Ui::Form13::Image7, Setting::MicroblogURL, microblogPicture},
};

} // namespace

Form13::Form13(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::Form13>())
{
    m_ui->setupUi(this);
    // No control box: Close is the way back.
    WindowHeader::setUp(this, *m_ui, false);
    m_ui->RichTextBox1->setHtml(Agreement);
    setUpLinks();
    connectCloseButton(m_ui->Command1, this);
    returnsToMainMenu(this);

    // Load: the version line and the customer logo.
    m_ui->Label2->setText(AboutDetails::versionLine(ReportsVersion));
    // customerLogo is asked for a picture at Image3's size; a null result hides Label4 and leaves
    // Image3 empty.
    const QPixmap logo = AboutDetails::customerLogo(programFolder(), m_ui->Image3->size());
    if (logo.isNull())
        m_ui->Label4->hide();
    else
        m_ui->Image3->setPixmap(logo);
}

Form13::~Form13() = default;

void Form13::setUpLinks()
{
    for (const LinkDesign& design : Links) {
        // Applies the pointer to member to this window's Ui object to reach the actual label.
        QLabel* picture = (*m_ui).*design.picture;
        picture->setPixmap(design.draw(picture->size()));
        const QString address = AboutDetails::linkAddress(design.link);
        // The property is set even when empty, so every filtered label answers the lookup in
        // eventFilter; only labels with an address get the pointing-hand cursor.
        picture->setProperty(LinkProperty, address);
        if (!address.isEmpty())
            picture->setCursor(Qt::PointingHandCursor);
        picture->installEventFilter(this);
    }
}

bool Form13::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release counts as a click; presses, moves and other buttons go on to
    // QWidget::eventFilter.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QString address = watched->property(LinkProperty).toString();
        // A page that cannot be opened changes nothing; the window stays open.
        if (!address.isEmpty())
            ShellOpen(address, NormalWindow);
        // The release is consumed whether or not an address was set.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace Reports

#include "reports/shell/Form6.h"

#include "platform/gui/Forms.h"
#include "platform/MessageBox.h"
#include "reports/common/Artwork.h"
#include "reports/shell/Form1.h"
#include "reports/common/Navigation.h"
#include "reports/common/WindowPlacement.h"
#include "shared/WindowHelpers.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QColor Navy(0, 0, 128);
}

Form6::Form6(Session& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_service(session)
{
    InitCommonControlsVB();
    setWindowTitle(QStringLiteral("Orvane Reports Tool - Login"));
    Artwork::setBackground(this, Qt::white);

    auto* image1 = Artwork::pictureLabel(this, QStringLiteral("Image1"),
                                         Artwork::productBanner(300, 64, Qt::white, Navy));
    auto* line1 = new QFrame(this);
    line1->setObjectName(QStringLiteral("Line1"));
    line1->setFixedHeight(2);
    Artwork::setBackground(line1, Navy);
    auto* image2 = Artwork::pictureLabel(this, QStringLiteral("Image2"),
                                         Artwork::padlock(QColor(2, 176, 230), 56));

    auto* label2 = new QLabel(QStringLiteral("Username:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setToolTip(QStringLiteral("Enter a username"));
    auto* label3 = new QLabel(QStringLiteral("Password:"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    m_text2 = new QLineEdit(this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setToolTip(QStringLiteral("Enter a password"));
    m_text2->setEchoMode(QLineEdit::Password);
    m_text2->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    for (QLineEdit* box : {m_text1, m_text2}) {
        box->setMinimumWidth(220);
        box->installEventFilter(this);
    }
    setTabOrder(m_text1, m_text2);

    m_label4 = new QLabel(IncorrectDetails, this);
    m_label4->setObjectName(QStringLiteral("Label4"));
    m_label4->setAlignment(Qt::AlignCenter);
    QFont bold = m_label4->font();
    bold.setBold(true);
    m_label4->setFont(bold);
    Artwork::setTextColour(m_label4, Qt::red);
    m_label4->hide();

    m_frame1 = new QFrame(this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setFrameShape(QFrame::NoFrame);
    auto* label5 = new QLabel(QStringLiteral("Connecting, Please Wait..."), m_frame1);
    label5->setObjectName(QStringLiteral("Label5"));
    label5->setAlignment(Qt::AlignCenter);
    m_progressBar1 = new QProgressBar(m_frame1);
    m_progressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar1->setTextVisible(false);
    m_progressBar1->setFixedHeight(14);
    auto* frameLayout = new QVBoxLayout(m_frame1);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(label5);
    frameLayout->addWidget(m_progressBar1);
    m_frame1->hide();

    m_command4 = new QPushButton(QStringLiteral("Login To Reports"), this);
    m_command4->setObjectName(QStringLiteral("Command4"));
    m_command4->setToolTip(QStringLiteral("Click here to login"));
    m_command4->setEnabled(false);
    m_command4->setAutoDefault(false);
    m_command1 = new QPushButton(QStringLiteral("Exit Application"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setToolTip(QStringLiteral("Click here to exit"));
    m_command1->setAutoDefault(false);
    for (QPushButton* button : {m_command4, m_command1})
        button->setMinimumSize(130, 30);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(100);

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(10);
    fields->addWidget(label2, 0, 0);
    fields->addWidget(m_text1, 0, 1);
    fields->addWidget(label3, 1, 0);
    fields->addWidget(m_text2, 1, 1);
    auto* body = new QHBoxLayout;
    body->setSpacing(18);
    body->addWidget(image2, 0, Qt::AlignTop);
    body->addLayout(fields, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_command4);
    buttons->addWidget(m_command1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(image1, 0, Qt::AlignLeft);
    layout->addWidget(line1);
    layout->addSpacing(4);
    layout->addLayout(body);
    layout->addWidget(m_label4);
    layout->addWidget(m_frame1);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setFixedSize(460, 300);
    WindowPlacement::manage(this);

    connect(m_command4, &QPushButton::clicked, this, &Form6::login);
    connect(m_command1, &QPushButton::clicked, this, [this] { ExitApplication(this); });
    connect(m_timer1, &QTimer::timeout, this, &Form6::animate);
    // The window cannot go while an attempt runs inside its handler.
    Forms::setQueryUnload(this, [this] { return !m_busy; });
}

bool Form6::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || (watched != m_text1 && watched != m_text2))
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->text().isEmpty())
        return false;   // not a character key
    // Before the key takes effect, the login button follows the other box.
    QLineEdit* other = watched == m_text1 ? m_text2 : m_text1;
    m_command4->setEnabled(!other->text().isEmpty());
    if (watched == m_text2 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        login();
        return true;
    }
    return false;
}

void Form6::setBusy(bool busy)
{
    m_busy = busy;
    for (QWidget* input : std::initializer_list<QWidget*>{m_command4, m_command1, m_text1, m_text2})
        input->setEnabled(!busy);
    m_frame1->setVisible(busy);
    if (busy)
        m_timer1->start();
    else
        m_timer1->stop();
}

void Form6::login()
{
    if (m_busy)
        return;
    setBusy(true);
    m_progressBar1->setMaximum(31);
    m_progressBar1->setValue(0);
    QCoreApplication::processEvents();

    const LoginService::Outcome outcome =
        m_service.attempt(m_text1->text(), m_text2->text(), [] { QCoreApplication::processEvents(); });
    if (outcome == LoginService::Outcome::LoggedIn) {
        m_busy = false;
        m_timer1->stop();
        Form1* menu = loadWindow<Form1>(m_session);
        Forms::Unload(this);
        menu->show();
        QCoreApplication::processEvents();
        return;
    }

    m_label4->setText(outcome == LoginService::Outcome::Failed ? IncorrectDetails : NoDatabase);
    m_label4->show();
    setBusy(false);
    m_text2->clear();
    m_text2->setFocus();
    if (m_service.failedAttempts() == 3) {
        MessageBox::show(ThreeAttempts, IncorrectLoginTitle, MessageBox::Icon::Critical);
        Forms::Unload(this);
    }
}

void Form6::animate()
{
    m_progressBar1->setValue(m_animationPosition);
    QCoreApplication::processEvents();
    m_animationPosition = (m_animationPosition + 1) % 32;
}

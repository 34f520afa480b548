#include "reports/options/Form2.h"

#include "platform/MessageBox.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/PasswordBox.h"
#include "platform/gui/TypingLimit.h"
#include "reports/common/Artwork.h"
#include "reports/common/BrowseForFolder.h"
#include "reports/common/Job.h"
#include "reports/common/ListSorting.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/WindowHeader.h"
#include "reports/options/AccessLogService.h"
#include "reports/options/DirectoryAdministration.h"
#include "reports/options/Form20.h"
#include "reports/options/ReportColours.h"
#include "reports/users/RightsList.h"
#include "reports/options/TestMail.h"
#include "reports/users/UserAdministration.h"
#include "reports/reports/Form3.h"
#include "reports/scheduled/Form16.h"
#include "reports/costing/ComputeCosts.h"
#include "reports/sites/Form14.h"
#include "reports/sites/Form15.h"
#include "reports/costing/Form17.h"
#include "shared/Database.h"
#include "shared/WindowHelpers.h"
#include "shared/modReg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 960;
constexpr int ClientHeight = 660;
const QRect TabsPlace(8, 66, ClientWidth - 16, 540);

const QStringList TabCaptions = {"Site Data", "User Accounts", "Extensions", "Groups",
                                 "Folders",   "Address Book",  "System",     "Reports"};

QTreeWidget* list(QWidget* parent, const char* name, const QStringList& headings, const char* toolTip)
{
    auto* view = addControl<QTreeWidget>(parent, name, {}, {}, QString::fromUtf8(toolTip));
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setHeaderLabels(headings);
    view->header()->setStretchLastSection(true);
    if (headings.size() > 1)
        view->setColumnWidth(0, 160);
    sortOnHeaderClick(view);
    return view;
}

QListWidget* rightsList(QWidget* parent, const char* name)
{
    auto* view = addControl<QListWidget>(parent, name, {}, {}, QStringLiteral("Select access rights"));
    FillRightsList(view);
    return view;
}

// A row of buttons, left to right.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QHBoxLayout;
    for (QWidget* b : buttons) {
        b->setMinimumWidth(qMax(96, b->sizeHint().width() + 16));
        row->addWidget(b);
    }
    row->addStretch();
    return row;
}

// A borderless panel of the design, hidden until its handler shows it.
QFrame* panel(QWidget* parent, const char* name)
{
    auto* f = addControl<QFrame>(parent, name);
    f->setFrameShape(QFrame::StyledPanel);
    f->setAutoFillBackground(true);
    f->hide();
    return f;
}

void setTicked(QAbstractButton* button, bool ticked)
{
    if (button->isChecked() == ticked)
        return;
    // An option button cannot be cleared while its group is exclusive.
    const bool exclusive = button->autoExclusive();
    if (!ticked)
        button->setAutoExclusive(false);
    button->setChecked(ticked);
    button->setAutoExclusive(exclusive);
}

QList<QTreeWidgetItem*> rowItems(const QList<ListRow>& rows)
{
    QList<QTreeWidgetItem*> items;
    for (const ListRow& row : rows)
        items.append(new QTreeWidgetItem(QStringList{row.text, row.sub}));
    return items;
}

// The machine's own address, as the collector's listener is reached at.
QString localAddress()
{
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    }
    return QStringLiteral("127.0.0.1");
}

} // namespace

Form2::Form2(Session& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
{
    InitCommonControlsVB();
    WindowHeader::setUpWindow(this, QStringLiteral("Orvane Reports Tool - Options"), {ClientWidth, ClientHeight});
    WindowHeader::addBanner(this);
    WindowHeader::addProductPicture(this, 208);
    WindowHeader::addTitle(this);
    WindowHeader::addRule(this);

    m_tabs = addControl<QTabWidget>(this, "SSTab1", {}, TabsPlace);
    using Builder = void (Form2::*)(QWidget*);
    const Builder builders[] = {&Form2::buildSiteDataTab, &Form2::buildUserAccountsTab, &Form2::buildExtensionsTab,
                                &Form2::buildGroupsTab,   &Form2::buildFoldersTab,      &Form2::buildAddressBookTab,
                                &Form2::buildSystemTab,   &Form2::buildReportsTab};
    for (int i = 0; i < TabCaptions.size(); ++i) {
        auto* page = new QWidget(m_tabs);
        page->setObjectName(QStringLiteral("SSTab1Page%1").arg(i));
        (this->*builders[i])(page);
        m_tabs->addTab(page, TabCaptions[i]);
    }

    QPushButton* command1 = addControl<QPushButton>(this, "Command1", "Save and Exit", {}, "Close and save changes");
    command1->setGeometry(ClientWidth - 316, ClientHeight - 44, 150, 32);
    QPushButton* command4 =
        addControl<QPushButton>(this, "Command4", "Exit Without Saving", {}, "Close without saving changes");
    command4->setGeometry(ClientWidth - 158, ClientHeight - 44, 150, 32);
    buildHiddenPanels();

    m_chooseColour = [this](const QColor& current) {
        auto* dialog = control<QColorDialog>(QStringLiteral("CommonDialog2"));
        dialog->setWindowTitle(QStringLiteral("Select Colour"));
        dialog->setCurrentColor(current);
        return dialog->exec() == QDialog::Accepted ? dialog->selectedColor() : QColor();
    };
    m_users = new UserAdministration(this, session);
    m_directory = new DirectoryAdministration(this, session);
    connectHandlers();
    returnsToMainMenu(this);
    load();
}

void Form2::buildSiteDataTab(QWidget* page)
{
    auto* frame1 = addControl<QGroupBox>(page, "Frame1");
    auto* label2 = addControl<QLabel>(frame1, "Label2", "Currently Configured Sites:");
    auto* label3 = addControl<QLabel>(frame1, "Label3");
    QFont bold = label3->font();
    bold.setBold(true);
    label3->setFont(bold);
    auto* label4 = addControl<QLabel>(frame1, "Label4",
                                      "Orvane supports a multi-site configuration.     To configure multiple sites "
                                      "(or just a single site) Please click the button below:");
    label4->setWordWrap(true);
    auto* command42 = addControl<QPushButton>(frame1, "Command42", "Configure Sites");
    auto* text20 = addControl<QLineEdit>(frame1, "Text20");
    auto* text21 = addControl<QLineEdit>(frame1, "Text21");
    for (QLineEdit* time : {text20, text21})
        time->setMinimumWidth(time->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 16);
    auto* grid1 = new QGridLayout(frame1);
    grid1->addWidget(label2, 0, 0);
    grid1->addWidget(label3, 0, 1, 1, 3);
    grid1->addWidget(label4, 1, 0, 1, 4);
    grid1->addWidget(command42, 2, 0, 1, 2, Qt::AlignLeft);
    grid1->addWidget(addControl<QLabel>(frame1, "Label41", "Open Time:"), 3, 0);
    grid1->addWidget(text20, 3, 1);
    grid1->addWidget(addControl<QLabel>(frame1, "Label42", "Closed Time:"), 3, 2);
    grid1->addWidget(text21, 3, 3);

    auto* frame27 = addControl<QGroupBox>(page, "Frame27", "Serial Settings");
    auto* grid27 = new QGridLayout(frame27);
    grid27->addWidget(addControl<QCheckBox>(frame27, "Check9", "Enable Comm port collection"), 0, 0, 1, 2);
    const char* serialLabels[] = {"Computer Comm Port:", "PBX Baud Rate:", "PBX Parity:", "PBX Bits:", "PBX Stop Bit:"};
    const char* serialCombos[] = {"Combo2", "Combo3", "Combo4", "Combo5", "Combo6"};
    for (int i = 0; i < 5; ++i) {
        grid27->addWidget(new QLabel(QLatin1String(serialLabels[i]), frame27), i + 1, 0);
        grid27->addWidget(addControl<QComboBox>(frame27, serialCombos[i]), i + 1, 1);
    }

    auto* frame26 = addControl<QGroupBox>(page, "Frame26", "Listen Settings");
    auto* grid26 = new QGridLayout(frame26);
    grid26->addWidget(addControl<QCheckBox>(frame26, "Check8", "Set Collector to Listen"), 0, 0, 1, 2);
    grid26->addWidget(addControl<QLabel>(frame26, "Label32", "Listen IP:"), 1, 0);
    grid26->addWidget(addControl<QLabel>(frame26, "Label33"), 1, 1);
    grid26->addWidget(addControl<QLabel>(frame26, "Label31", "Listen Port:"), 2, 0);
    grid26->addWidget(addControl<QLineEdit>(frame26, "Text14"), 2, 1);

    auto* frame25 = addControl<QGroupBox>(page, "Frame25", "Proxy Settings");
    auto* grid25 = new QGridLayout(frame25);
    auto* check7 = addControl<QCheckBox>(frame25, "Check7", "Use proxy server to connect to the Internet");
    grid25->addWidget(check7, 0, 0, 1, 2);
    grid25->addWidget(addControl<QLabel>(frame25, "Label29", "Proxy Server:"), 1, 0);
    grid25->addWidget(addControl<QLineEdit>(frame25, "Text7"), 1, 1);
    grid25->addWidget(addControl<QLabel>(frame25, "Label30", "Proxy Port:"), 2, 0);
    grid25->addWidget(addControl<QLineEdit>(frame25, "Text13"), 2, 1);

    auto* frame24 = addControl<QGroupBox>(page, "Frame24", "Email Settings");
    auto* grid24 = new QGridLayout(frame24);
    const char* mailLabels[][2] = {{"Label15", "SMTP Server:"}, {"Label16", "SMTP Port:"}, {"Label17", "SMTP User:"},
                                   {"Label18", "SMTP Pass:"},   {"Label28", "Server Email:"}};
    const char* mailBoxes[] = {"Text2", "Text3", "Text4", "Text5", "Text6"};
    for (int i = 0; i < 5; ++i) {
        grid24->addWidget(addControl<QLabel>(frame24, mailLabels[i][0], mailLabels[i][1]), i, 0);
        grid24->addWidget(addControl<QLineEdit>(frame24, mailBoxes[i]), i, 1, 1, 2);
    }
    showStarsForCharacters(control<QLineEdit>(QStringLiteral("Text5")));
    grid24->addWidget(addControl<QCheckBox>(frame24, "Check6", "SMTP Server Requires Authentication"), 5, 0, 1, 3);
    grid24->addWidget(addControl<QCheckBox>(frame24, "Check5", "SMTP Requires SSL"), 6, 0, 1, 3);
    grid24->addLayout(buttonRow({addControl<QPushButton>(frame24, "Command49", "Test Email"),
                                 addControl<QPushButton>(frame24, "Command50", "Test Attach")}),
                      7, 0, 1, 3);

    auto* grid = new QGridLayout(page);
    grid->addWidget(frame1, 0, 0);
    grid->addWidget(frame27, 1, 0, 2, 1);
    grid->addWidget(frame24, 0, 1, 2, 1);
    auto* lower = new QHBoxLayout;
    lower->addWidget(frame26, 2);
    lower->addWidget(frame25, 3);
    grid->addLayout(lower, 2, 1);
    grid->setColumnStretch(0, 4);
    grid->setColumnStretch(1, 5);
}

void Form2::buildUserAccountsTab(QWidget* page)
{
    auto* frame5 = addControl<QGroupBox>(page, "Frame5", "User Accounts");
    auto* listView2 = list(frame5, "ListView2", {"Username", "Email"}, "Click to select a user account");
    auto* command14 = addControl<QPushButton>(frame5, "Command14", "Access", {}, "Click to set account access rights");
    command14->hide();
    auto* layout5 = new QVBoxLayout(frame5);
    layout5->addWidget(listView2);
    layout5->addLayout(buttonRow(
        {addControl<QPushButton>(frame5, "Command9", "Add", {}, "Click to add an account"),
         addControl<QPushButton>(frame5, "Command10", "Edit", {}, "Click to edit selected account"),
         addControl<QPushButton>(frame5, "Command11", "Delete", {}, "Click to delete selected account"), command14}));

    auto* frame16 = addControl<QGroupBox>(page, "Frame16", "User Groups");
    auto* listView6 = list(frame16, "ListView6", {""}, "Select a group");
    auto* layout16 = new QVBoxLayout(frame16);
    layout16->addWidget(listView6);
    layout16->addLayout(
        buttonRow({addControl<QPushButton>(frame16, "Command32", "Add", {}, "Add a user group"),
                   addControl<QPushButton>(frame16, "Command33", "Edit", {}, "Edit selected user group"),
                   addControl<QPushButton>(frame16, "Command34", "Delete", {}, "Delete selected user group")}));

    // The user frame, over the account list while an account is added or edited.
    auto* frame6 = addControl<QGroupBox>(page, "Frame6", "%TASK% User");
    frame6->setAutoFillBackground(true);
    auto* grid6 = new QGridLayout(frame6);
    auto* text11 = addControl<QLineEdit>(frame6, "Text11", {}, {}, "Enter password");
    showStarsForCharacters(text11);
    grid6->addWidget(addControl<QLabel>(frame6, "Label10", "Username:"), 0, 0);
    grid6->addWidget(addControl<QLineEdit>(frame6, "Text10", {}, {}, "Enter username"), 0, 1);
    grid6->addWidget(addControl<QLabel>(frame6, "Label11", "Password:"), 1, 0);
    grid6->addWidget(text11, 1, 1);
    grid6->addWidget(addControl<QLabel>(frame6, "Label12", "Email:"), 2, 0);
    grid6->addWidget(addControl<QLineEdit>(frame6, "Text12", {}, {}, "Enter email address"), 2, 1);
    grid6->addWidget(addControl<QLabel>(frame6, "Label27", "Group or Individual Permissions:"), 3, 0, 1, 2);
    grid6->addWidget(addControl<QComboBox>(frame6, "Combo1"), 4, 0, 1, 2);
    grid6->addWidget(rightsList(frame6, "List3"), 5, 0, 1, 2);
    grid6->addLayout(buttonRow({addControl<QPushButton>(frame6, "Command12", "Save", {}, "Click to save changes"),
                                addControl<QPushButton>(frame6, "Command13", "Cancel", {}, "Click to cancel changes")}),
                     6, 0, 1, 2);
    frame6->hide();

    // The group frame, over the group list while a group is added or edited.
    auto* frame17 = addControl<QGroupBox>(page, "Frame17", "%GROUP%");
    frame17->setAutoFillBackground(true);
    auto* grid17 = new QGridLayout(frame17);
    grid17->addWidget(addControl<QLabel>(frame17, "Label25", "Group Name:"), 0, 0);
    grid17->addWidget(addControl<QLineEdit>(frame17, "Text19", {}, {}, "Enter a group name"), 0, 1);
    grid17->addWidget(addControl<QLabel>(frame17, "Label26", "Group Access:"), 1, 0, 1, 2);
    grid17->addWidget(rightsList(frame17, "List2"), 2, 0, 1, 2);
    grid17->addLayout(
        buttonRow({addControl<QPushButton>(frame17, "Command35", "Save", {}, "Save changes to user group"),
                   addControl<QPushButton>(frame17, "Command36", "Cancel", {}, "Cancel user group changes")}),
        3, 0, 1, 2);
    frame17->hide();

    auto* grid = new QGridLayout(page);
    grid->addWidget(frame5, 0, 0);
    grid->addWidget(frame6, 0, 0);
    grid->addWidget(frame16, 0, 1);
    grid->addWidget(frame17, 0, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
}

void Form2::buildExtensionsTab(QWidget* page)
{
    auto* frame2 = addControl<QGroupBox>(page, "Frame2", "Extensions Data");
    auto* listView1 = list(frame2, "ListView1", {"Extension Number", "Name"}, "Click to select an extension");
    auto* layout2 = new QVBoxLayout(frame2);
    layout2->addWidget(listView1);
    layout2->addLayout(buttonRow(
        {addControl<QPushButton>(frame2, "Command2", "Get From Data", {}, "Click to get extensions from call data"),
         addControl<QPushButton>(frame2, "Command3", "Add", {}, "Click to add an extension"),
         addControl<QPushButton>(frame2, "Command5", "Edit", {}, "Click to edit selected extension"),
         addControl<QPushButton>(frame2, "Command6", "Delete", {}, "Click to delete selected extension")}));

    QFrame* frame3 = panel(page, "Frame3");
    auto* layout3 = new QVBoxLayout(frame3);
    layout3->addWidget(addControl<QLabel>(frame3, "Label6", "Please Wait..."), 0, Qt::AlignCenter);
    layout3->addWidget(addControl<QLabel>(frame3, "Label7", "Building Extension List"), 0, Qt::AlignCenter);

    QFrame* frame4 = panel(page, "Frame4");
    auto* grid4 = new QGridLayout(frame4);
    auto* text8 = addControl<QLineEdit>(frame4, "Text8");
    text8->setReadOnly(true);
    auto* text9 = addControl<QLineEdit>(frame4, "Text9");
    TypingLimit::set(text9, 45);
    grid4->addWidget(addControl<QLabel>(frame4, "Label5", "Edit Extension"), 0, 0, 1, 2);
    grid4->addWidget(addControl<QLabel>(frame4, "Label8", "Number:"), 1, 0);
    grid4->addWidget(text8, 1, 1);
    grid4->addWidget(addControl<QLabel>(frame4, "Label9", "Name:"), 2, 0);
    grid4->addWidget(text9, 2, 1);
    grid4->addLayout(buttonRow({addControl<QPushButton>(frame4, "Command8", "Save"),
                                addControl<QPushButton>(frame4, "Command7", "Cancel")}),
                     3, 0, 1, 2);

    auto* grid = new QGridLayout(page);
    grid->addWidget(frame2, 0, 0, 1, 2);
    grid->addWidget(frame3, 0, 0, 1, 2, Qt::AlignCenter);
    grid->addWidget(frame4, 0, 1, Qt::AlignCenter);
}

void Form2::buildGroupsTab(QWidget* page)
{
    auto* frame18 = addControl<QGroupBox>(page, "Frame18", "Group Name");
    (new QVBoxLayout(frame18))->addWidget(list(frame18, "ListView3", {""}, "Click to select a group"));
    auto* frame19 = addControl<QGroupBox>(page, "Frame19", "Group Members");
    (new QVBoxLayout(frame19))->addWidget(list(frame19, "ListView4", {""}, ""));

    auto* frame8 = addControl<QGroupBox>(page, "Frame8", "Groups");
    frame8->setLayout(buttonRow(
        {addControl<QPushButton>(frame8, "Command19", "Add Group", {}, "Click to add a group"),
         addControl<QPushButton>(frame8, "Command20", "Add Member", {}, "Click to add a group member"),
         addControl<QPushButton>(frame8, "Command21", "Delete Group", {}, "Click to delete selected group"),
         addControl<QPushButton>(frame8, "Command22", "Delete Member", {}, "Click to delete selected group member")}));

    QFrame* frame9 = panel(page, "Frame9");
    auto* grid9 = new QGridLayout(frame9);
    grid9->addWidget(addControl<QLabel>(frame9, "Label19", "Add Group"), 0, 0, 1, 2);
    grid9->addWidget(addControl<QLabel>(frame9, "Label20", "Extension Number:"), 1, 0);
    grid9->addWidget(addControl<QLineEdit>(frame9, "Text15", {}, {}, "Enter an extension number"), 1, 1);
    grid9->addLayout(buttonRow({addControl<QPushButton>(frame9, "Command23", "Save", {}, "Click to save changes"),
                                addControl<QPushButton>(frame9, "Command24", "Cancel", {}, "Click to cancel changes")}),
                     2, 0, 1, 2);

    auto* grid = new QGridLayout(page);
    grid->addWidget(frame18, 0, 0);
    grid->addWidget(frame19, 0, 1);
    grid->addWidget(frame9, 0, 0, 1, 2, Qt::AlignCenter);
    grid->addWidget(frame8, 1, 0, 1, 2);
    grid->setRowStretch(0, 1);
}

void Form2::buildFoldersTab(QWidget* page)
{
    auto* frame10 = addControl<QGroupBox>(page, "Frame10", "Custom Reports");
    auto* row10 = new QHBoxLayout(frame10);
    row10->addWidget(addControl<QLineEdit>(frame10, "Text16", {}, {}, "Enter location of custom reports"));
    row10->addWidget(addControl<QPushButton>(frame10, "Command25", "Browse", {}, "Browse for folder"));
    auto* frame21 = addControl<QGroupBox>(page, "Frame21", "Company Docs");
    auto* row21 = new QHBoxLayout(frame21);
    row21->addWidget(addControl<QLineEdit>(frame21, "Text1"));
    row21->addWidget(addControl<QPushButton>(frame21, "Command45", "Browse", {}, "Browse for folder"));

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(frame10);
    layout->addWidget(frame21);
    layout->addStretch();
}

void Form2::buildAddressBookTab(QWidget* page)
{
    auto* frame13 = addControl<QGroupBox>(page, "Frame13", "Current Numbers");
    (new QVBoxLayout(frame13))->addWidget(list(frame13, "ListView5", {"Name", "Number"}, "Click to select number"));

    QFrame* frame14 = panel(page, "Frame14");
    auto* grid14 = new QGridLayout(frame14);
    grid14->addWidget(addControl<QLabel>(frame14, "Label22", "%TASK% Number"), 0, 0, 1, 2);
    grid14->addWidget(addControl<QLabel>(frame14, "Label23", "Name: "), 1, 0);
    grid14->addWidget(addControl<QLineEdit>(frame14, "Text17", {}, {}, "Enter a name"), 1, 1);
    grid14->addWidget(addControl<QLabel>(frame14, "Label24", "Number: "), 2, 0);
    grid14->addWidget(addControl<QLineEdit>(frame14, "Text18", {}, {}, "Enter a number"), 2, 1);
    grid14->addLayout(
        buttonRow({addControl<QPushButton>(frame14, "Command30", "Save", {}, "Click to save changes"),
                   addControl<QPushButton>(frame14, "Command31", "Cancel", {}, "Click to cancel changes")}),
        3, 0, 1, 2);

    auto* command53 = addControl<QPushButton>(page, "Command53", "Outlook");
    command53->hide();
    auto* grid = new QGridLayout(page);
    grid->addWidget(frame13, 0, 0);
    grid->addWidget(frame14, 0, 0, Qt::AlignCenter);
    grid->addLayout(
        buttonRow({addControl<QPushButton>(page, "Command26", "Add Number", {}, "Click to add a number"),
                   addControl<QPushButton>(page, "Command27", "Edit Number", {}, "Click to edit selected number"),
                   addControl<QPushButton>(page, "Command28", "Delete Number", {}, "Click to delete selected number"),
                   addControl<QPushButton>(page, "Command29", "Import CSV", {}, "Click to import CSV of numbers"),
                   command53}),
        1, 0);
}

void Form2::buildSystemTab(QWidget* page)
{
    auto* frame11 = addControl<QGroupBox>(page, "Frame11", "System Settings");
    auto* layout11 = new QVBoxLayout(frame11);
    layout11->addWidget(addControl<QCheckBox>(frame11, "Check1", "Include 'lost' calls in call records"));
    layout11->addWidget(addControl<QCheckBox>(frame11, "Check2", "Use New Style Reports"));
    layout11->addWidget(addControl<QCheckBox>(frame11, "Check10", "Compute call costs per report"));
    auto* frame12 = addControl<QGroupBox>(frame11, "Frame12", "Providers");
    auto* layout12 = new QVBoxLayout(frame12);
    layout12->addWidget(addControl<QRadioButton>(frame12, "Option4", "Use Area Codes"));
    layout12->addWidget(addControl<QRadioButton>(frame12, "Option5", "Use Provider Names"));
    layout12->addWidget(addControl<QCheckBox>(frame12, "Check11", "Show Area code in report"));
    layout11->addWidget(frame12);

    auto* frame20 = addControl<QGroupBox>(page, "Frame20", "Language and Currency");
    auto* grid20 = new QGridLayout(frame20);
    grid20->addWidget(new QLabel(QStringLiteral("Currency:"), frame20), 0, 0);
    grid20->addWidget(addControl<QComboBox>(frame20, "Combo7"), 0, 1);
    const char* languages[][2] = {{"Option9", "English"}, {"Option10", "French"},   {"Option11", "Spanish"},
                                  {"Option12", "German"},  {"Option13", "Italian"}, {"Option14", "Japanese"}};
    for (int i = 0; i < 6; ++i)
        grid20->addWidget(addControl<QRadioButton>(frame20, languages[i][0], languages[i][1]), 1 + i / 2, i % 2);

    auto* frame22 = addControl<QGroupBox>(page, "Frame22", "Debug Logging");
    auto* grid22 = new QGridLayout(frame22);
    auto* marker = Artwork::pictureLabel(frame22, QStringLiteral("Image5"), Artwork::stepMarker(QColor(205, 0, 0), 12));
    grid22->addWidget(addControl<QCheckBox>(frame22, "Check3", "Enabled?"), 0, 0, 1, 2);
    grid22->addWidget(marker, 1, 0);
    auto* label21 = addControl<QLabel>(frame22, "Label21", "Indicates this could impact on system performance.");
    label21->setWordWrap(true);
    grid22->addWidget(label21, 1, 1);
    grid22->setColumnStretch(1, 1);

    auto* frame23 = addControl<QGroupBox>(page, "Frame23", "Auto Backup");
    auto* grid23 = new QGridLayout(frame23);
    auto* check4 = addControl<QCheckBox>(frame23, "Check4", "Enabled?");
    check4->hide();
    auto* state = addControl<QLabel>(frame23, "BackupState");
    state->setWordWrap(true);
    grid23->addWidget(state, 0, 0, 1, 2);
    grid23->addLayout(buttonRow({addControl<QPushButton>(frame23, "Command47", "Enable"),
                                 addControl<QPushButton>(frame23, "Command48", "Disable")}),
                      1, 0, 1, 2);

    auto* frame29 = addControl<QGroupBox>(page, "Frame29", "Serial Commands");
    (new QVBoxLayout(frame29))->addWidget(addControl<QPlainTextEdit>(frame29, "Text22"));
    auto* frame30 = addControl<QGroupBox>(page, "Frame30", "IP Commands");
    (new QVBoxLayout(frame30))->addWidget(addControl<QPlainTextEdit>(frame30, "Text23"));

    auto* buttons = new QVBoxLayout;
    for (const auto& [name, caption] : {std::pair{"Command43", "Edit Custom Mappings"},
                                        std::pair{"Command46", "Edit Call Costings"},
                                        std::pair{"Command51", "Compute Costs"}, std::pair{"Command54", "Access Logging"}})
        buttons->addWidget(addControl<QPushButton>(page, name, caption));
    buttons->addStretch();

    auto* grid = new QGridLayout(page);
    grid->addWidget(frame11, 0, 0);
    grid->addWidget(frame20, 1, 0);
    grid->addWidget(frame22, 0, 1);
    grid->addWidget(frame23, 1, 1);
    grid->addLayout(buttons, 2, 1);
    grid->addWidget(frame29, 0, 2, 2, 1);
    grid->addWidget(frame30, 2, 2, 1, 1);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);
}

void Form2::buildReportsTab(QWidget* page)
{
    // A miniature report: the page (Shape1) with the logo (Image6), the title
    // bar (Shape2), the table header (Line2), the divide lines (Line4 ..
    // Line21), the total bar (Line3) and two column rules (Line22, Line23).
    auto* preview = addControl<QFrame>(page, "Shape1");
    preview->setFixedSize(330, 330);
    preview->setFrameShape(QFrame::Box);
    Artwork::setBackground(preview, Qt::white);
    auto* image6 = Artwork::pictureLabel(preview, QStringLiteral("Image6"),
                                         Artwork::productBanner(120, 32, Qt::white, QColor(0, 0, 128)));
    image6->move(12, 10);
    auto place = [preview](const char* name, const QRect& where, const QColor& colour) {
        auto* element = addControl<QFrame>(preview, name, {}, where);
        Artwork::setBackground(element, colour);
        return element;
    };
    place("Shape2", QRect(12, 50, 306, 26), Qt::white);
    place("Line2", QRect(12, 86, 306, 8), Qt::white);
    for (int n = 4; n <= 21; ++n)
        place(QStringLiteral("Line%1").arg(n).toLatin1().constData(), QRect(12, 106 + (n - 4) * 11, 306, 2), Qt::white);
    place("Line3", QRect(12, 306, 306, 10), Qt::white);
    place("Line22", QRect(110, 96, 1, 206), QColor(200, 200, 200));
    place("Line23", QRect(220, 96, 1, 206), QColor(200, 200, 200));

    auto* dialog = new QColorDialog(this);
    dialog->setObjectName(QStringLiteral("CommonDialog2"));
    dialog->hide();

    auto* colourButtons = new QVBoxLayout;
    for (const ReportColour& colour : ReportColours::table()) {
        static const QHash<QString, const char*> captions = {{"Command38", "Titlebar Colour"},
                                                              {"Command39", "Table Header Colour"},
                                                              {"Command40", "Table Divide Colour"},
                                                              {"Command41", "Total Bar Colour"}};
        colourButtons->addWidget(
            addControl<QPushButton>(page, colour.button.toLatin1().constData(), captions.value(colour.button)));
    }
    colourButtons->addWidget(addControl<QPushButton>(page, "Command37", "Restore Defaults"));
    colourButtons->addSpacing(16);
    auto* alignment = addControl<QWidget>(page, "Alignment");
    auto* alignRow = new QHBoxLayout(alignment);
    alignRow->setContentsMargins(0, 0, 0, 0);
    alignRow->addWidget(addControl<QLabel>(alignment, "Label43", "Text Alignment"));
    alignRow->addWidget(addControl<QRadioButton>(alignment, "Option1", "Left"));
    alignRow->addWidget(addControl<QRadioButton>(alignment, "Option2", "Centre"));
    alignRow->addWidget(addControl<QRadioButton>(alignment, "Option3", "Right"));
    alignRow->addStretch();
    colourButtons->addWidget(alignment);
    colourButtons->addStretch();
    colourButtons->addWidget(addControl<QPushButton>(page, "Command44", "Scheduled Reports"));
    colourButtons->addWidget(addControl<QPushButton>(page, "Command52", "Cover/Backing"));

    auto* layout = new QHBoxLayout(page);
    layout->addWidget(preview, 0, Qt::AlignTop);
    layout->addSpacing(16);
    layout->addLayout(colourButtons);
    layout->addStretch();
}

void Form2::buildHiddenPanels()
{
    // The permission editor, over the tabs.
    auto* frame7 = addControl<QGroupBox>(this, "Frame7", "Set Access Details");
    frame7->setGeometry(TabsPlace.adjusted(120, 20, -120, -20));
    frame7->setAutoFillBackground(true);
    auto* grid7 = new QGridLayout(frame7);
    grid7->addWidget(addControl<QLabel>(frame7, "Label13", "Set Access Details"), 0, 0);
    grid7->addWidget(addControl<QLabel>(frame7, "Label14", "User: <USERNAME>"), 1, 0);
    grid7->addWidget(rightsList(frame7, "List1"), 2, 0);
    grid7->addLayout(
        buttonRow({addControl<QPushButton>(frame7, "Command17", "Select All", {}, "Click here to select all items"),
                   addControl<QPushButton>(frame7, "Command18", "Unselect All", {}, "Click here to clear all items"),
                   addControl<QPushButton>(frame7, "Command15", "Save", {}, "Click here to save changes"),
                   addControl<QPushButton>(frame7, "Command16", "Cancel", {}, "Click here to cancel changes")}),
        3, 0);
    frame7->hide();

    // The busy panel of the cost computation.
    QFrame* frame28 = panel(this, "Frame28");
    auto* layout28 = new QVBoxLayout(frame28);
    layout28->addWidget(addControl<QLabel>(frame28, "Label40", "Calculating Call Costings"), 0, Qt::AlignCenter);
    layout28->addWidget(addControl<QLabel>(frame28, "Label39", "Please Wait..."), 0, Qt::AlignCenter);
    auto* bar28 = new QProgressBar(frame28);
    bar28->setObjectName(QStringLiteral("ProgressBar28"));
    layout28->addWidget(bar28);
    frame28->setGeometry(ClientWidth / 2 - 150, ClientHeight / 2 - 50, 300, 100);
    frame28->hide();
}

void Form2::connectHandlers()
{
    auto clicked = [this](const char* name, auto handler) {
        connect(control<QAbstractButton>(QLatin1String(name)), &QAbstractButton::clicked, this, handler);
    };
    clicked("Command1", [this] { saveAndExit(); });
    clicked("Command4", [this] { exitWithoutSaving(); });
    clicked("Command42", [this] {
        if (!granted(16))
            return;
        hide();
        showWindow<Form14>(m_session);
    });
    clicked("Command43", [this] {
        if (!granted(30))
            return;
        showWindow<Form15>(m_session);
        hide();
    });
    clicked("Command44", [this] {
        if (!granted(27))
            return;
        hide();
        showWindow<Form16>(m_session);
    });
    clicked("Command46", [this] {
        if (!granted(29))
            return;
        showWindow<Form17>(m_session);
        hide();
    });
    clicked("Command52", [this] {
        hide();
        showWindow<Form3>(m_session);
    });
    clicked("Command54", [this] { Form20::open(m_session); });
    clicked("Command51", [this] { computeCosts(); });
    clicked("Command25", [this] { browse(QStringLiteral("Text16"), QStringLiteral("Select Reports Folder")); });
    clicked("Command45", [this] { browse(QStringLiteral("Text1"), QStringLiteral("Select Company Docs Folder")); });
    clicked("Command47", [this] { setBackup(true); });
    clicked("Command48", [this] { setBackup(false); });
    clicked("Command37", [this] { restoreDefaultColours(); });
    for (const ReportColour& colour : ReportColours::table())
        connect(control<QPushButton>(colour.button), &QPushButton::clicked, this, [this, colour] { chooseColour(colour); });
    clicked("Command49", [this] { testMail(false); });
    clicked("Command50", [this] { testMail(true); });

    connect(control<QCheckBox>(QStringLiteral("Check1")), &QCheckBox::toggled, this, [](bool ticked) {
        MessageBox::show(ticked ? LostCallsOnMessage : LostCallsOffMessage, ReportsTitle,
                         MessageBox::Icon::Exclamation);
    });
    connect(control<QCheckBox>(QStringLiteral("Check3")), &QCheckBox::clicked, this, [](bool ticked) {
        if (ticked)
            MessageBox::show(DebugLoggingMessage, QStringLiteral("Debug Logging"), MessageBox::Icon::Exclamation);
    });
    connect(control<QCheckBox>(QStringLiteral("Check7")), &QCheckBox::toggled, this, [this](bool ticked) {
        control(QStringLiteral("Text7"))->setEnabled(ticked);
        control(QStringLiteral("Text13"))->setEnabled(ticked);
    });
    connect(control<QCheckBox>(QStringLiteral("Check8")), &QCheckBox::toggled, this,
            [this](bool ticked) { control(QStringLiteral("Text14"))->setEnabled(ticked); });
    for (const char* name : {"Text2", "Text3"})
        connect(control<QLineEdit>(QLatin1String(name)), &QLineEdit::textChanged, this, &Form2::updateTestMailButtons);
}

void Form2::load()
{
    for (const char* name : {"Command5", "Command6", "Command10", "Command11", "Command14", "Command27", "Command28",
                             "Command33", "Command34", "Command49", "Command50", "Text7", "Text13"})
        control(QLatin1String(name))->setEnabled(false);

    const OptionsLists lists = OptionsController::loadLists();
    showLists(lists);
    m_extensionsRead = lists.extensionsRead;
    // The account list, the user groups and the group chooser.
    QString usersError;
    onSharedDatabase([this](QString* error) { return m_users->fill(error); }, &usersError);
    // The extension groups, each row holding its group's ID.
    QString groupsError;
    onSharedDatabase([this](QString* error) { return m_directory->fill(error); }, &groupsError);

    const OptionsValues values = OptionsController::loadValues();
    showValues(values);
    control<QLabel>(QStringLiteral("Label33"))->setText(localAddress());
    const bool proxy = values.ticked(QStringLiteral("Check7"));
    control(QStringLiteral("Text7"))->setEnabled(proxy);
    control(QStringLiteral("Text13"))->setEnabled(proxy);
    control(QStringLiteral("Text14"))->setEnabled(values.ticked(QStringLiteral("Check8")));

    control(QStringLiteral("Command54"))->setEnabled(AccessLogService::mayOpen(m_session.LoggedInUser));
    applyRights();
}

void Form2::showLists(const OptionsLists& lists)
{
    control<QLabel>(QStringLiteral("Label3"))->setText(lists.siteCount ? QString::number(*lists.siteCount) : QString());
    control<QTreeWidget>(QStringLiteral("ListView1"))->addTopLevelItems(rowItems(lists.extensions));
    control<QTreeWidget>(QStringLiteral("ListView5"))->addTopLevelItems(rowItems(lists.addressBook));
}

void Form2::showValues(const OptionsValues& values)
{
    for (auto it = values.entries.begin(); it != values.entries.end(); ++it) {
        auto* list = control<QComboBox>(it.key());
        list->clear();
        list->addItems(it.value());
    }
    for (auto it = values.texts.begin(); it != values.texts.end(); ++it) {
        QWidget* widget = control(it.key());
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            edit->setText(it.value());
        else if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
            text->setPlainText(QString(it.value()).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        else if (auto* list = qobject_cast<QComboBox*>(widget))
            list->setCurrentIndex(it.value().isEmpty() ? -1 : list->findText(it.value(), Qt::MatchExactly));
    }
    // In the order the settings are read, so a tick's own handler runs as the load reaches it.
    for (const QString& name : OptionsSettings::loadOrder()) {
        for (const QString& name2 : OptionsSettings::find(name)->controls) {
            if (values.ticks.contains(name2))
                setTicked(control<QAbstractButton>(name2), values.ticks.value(name2));
        }
    }
    setBackup(values.ticked(QStringLiteral("Check4")));
    for (auto it = values.colours.begin(); it != values.colours.end(); ++it)
        paintColour(it.key(), it.value());
}

OptionsValues Form2::shownValues() const
{
    OptionsValues values;
    QStringList controls{QStringLiteral("Text22"), QStringLiteral("Text23"), QStringLiteral("Check4")};
    for (const OptionsSetting& setting : OptionsSettings::table())
        controls += setting.controls;
    for (const QString& name : controls) {
        QWidget* widget = control(name);
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            values.texts[name] = edit->text();
        else if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
            values.texts[name] = text->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        else if (auto* list = qobject_cast<QComboBox*>(widget))
            values.texts[name] = list->currentText();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            values.ticks[name] = button->isChecked();
    }
    for (const ReportColour& colour : ReportColours::table())
        values.colours[colour.value] = previewColour(colour.value);
    return values;
}

QList<ListRow> Form2::extensionRows() const
{
    QList<ListRow> rows;
    const auto* list = control<QTreeWidget>(QStringLiteral("ListView1"));
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.append({list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1)});
    return rows;
}

bool Form2::granted(int position) const
{
    return m_session.AccessRights.HasRight(position);
}

void Form2::applyRights()
{
    const RightsEffect effect = OptionsController::rightsEffect(m_session.AccessRights);
    for (auto it = effect.visible.begin(); it != effect.visible.end(); ++it)
        control(it.key())->setVisible(it.value());
    for (auto it = effect.enabled.begin(); it != effect.enabled.end(); ++it)
        control(it.key())->setEnabled(it.value());
    int firstOn = -1;
    for (int tab = 0; tab < m_tabs->count(); ++tab) {
        const bool on = effect.tabs.value(tab, true);
        // The tab strip alone: the page's controls keep their own enabled state.
        m_tabs->tabBar()->setTabEnabled(tab, on);
        if (on && firstOn < 0)
            firstOn = tab;
    }
    // No tab to open: the tab strip goes.
    m_tabs->setVisible(firstOn >= 0);
    if (firstOn >= 0)
        m_tabs->setCurrentIndex(firstOn);
}

void Form2::LockOptionsControls()
{
    setLocked(true);
}

void Form2::UnlockOptionsControls()
{
    setLocked(false);
}

void Form2::setLocked(bool locked)
{
    for (const QString& name : OptionsController::lockedControls())
        control(name)->setEnabled(!locked);
}

void Form2::saveAndExit()
{
    if (!granted(26))
        return;
    const OptionsValues values = shownValues();
    if (const std::optional<EntryProblem> problem = OptionsController::checkEntries(values)) {
        m_tabs->setCurrentIndex(problem->tab);
        MessageBox::show(problem->message, SaveSettingsTitle, MessageBox::Icon::Exclamation);
        QWidget* box = control(problem->control);
        box->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(box))
            edit->selectAll();
        return;
    }
    const SaveReport report =
        OptionsController::save(m_session.LoggedInUser, values, extensionRows(), m_extensionsRead);
    if (!report.complete()) {
        MessageBox::show(report.message(), SaveSettingsTitle, MessageBox::Icon::Exclamation);
        return;
    }
    MessageBox::show(SettingsSavedMessage, SaveSettingsTitle, MessageBox::Icon::Information);
    Forms::Unload(this);
}

void Form2::exitWithoutSaving()
{
    if (OptionsController::exitWithoutSaving(SettingsChanged))
        Forms::Unload(this);
}

// Fills tblcostcount on a worker while Frame28 shows how far it is; the
// window's controls are disabled and its close refused meanwhile.
void Form2::computeCosts()
{
    if (!granted(34) || !askToComputeCosts())
        return;
    auto* frame28 = control<QFrame>(QStringLiteral("Frame28"));
    auto* bar = control<QProgressBar>(QStringLiteral("ProgressBar28"));
    bar->setRange(0, 0);
    frame28->show();
    frame28->raise();
    const QString billing = readProductValue(QStringLiteral("Billing"));
    Job* job = Job::start(this, programDatabaseSettings(), [billing](JobContext& context) {
        const ComputeCostsResult result = computeCostsOn(context.connectionName(), billing,
            [&context](int done, int total) { context.progress(done, total); });
        return result.ok ? JobResult::done(result.rows) : JobResult::failed(result.error);
    }, {frame28});
    connect(job, &Job::progressed, bar, [bar](qint64 done, qint64 total) {
        bar->setRange(0, static_cast<int>(total));
        bar->setValue(static_cast<int>(done));
    });
    connect(job, &Job::finished, this, [frame28](const JobResult& result) {
        frame28->hide();
        if (!result.ok)
            MessageBox::show(computeCostsFailedText(result.error), ComputeCostsTitle, MessageBox::Icon::Exclamation);
    });
}

void Form2::browse(const QString& boxName, const QString& prompt)
{
    if (!granted(31))
        return;
    const QString folder = BrowseForFolder(this, prompt);
    if (!folder.isEmpty())
        control<QLineEdit>(boxName)->setText(folder);
}

void Form2::setBackup(bool enabled)
{
    control<QCheckBox>(QStringLiteral("Check4"))->setChecked(enabled);
    control<QLabel>(QStringLiteral("BackupState"))->setText(enabled ? BackupOnText : BackupOffText);
}

void Form2::chooseColour(const ReportColour& colour)
{
    if (!granted(36))
        return;
    const QColor picked = m_chooseColour(previewColour(colour.value));
    if (ReportColours::applies(picked))
        paintColour(colour.value, picked);
}

void Form2::restoreDefaultColours()
{
    if (!granted(36))
        return;
    for (const ReportColour& colour : ReportColours::table())
        paintColour(colour.value, *ReportColours::colourFromText(colour.defaultText));
}

void Form2::paintColour(const QString& value, const QColor& colour)
{
    for (const ReportColour& c : ReportColours::table()) {
        if (c.value != value)
            continue;
        const QStringList elements = c.element == QLatin1String("Line4") ? ReportColours::divideLines()
                                                                         : QStringList{c.element};
        for (const QString& element : elements)
            Artwork::setBackground(control(element), colour);
    }
}

QColor Form2::previewColour(const QString& value) const
{
    for (const ReportColour& c : ReportColours::table()) {
        if (c.value == value)
            return control(c.element)->palette().color(QPalette::Window);
    }
    return {};
}

void Form2::updateTestMailButtons()
{
    const bool ready = !control<QLineEdit>(QStringLiteral("Text2"))->text().isEmpty() &&
                       !control<QLineEdit>(QStringLiteral("Text3"))->text().isEmpty();
    control(QStringLiteral("Command49"))->setEnabled(ready);
    control(QStringLiteral("Command50"))->setEnabled(ready);
}

void Form2::testMail(bool attachLogo)
{
    if (!granted(16))
        return;
    MailValues values;
    values.server = control<QLineEdit>(QStringLiteral("Text2"))->text();
    values.port = control<QLineEdit>(QStringLiteral("Text3"))->text();
    values.user = control<QLineEdit>(QStringLiteral("Text4"))->text();
    values.password = control<QLineEdit>(QStringLiteral("Text5"))->text();
    values.from = control<QLineEdit>(QStringLiteral("Text6"))->text();
    values.authenticate = control<QCheckBox>(QStringLiteral("Check6"))->isChecked();
    values.ssl = control<QCheckBox>(QStringLiteral("Check5"))->isChecked();
    const TestMail::Result result = TestMail::send(values, attachLogo);
    switch (result.outcome) {
    case TestMail::Outcome::Sent:
        MessageBox::show(TestMailSentMessage, ReportsTitle, MessageBox::Icon::Information);
        break;
    case TestMail::Outcome::NoSite:
        MessageBox::show(NoSiteMessage, ReportsTitle, MessageBox::Icon::Exclamation);
        break;
    case TestMail::Outcome::NoDatabase:
        MessageBox::show(QStringLiteral("The test email was not sent: the site could not be read. %1").arg(result.error),
                         ReportsTitle, MessageBox::Icon::Exclamation);
        break;
    case TestMail::Outcome::BadSettings:
    case TestMail::Outcome::SendFailed:
        MessageBox::show(QStringLiteral("The test email was not sent: %1").arg(result.error), ReportsTitle,
                         MessageBox::Icon::Exclamation);
        break;
    }
}

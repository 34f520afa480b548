#include "reports/sites/Form15.h"

#include "platform/MessageBox.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/WindowHeader.h"
#include "reports/sites/FieldMarker.h"
#include "reports/sites/ImporterSettings.h"
#include "shared/AccessLog.h"
#include "shared/Database.h"
#include "shared/WindowHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

constexpr int ClientWidth = 720;
constexpr int ClientHeight = 650;
// The mapping area, which the importer panel covers when shown.
const QRect MappingArea(8, 190, ClientWidth - 16, 404);

QString controlName(const char* kind, int number)
{
    return QLatin1String(kind) + QString::number(number);
}

QPushButton* button(QWidget* parent, const char* kind, int number, const QString& caption, const QRect& at)
{
    return addControl<QPushButton>(parent, controlName(kind, number), caption, at);
}

QLabel* label(QWidget* parent, int number, const QString& caption, const QRect& at)
{
    return addControl<QLabel>(parent, controlName("Label", number), caption, at);
}

QLineEdit* box(QWidget* parent, int number, const QRect& at)
{
    return addControl<QLineEdit>(parent, controlName("Text", number), {}, at);
}

QColor markerColour(FieldLayoutEditor::Marker marker)
{
    switch (marker) {
    case FieldLayoutEditor::Marker::Chosen:
        return FieldMarker::Chosen;
    case FieldLayoutEditor::Marker::Mapped:
        return FieldMarker::Mapped;
    case FieldLayoutEditor::Marker::NotMapped:
        break;
    }
    return FieldMarker::NotMapped;
}

void showFailure(const QString& text)
{
    MessageBox::show(text, ReportsTitle, MessageBox::Icon::Exclamation);
}

} // namespace

Form15::Form15(Session& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_permitted(session.AccessRights.HasRight(MappingsRight))
{
    InitCommonControlsVB();
    WindowHeader::setUpWindow(this, QStringLiteral("Orvane Reports Tool - Custom Mappings"), {ClientWidth, ClientHeight});
    WindowHeader::addBanner(this);
    WindowHeader::addProductPicture(this, 208);
    WindowHeader::addTitle(this);
    WindowHeader::addRule(this);

    buildMappingArea();
    buildImporterPanel();

    WindowHeader::addRule(this, "Line2", ClientHeight - 50);
    auto* command1 = button(this, "Command", 1, QStringLiteral("Exit Mapping Screen"),
                            {ClientWidth - 192, ClientHeight - 40, 180, 32});
    command1->setToolTip(QStringLiteral("Close and save changes"));
    connectCloseButton(command1, this);
    returnsToOptionsForm(this);

    if (m_permitted)
        load();
}

void Form15::buildMappingArea()
{
    // The layout list with its buttons beside it.
    m_listView1 = new QTreeWidget(this);
    m_listView1->setObjectName(QStringLiteral("ListView1"));
    m_listView1->setGeometry(12, 68, 560, 114);
    m_listView1->setHeaderHidden(true);
    m_listView1->setRootIsDecorated(false);
    m_listView1->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* command4 = button(this, "Command", 4, QStringLiteral("Select"), {584, 68, 124, 30});
    m_command7 = button(this, "Command", 7, QStringLiteral("Delete"), {584, 104, 124, 30});
    m_command7->setEnabled(false);
    auto* command8 = button(this, "Command", 8, QStringLiteral("Importer"), {584, 140, 124, 30});

    m_frame1 = new QGroupBox(QStringLiteral("Data Value Mapping"), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setGeometry(MappingArea);

    label(m_frame1, 2, QStringLiteral("Mapping Name:"), {12, 28, 100, 24});
    m_text1 = box(m_frame1, 1, {114, 28, 260, 24});
    m_text1->setMaxLength(FieldLayoutTable::NameLength);
    auto* siteCaption = new QLabel(QStringLiteral("Site:"), m_frame1);
    siteCaption->setGeometry(452, 28, 34, 24);
    m_combo1 = new QComboBox(m_frame1);
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_combo1->setGeometry(488, 28, 80, 24);
    m_combo1->setToolTip(QStringLiteral("The site whose raw lines are fetched"));
    m_command2 = button(m_frame1, "Command", 2, QStringLiteral("Get Data"), {576, 26, 112, 28});

    // The sample line in a fixed-width font, so the columns line up.
    m_text2 = box(m_frame1, 2, {12, 66, 612, 30});
    m_text2->setReadOnly(true);
    m_text2->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text2->setToolTip(QStringLiteral("Select the characters of the chosen field, then press Map To Field"));
    m_command11 = button(m_frame1, "Command", 11, QStringLiteral(">"), {632, 60, 56, 21});
    m_command12 = button(m_frame1, "Command", 12, QStringLiteral("<"), {632, 82, 56, 21});

    // The fifteen fields: 1 to 8 in the left column, 9 to 15 in the right.
    constexpr int Top = 136;
    constexpr int RowHeight = 30;
    const int columnX[2] = {12, 356};
    for (int column = 0; column < 2; ++column) {
        const int x = columnX[column];
        for (const auto& [text, offset] : {std::pair{"Start", 156}, std::pair{"Finish", 214}}) {
            auto* heading = new QLabel(QLatin1String(text), m_frame1);
            heading->setGeometry(x + offset, Top - 22, 54, 18);
            heading->setAlignment(Qt::AlignCenter);
        }
    }
    for (int k = 1; k <= FieldLayoutEditor::FieldCount; ++k) {
        const int column = k <= 8 ? 0 : 1;
        const int row = column == 0 ? k - 1 : k - 9;
        const int x = columnX[column];
        const int y = Top + row * RowHeight;
        QLabel* caption = label(m_frame1, k + 2, FieldLayoutEditor::field(k).caption + QLatin1Char(':'), {x, y, 150, 24});
        caption->setCursor(Qt::PointingHandCursor);
        caption->setToolTip(QStringLiteral("Click to choose this field for mapping"));
        caption->installEventFilter(this);
        m_labels[k - 1] = caption;
        m_starts[k - 1] = box(m_frame1, 2 * k + 1, {x + 156, y, 54, 24});
        m_finishes[k - 1] = box(m_frame1, 2 * k + 2, {x + 214, y, 54, 24});
        m_markers[k - 1] = new FieldMarker(m_frame1);
        m_markers[k - 1]->setObjectName(controlName("Shape", k));
        m_markers[k - 1]->move(x + 278, y + 5);
        connect(m_starts[k - 1], &QLineEdit::textEdited, this, [this, k](const QString& text) { m_editor.setStart(k, text); });
        connect(m_finishes[k - 1], &QLineEdit::textEdited, this, [this, k](const QString& text) { m_editor.setFinish(k, text); });
    }

    const int buttonsY = Top + 7 * RowHeight + 2;
    m_command3 = button(m_frame1, "Command", 3, QStringLiteral("Map To Field"), {columnX[1], buttonsY, 108, 30});
    // A click must not take the focus from the sample line: losing it clears
    // the selection the button is about to map.
    m_command3->setFocusPolicy(Qt::TabFocus);
    m_command5 = button(m_frame1, "Command", 5, QStringLiteral("Reset Fields"), {columnX[1] + 114, buttonsY, 108, 30});
    m_command6 = button(m_frame1, "Command", 6, QStringLiteral("Save Mapping"), {columnX[1] + 228, buttonsY, 108, 30});

    // Disabled until "Select" starts the editor.
    for (QWidget* w : std::initializer_list<QWidget*>{m_text1, m_text2, m_combo1, m_command2, m_command11, m_command12,
                                                      m_command3, m_command5, m_command6})
        w->setEnabled(false);
    for (int i = 0; i < FieldLayoutEditor::FieldCount; ++i) {
        m_starts[i]->setEnabled(false);
        m_finishes[i]->setEnabled(false);
    }

    connect(m_listView1, &QTreeWidget::itemSelectionChanged, this, &Form15::listClicked);
    connect(command4, &QPushButton::clicked, this, &Form15::loadFieldMapping);
    connect(m_command7, &QPushButton::clicked, this, &Form15::deleteLayout);
    connect(command8, &QPushButton::clicked, this, &Form15::showImporterPanel);
    connect(m_text1, &QLineEdit::textEdited, this, [this](const QString& text) { m_editor.setName(text); });
    connect(m_command2, &QPushButton::clicked, this, &Form15::getData);
    connect(m_command11, &QPushButton::clicked, this, &Form15::nextLine);
    connect(m_command12, &QPushButton::clicked, this, &Form15::previousLine);
    connect(m_command3, &QPushButton::clicked, this, &Form15::mapSelectionToField);
    connect(m_command5, &QPushButton::clicked, this, &Form15::resetFields);
    connect(m_command6, &QPushButton::clicked, this, &Form15::saveFieldMapping);
}

void Form15::buildImporterPanel()
{
    m_frame2 = new QFrame(this);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    m_frame2->setFrameShape(QFrame::NoFrame);
    m_frame2->setGeometry(MappingArea);
    m_frame2->setAutoFillBackground(true);
    m_frame2->hide();

    auto* label18 = label(m_frame2, 18,
                          QStringLiteral("These settings control how the Importer Service maps data. Each data value "
                                         "must have a comma position where data can be found, for example:"),
                          {4, 4, MappingArea.width() - 8, 40});
    label18->setWordWrap(true);
    auto* label19 = label(m_frame2, 19, QStringLiteral("01/01/2011,10:21,00:04:21,1234,,,,"), {24, 46, 400, 20});
    label19->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    label(m_frame2, 20, QStringLiteral("Date would be 1, time would be 2, etc."), {4, 68, 400, 20});

    auto* frame3 = new QGroupBox(QStringLiteral("Data Items"), m_frame2);
    frame3->setObjectName(QStringLiteral("Frame3"));
    frame3->setGeometry(4, 94, 440, 306);
    constexpr int RowHeight = 25;
    for (int key = 0; key < ImporterSettings::KeyCount; ++key) {
        const int column = key < 11 ? 0 : 1;
        const int row = column == 0 ? key : key - 11;
        const int x = column == 0 ? 12 : 232;
        const int y = 26 + row * RowHeight;
        label(frame3, 21 + key, ImporterSettings::caption(key) + QLatin1Char(':'), {x, y, 120, 22});
        m_columns[key] = box(frame3, 33 + key, {x + 124, y, 60, 22});
    }

    m_check1 = new QCheckBox(QStringLiteral("Enable Importer Service"), m_frame2);
    m_check1->setObjectName(QStringLiteral("Check1"));
    m_check1->setGeometry(464, 110, 220, 24);
    m_check2 = new QCheckBox(QStringLiteral("Create CSV File"), m_frame2);
    m_check2->setObjectName(QStringLiteral("Check2"));
    m_check2->setGeometry(464, 140, 220, 24);

    auto* command9 = button(m_frame2, "Command", 9, QStringLiteral("Save Changes"), {464, 366, 108, 30});
    auto* command10 = button(m_frame2, "Command", 10, QStringLiteral("Cancel"), {580, 366, 108, 30});
    connect(command9, &QPushButton::clicked, this, &Form15::saveImporterSettings);
    connect(command10, &QPushButton::clicked, m_frame2, &QWidget::hide);
}

void Form15::load()
{
    QStringList items;
    if (!report(m_editor.listItems(&items)))
        items = QStringList{FieldLayoutEditor::CreateNew};
    for (const QString& item : items)
        m_listView1->addTopLevelItem(new QTreeWidgetItem(QStringList{item}));

    const ImporterSettings::Values values = ImporterSettings::load(ImporterSettings::importerFolder());
    for (int key = 0; key < ImporterSettings::KeyCount; ++key)
        m_columns[key]->setText(values.columns[key]);
    m_check1->setChecked(values.importerOn);
    m_check2->setChecked(values.collectToCsv);

    QStringList sites;
    if (report(m_editor.siteItems(&sites)))
        m_combo1->addItems(sites);
    m_combo1->setCurrentIndex(-1);
}

void Form15::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown without the right: say so and go back.
    if (!m_permitted) {
        QTimer::singleShot(0, this, [this] {
            showFailure(NotPermitted);
            Forms::Unload(this);
        });
    }
}

bool Form15::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (int k = 1; k <= FieldLayoutEditor::FieldCount; ++k) {
            if (watched == m_labels[k - 1]) {
                m_editor.chooseField(k);
                showEditor();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool Form15::report(const FieldLayoutEditor::Result& result)
{
    if (!result.done && !result.message.isEmpty())
        showFailure(result.message);
    return result.done;
}

QString Form15::selectedItem() const
{
    const QList<QTreeWidgetItem*> selected = m_listView1->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

void Form15::showEditor()
{
    if (m_text1->text() != m_editor.name())
        m_text1->setText(m_editor.name());
    if (m_text2->text() != m_editor.sampleLine()) {
        m_text2->setText(m_editor.sampleLine());
        m_text2->setCursorPosition(0);
    }
    for (int k = 1; k <= FieldLayoutEditor::FieldCount; ++k) {
        if (m_starts[k - 1]->text() != m_editor.start(k))
            m_starts[k - 1]->setText(m_editor.start(k));
        if (m_finishes[k - 1]->text() != m_editor.finish(k))
            m_finishes[k - 1]->setText(m_editor.finish(k));
        m_markers[k - 1]->setColour(markerColour(m_editor.marker(k)));
    }
}

void Form15::enableEditor()
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_text1, m_text2, m_combo1, m_command2, m_command3, m_command5,
                                                      m_command6})
        w->setEnabled(true);
    for (int i = 0; i < FieldLayoutEditor::FieldCount; ++i) {
        m_starts[i]->setEnabled(true);
        m_finishes[i]->setEnabled(true);
    }
}

void Form15::listClicked()
{
    const QString item = selectedItem();
    m_command7->setEnabled(!item.isEmpty() && item != FieldLayoutEditor::CreateNew);
}

void Form15::loadFieldMapping()
{
    const QString item = selectedItem();
    if (!m_permitted || item.isEmpty() || !report(m_editor.select(item)))
        return;
    enableEditor();
    if (item == FieldLayoutEditor::CreateNew) {
        m_command11->setEnabled(false);
        m_command12->setEnabled(false);
    }
    showEditor();
}

void Form15::deleteLayout()
{
    const QString item = selectedItem();
    if (!m_permitted || !report(m_editor.remove(item)))
        return;
    for (int i = m_listView1->topLevelItemCount() - 1; i >= 0; --i) {
        if (m_listView1->topLevelItem(i)->text(0) == item)
            delete m_listView1->takeTopLevelItem(i);
    }
}

void Form15::getData()
{
    if (!m_permitted || !report(m_editor.firstSample(m_combo1->currentText())))
        return;
    m_command11->setEnabled(true);
    m_command12->setEnabled(true);
    showEditor();
}

void Form15::nextLine()
{
    if (m_permitted && report(m_editor.nextSample(m_combo1->currentText())))
        showEditor();
}

void Form15::previousLine()
{
    if (m_permitted && report(m_editor.previousSample(m_combo1->currentText())))
        showEditor();
}

void Form15::mapSelectionToField()
{
    m_editor.mapSelection(m_text2->selectionStart(), int(m_text2->selectedText().size()));
    showEditor();
}

void Form15::resetFields()
{
    m_editor.resetFields();
    showEditor();
}

void Form15::saveFieldMapping()
{
    if (!m_permitted || m_editor.name().isEmpty())
        return;
    const QString fault = m_editor.saveFault();
    if (!fault.isEmpty()) {
        showFailure(fault);
        return;
    }
    if (m_editor.missingStart()) {
        MessageBox::show(FieldLayoutEditor::Incomplete, FieldLayoutEditor::IncompleteTitle, MessageBox::Icon::Critical);
    }
    bool added = false;
    if (!report(m_editor.save(m_session.LoggedInUser, &added)))
        return;
    if (added)
        m_listView1->addTopLevelItem(new QTreeWidgetItem(QStringList{m_editor.storedName()}));
    showEditor();
}

void Form15::showImporterPanel()
{
    m_frame2->show();
    m_frame2->raise();
}

void Form15::saveImporterSettings()
{
    if (!m_permitted)
        return;
    ImporterSettings::Values values;
    for (int key = 0; key < ImporterSettings::KeyCount; ++key)
        values.columns[key] = m_columns[key]->text();
    values.importerOn = m_check1->isChecked();
    values.collectToCsv = m_check2->isChecked();
    QString error;
    if (!ImporterSettings::save(ImporterSettings::importerFolder(), values, &error)) {
        showFailure(error);
        return;
    }
    const QString user = m_session.LoggedInUser;
    if (!onSharedDatabase([&user](QString* error) { return WriteAccessLog(user, AccessLogEvent::SavedCsvSettings, error); },
                          &error)) {
        showFailure(QStringLiteral("The CSV settings were saved, but the access log row could not be written.\n") + error);
    }
    m_frame2->hide();
}

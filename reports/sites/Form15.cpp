/*
 * Runs the layout editor window: the list of stored layouts, an editing area of fifteen fields,
 * and a panel of importer column settings. The widgets hold no layout state of their own. m_editor
 * keeps the name, sample line, start and finish texts and markers. Each action calls m_editor,
 * then showEditor copies its state back into the widgets. Typing travels the other way through
 * textEdited. The editing controls stay disabled until Command4 selects a layout or the create-new
 * item, and the line-stepping buttons further wait for getData.
 */
#include "reports/sites/Form15.h"

#include "ui_Form15.h"

#include "platform/MessageBox.h"
#include "platform/gui/Forms.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/UnreadLists.h"
#include "reports/common/WindowHeader.h"
#include "reports/sites/FieldMarker.h"
#include "reports/sites/ImporterSettings.h"
#include "shared/AccessLog.h"
#include "shared/Database.h"
#include "shared/Rights.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QTimer>

namespace Reports {

namespace {

// A field's caption, start and finish boxes and marker, in field order.
struct FieldControls {
    QLabel* Ui::Form15::*label;
    QLineEdit* Ui::Form15::*start;
    QLineEdit* Ui::Form15::*finish;
    FieldMarker* Ui::Form15::*marker;
};
// Row k-1 holds field k. wireMappingArea copies these into m_labels, m_starts, m_finishes and
// m_markers, so later code indexes arrays instead of naming widgets.
const FieldControls Fields[FieldLayoutEditor::FieldCount] = {
    {&Ui::Form15::Label3, &Ui::Form15::Text3, &Ui::Form15::Text4, &Ui::Form15::Shape1},
    {&Ui::Form15::Label4, &Ui::Form15::Text5, &Ui::Form15::Text6, &Ui::Form15::Shape2},
    {&Ui::Form15::Label5, &Ui::Form15::Text7, &Ui::Form15::Text8, &Ui::Form15::Shape3},
    {&Ui::Form15::Label6, &Ui::Form15::Text9, &Ui::Form15::Text10, &Ui::Form15::Shape4},
    {&Ui::Form15::Label7, &Ui::Form15::Text11, &Ui::Form15::Text12, &Ui::Form15::Shape5},
    {&Ui::Form15::Label8, &Ui::Form15::Text13, &Ui::Form15::Text14, &Ui::Form15::Shape6},
    {&Ui::Form15::Label9, &Ui::Form15::Text15, &Ui::Form15::Text16, &Ui::Form15::Shape7},
    {&Ui::Form15::Label10, &Ui::Form15::Text17, &Ui::Form15::Text18, &Ui::Form15::Shape8},
    {&Ui::Form15::Label11, &Ui::Form15::Text19, &Ui::Form15::Text20, &Ui::Form15::Shape9},
    {&Ui::Form15::Label12, &Ui::Form15::Text21, &Ui::Form15::Text22, &Ui::Form15::Shape10},
    {&Ui::Form15::Label13, &Ui::Form15::Text23, &Ui::Form15::Text24, &Ui::Form15::Shape11},
    {&Ui::Form15::Label14, &Ui::Form15::Text25, &Ui::Form15::Text26, &Ui::Form15::Shape12},
    {&Ui::Form15::Label15, &Ui::Form15::Text27, &Ui::Form15::Text28, &Ui::Form15::Shape13},
    {&Ui::Form15::Label16, &Ui::Form15::Text29, &Ui::Form15::Text30, &Ui::Form15::Shape14},
    {&Ui::Form15::Label17, &Ui::Form15::Text31, &Ui::Form15::Text32, &Ui::Form15::Shape15},
};

// The importer's column boxes, in the order of its keys.
QLineEdit* Ui::Form15::*const ColumnBoxes[ImporterSettings::KeyCount] = {&Ui::Form15::Text33, &Ui::Form15::Text34, &Ui::Form15::Text35, &Ui::Form15::Text36, &Ui::Form15::Text37, &Ui::Form15::Text38, &Ui::Form15::Text39, &Ui::Form15::Text40, &Ui::Form15::Text41, &Ui::Form15::Text42, &Ui::Form15::Text43, &Ui::Form15::Text44, &Ui::Form15::Text45, &Ui::Form15::Text46, &Ui::Form15::Text47};

// Turns the editor's marker state into a FieldMarker colour; any state other than Chosen or Mapped
// is drawn as not mapped.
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

// Failures in this window are shown this way, under the reports title with an exclamation icon.
void showFailure(const QString& text)
{
    MessageBox::show(text, ReportsTitle, MessageBox::Icon::Exclamation);
}

} // namespace

// Wiring is done for every user, and only the data load depends on the right. A window opened
// without it therefore shows empty, disabled controls until showEvent closes it.
Form15::Form15(Session& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_permitted(session.AccessRights.HasRight(Right::CustomMappings)), m_ui(std::make_unique<Ui::Form15>())
{
    m_ui->setupUi(this);
    WindowHeader::setUp(this, *m_ui);

    wireMappingArea();
    wireImporterPanel();
    connectCloseButton(m_ui->Command1, this);
    returnsToOptionsForm(this);

    if (m_permitted)
        load();
}

Form15::~Form15() = default;

void Form15::wireMappingArea()
{
    m_ui->Command7->setEnabled(false);
    // The name box accepts no more characters than the table's name column holds.
    m_ui->Text1->setMaxLength(FieldLayoutTable::NameLength);
    // The sample line in a fixed-width font, so the columns line up.
    m_ui->Text2->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    // Field numbers k run from 1 to FieldCount, as the editor counts them; the widget arrays are
    // indexed by k - 1.
    for (int k = 1; k <= FieldLayoutEditor::FieldCount; ++k) {
        const FieldControls& field = Fields[k - 1];
        m_labels[k - 1] = (*m_ui).*field.label;
        m_starts[k - 1] = (*m_ui).*field.start;
        m_finishes[k - 1] = (*m_ui).*field.finish;
        m_markers[k - 1] = (*m_ui).*field.marker;
        // The captions act as buttons: eventFilter turns a left press on one into choosing that
        // field.
        m_labels[k - 1]->installEventFilter(this);
        // textEdited fires only when the user types, not on setText, so showEditor's updates are
        // not fed back into the editor.
        connect(m_starts[k - 1], &QLineEdit::textEdited, this, [this, k](const QString& text) { m_editor.setStart(k, text); });
        connect(m_finishes[k - 1], &QLineEdit::textEdited, this, [this, k](const QString& text) { m_editor.setFinish(k, text); });
    }

    // Disabled until "Select" starts the editor.
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->Text1, m_ui->Text2, m_ui->Combo1, m_ui->Command2,
                                                      m_ui->Command11, m_ui->Command12, m_ui->Command3, m_ui->Command5,
                                                      m_ui->Command6})
        w->setEnabled(false);
    for (int i = 0; i < FieldLayoutEditor::FieldCount; ++i) {
        m_starts[i]->setEnabled(false);
        m_finishes[i]->setEnabled(false);
    }

    // A change of selection only toggles Delete; loading waits for Command4.
    connect(m_ui->ListView1, &QTreeWidget::itemSelectionChanged, this, &Form15::listClicked);
    connect(m_ui->Command4, &QPushButton::clicked, this, &Form15::loadFieldMapping);
    connect(m_ui->Command7, &QPushButton::clicked, this, &Form15::deleteLayout);
    connect(m_ui->Command8, &QPushButton::clicked, this, &Form15::showImporterPanel);
    connect(m_ui->Text1, &QLineEdit::textEdited, this, [this](const QString& text) { m_editor.setName(text); });
    connect(m_ui->Command2, &QPushButton::clicked, this, &Form15::getData);
    connect(m_ui->Command11, &QPushButton::clicked, this, &Form15::nextLine);
    connect(m_ui->Command12, &QPushButton::clicked, this, &Form15::previousLine);
    connect(m_ui->Command3, &QPushButton::clicked, this, &Form15::mapSelectionToField);
    connect(m_ui->Command5, &QPushButton::clicked, this, &Form15::resetFields);
    connect(m_ui->Command6, &QPushButton::clicked, this, &Form15::saveFieldMapping);
}

void Form15::wireImporterPanel()
{
    // The importer panel covers the mapping area when shown.
    m_ui->Frame2->hide();
    m_ui->Label19->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The boxes follow ImporterSettings' key order, which load and saveImporterSettings both index
    // by.
    for (int key = 0; key < ImporterSettings::KeyCount; ++key)
        m_columns[key] = (*m_ui).*ColumnBoxes[key];
    connect(m_ui->Command9, &QPushButton::clicked, this, &Form15::saveImporterSettings);
    // Command10 only hides the panel; values typed into its boxes stay there unsaved.
    connect(m_ui->Command10, &QPushButton::clicked, m_ui->Frame2, &QWidget::hide);
}

// Refills the list from the editor. When listing fails, the list still offers the create-new item
// alone, so a new layout can be made. The editor's result is returned, and each caller decides how
// to report it.
FieldLayoutEditor::Result Form15::loadList()
{
    QStringList items;
    const FieldLayoutEditor::Result listed = m_editor.listItems(&items);
    if (!listed.done)
        items = QStringList{FieldLayoutEditor::CreateNew};
    m_ui->ListView1->clear();
    for (const QString& item : items)
        m_ui->ListView1->addTopLevelItem(new QTreeWidgetItem(QStringList{item}));
    return listed;
}

void Form15::load()
{
    // What cannot be read is said once, as the window opens.
    UnreadLists unread;
    const FieldLayoutEditor::Result layouts = loadList();
    if (!layouts.done)
        unread.add(QStringLiteral("the stored layouts"), layouts.message);

    // ImporterSettings::load gives no error report, so nothing from it joins the unread list.
    const ImporterSettings::Values values = ImporterSettings::load(ImporterSettings::importerFolder());
    for (int key = 0; key < ImporterSettings::KeyCount; ++key)
        m_columns[key]->setText(values.columns[key]);
    m_ui->Check1->setChecked(values.importerOn);
    m_ui->Check2->setChecked(values.collectToCsv);

    QStringList sites;
    const FieldLayoutEditor::Result listed = m_editor.siteItems(&sites);
    if (listed.done)
        m_ui->Combo1->addItems(sites);
    else
        unread.add(QStringLiteral("the sites"), listed.message);
    // No site is preselected, so Get Data passes Combo1's empty text until the user picks one.
    m_ui->Combo1->setCurrentIndex(-1);
    unread.say();
}

void Form15::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown without the right: say so and go back.
    if (!m_permitted) {
        // The zero timer runs the message and the unload after showEvent has returned.
        QTimer::singleShot(0, this, [this] {
            showFailure(NotPermitted);
            Forms::Unload(this);
        });
    }
}

// Only the fifteen captions are watched. A left press on caption k makes field k the chosen one,
// redraws, and consumes the event. Every other event passes to the base filter.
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

// A failure is shown only when the editor gave a message, so a refusal without one is silent.
// Returns whether the step was done.
bool Form15::report(const FieldLayoutEditor::Result& result)
{
    if (!result.done && !result.message.isEmpty())
        showFailure(result.message);
    return result.done;
}

QString Form15::selectedItem() const
{
    const QList<QTreeWidgetItem*> selected = m_ui->ListView1->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

// Copies the editor's state into the widgets. Each box is set only when its text differs, so a box
// being typed in keeps its cursor. Markers are recoloured every time, and setColour itself skips
// unchanged colours.
void Form15::showEditor()
{
    if (m_ui->Text1->text() != m_editor.name())
        m_ui->Text1->setText(m_editor.name());
    if (m_ui->Text2->text() != m_editor.sampleLine()) {
        m_ui->Text2->setText(m_editor.sampleLine());
        // A new sample line is shown from its start.
        m_ui->Text2->setCursorPosition(0);
    }
    for (int k = 1; k <= FieldLayoutEditor::FieldCount; ++k) {
        if (m_starts[k - 1]->text() != m_editor.start(k))
            m_starts[k - 1]->setText(m_editor.start(k));
        if (m_finishes[k - 1]->text() != m_editor.finish(k))
            m_finishes[k - 1]->setText(m_editor.finish(k));
        m_markers[k - 1]->setColour(markerColour(m_editor.marker(k)));
    }
}

// Command11 and Command12 (line stepping) are left out; getData enables them once a sample has
// been read.
void Form15::enableEditor()
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->Text1, m_ui->Text2, m_ui->Combo1, m_ui->Command2, m_ui->Command3, m_ui->Command5,
                                                      m_ui->Command6})
        w->setEnabled(true);
    for (int i = 0; i < FieldLayoutEditor::FieldCount; ++i) {
        m_starts[i]->setEnabled(true);
        m_finishes[i]->setEnabled(true);
    }
}

// Delete is disabled for the create-new item and when nothing is selected.
void Form15::listClicked()
{
    const QString item = selectedItem();
    m_ui->Command7->setEnabled(!item.isEmpty() && item != FieldLayoutEditor::CreateNew);
}

// The editor's select decides what the item loads. When it refuses, the controls are left as they
// were.
void Form15::loadFieldMapping()
{
    const QString item = selectedItem();
    if (!m_permitted || item.isEmpty() || !report(m_editor.select(item)))
        return;
    enableEditor();
    // A new layout has no sample yet, so stepping waits for getData; for a stored layout the
    // stepping buttons stay as they were.
    if (item == FieldLayoutEditor::CreateNew) {
        m_ui->Command11->setEnabled(false);
        m_ui->Command12->setEnabled(false);
    }
    showEditor();
}

// The editor is asked even for an empty or create-new item and decides whether anything is
// removed. When the outcome is unknown, the list is read again to show whether the layout is still
// stored.
void Form15::deleteLayout()
{
    const QString item = selectedItem();
    if (!m_permitted)
        return;
    const FieldLayoutEditor::Result removed = m_editor.remove(item);
    if (!report(removed)) {
        if (removed.outcomeUnknown)
            report(loadList());
        return;
    }
    // The walk runs from the end, so taking an item does not shift the indexes still to visit.
    // Every row with that text is removed.
    for (int i = m_ui->ListView1->topLevelItemCount() - 1; i >= 0; --i) {
        if (m_ui->ListView1->topLevelItem(i)->text(0) == item)
            delete m_ui->ListView1->takeTopLevelItem(i);
    }
}

// Reads the first sample line of the site chosen in Combo1; only after that do the next and
// previous buttons become usable.
void Form15::getData()
{
    if (!m_permitted || !report(m_editor.firstSample(m_ui->Combo1->currentText())))
        return;
    m_ui->Command11->setEnabled(true);
    m_ui->Command12->setEnabled(true);
    showEditor();
}

void Form15::nextLine()
{
    if (m_permitted && report(m_editor.nextSample(m_ui->Combo1->currentText())))
        showEditor();
}

void Form15::previousLine()
{
    if (m_permitted && report(m_editor.previousSample(m_ui->Combo1->currentText())))
        showEditor();
}

// Passes the sample's selection as a start and a length. For example, selecting characters 10 to
// 14 gives 10 and 5. With nothing selected, selectionStart is -1 and the length is 0, and the
// editor decides what that means.
void Form15::mapSelectionToField()
{
    m_editor.mapSelection(m_ui->Text2->selectionStart(), int(m_ui->Text2->selectedText().size()));
    showEditor();
}

void Form15::resetFields()
{
    m_editor.resetFields();
    showEditor();
}

// An empty name does nothing, and no message is shown. A saveFault stops the save, while a missing
// start only warns and the save goes on.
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
    // save sets added when it stored a new layout; only then does the stored name join the list.
    const FieldLayoutEditor::Result saved = m_editor.save(m_session.LoggedInUser, &added);
    if (!report(saved)) {
        // Read again, the list shows whether the layout is stored.
        if (saved.outcomeUnknown) {
            report(loadList());
            showEditor();
        }
        return;
    }
    if (added)
        m_ui->ListView1->addTopLevelItem(new QTreeWidgetItem(QStringList{m_editor.storedName()}));
    showEditor();
}

// raise puts the panel above the mapping area it covers.
void Form15::showImporterPanel()
{
    m_ui->Frame2->show();
    m_ui->Frame2->raise();
}

// Collects every column box and both checks into one save. The access row is written only after
// that save succeeds, and a logging failure is shown with a note that the settings were saved
// anyway.
void Form15::saveImporterSettings()
{
    if (!m_permitted)
        return;
    ImporterSettings::Values values;
    for (int key = 0; key < ImporterSettings::KeyCount; ++key)
        values.columns[key] = m_columns[key]->text();
    values.importerOn = m_ui->Check1->isChecked();
    values.collectToCsv = m_ui->Check2->isChecked();
    QString error;
    if (!ImporterSettings::save(ImporterSettings::importerFolder(), values, &error)) {
        showFailure(error);
        return;
    }
    const QString user = m_session.LoggedInUser;
    if (!writeAccessLogRow(user, AccessLogEvent::SavedCsvSettings, &error)) {
        showFailure(QStringLiteral("The CSV settings were saved.\n") + error);
    }
    // The panel closes unless the settings save itself failed.
    m_ui->Frame2->hide();
}

} // namespace Reports

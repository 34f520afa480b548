#include "reports/common/ElidedLabel.h"
#include "reports/shell/Form13.h"
#include "support/ReportsWindows.h"
#include "support/UiDump.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QXmlStreamReader>

using namespace Reports;

// The tool that writes a live window as a Designer file: what it writes must
// be a file uic accepts, holding the window's tree as built.
namespace {

// One widget of a .ui file: its class, the widget it lies in, and its
// properties and attributes, each as the leaf texts of its value
// ("x:8 y:64 width:265 height:25", "string:Close").
struct UiWidget {
    QString className;
    QString parent;
    QMap<QString, QString> values;
    QStringList columns;
};

QString valueText(QXmlStreamReader& xml)
{
    QStringList leaves;
    QString tag;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            tag = xml.name().toString();
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            leaves << tag + QLatin1Char(':') + xml.text().toString();
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return leaves.join(QLatin1Char(' '));
}

// The widgets of a .ui file by name.
QMap<QString, UiWidget> readUi(const QString& text)
{
    QMap<QString, UiWidget> widgets;
    QStringList open;   // the widgets the reader is inside, innermost last
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("widget")) {
            const QString name = xml.attributes().value("name").toString();
            widgets[name] = {xml.attributes().value("class").toString(), open.isEmpty() ? QString() : open.last(), {}, {}};
            open << name;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("widget")) {
            open.removeLast();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("column") && !open.isEmpty()) {
            widgets[open.last()].columns << valueText(xml).section(QLatin1Char(':'), 1);
        } else if (xml.isStartElement() && !open.isEmpty() &&
                   (xml.name() == QLatin1String("property") || xml.name() == QLatin1String("attribute"))) {
            const QString key = (xml.name() == QLatin1String("attribute") ? QStringLiteral("@") : QString()) +
                                xml.attributes().value("name").toString();
            widgets[open.last()].values[key] = valueText(xml);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return widgets;
}

// Runs uic on text; the generated code, or "" with a failure when uic refuses it.
QString uicOutput(const QString& text, const QString& className)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(className + QStringLiteral(".ui"));
    QFile ui(file);
    EXPECT_TRUE(ui.open(QIODevice::WriteOnly));
    ui.write(text.toUtf8());
    ui.close();
    QProcess uic;
    uic.start(QStringLiteral(ORVANE_UIC), {file});
    EXPECT_TRUE(uic.waitForFinished(30000));
    EXPECT_EQ(uic.exitCode(), 0) << uic.readAllStandardError().toStdString();
    return uic.exitCode() == 0 ? QString::fromUtf8(uic.readAllStandardOutput()) : QString();
}

using UiDumpTest = ReportsWindowTest;

// The About window is laid out in its own Designer file: the file written
// from the live window holds the same widgets, in the same holders, at the
// same places, with every text the original gives.
TEST_F(UiDumpTest, TheAboutWindowComesOutAsItsOwnDesignerFile)
{
    Form13 window;
    const QString dumped = UiDump::toUi(&window);
    EXPECT_TRUE(uicOutput(dumped, "Form13").contains("void setupUi(QWidget *Form13)"));

    QFile source(QStringLiteral(ORVANE_SOURCE_DIR "/reports/shell/Form13.ui"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QMap<QString, UiWidget> original = readUi(QString::fromUtf8(source.readAll()));
    const QMap<QString, UiWidget> written = readUi(dumped);
    ASSERT_FALSE(original.isEmpty());
    EXPECT_EQ(written.keys(), original.keys());
    for (auto it = original.begin(); it != original.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const UiWidget& mine = written.value(it.key());
        EXPECT_EQ(mine.className, it->className);
        EXPECT_EQ(mine.parent, it->parent);
        for (const char* key : {"geometry", "text", "title", "windowTitle", "font", "alignment", "toolTip", "wordWrap"}) {
            if (it->values.contains(key)) {
                EXPECT_EQ(mine.values.value(key).simplified(), it->values.value(key).simplified()) << key;
            }
        }
    }
}

// A window made in code with the kinds of things a window holds.
struct SampleWindow {
    QWidget window;
    SampleWindow()
    {
        window.setObjectName("Sample");
        window.setWindowTitle("Sample Window");
        window.setFixedSize(400, 300);
        auto* tabs = new QTabWidget(&window);
        tabs->setObjectName("Tabs1");
        tabs->setGeometry(5, 5, 390, 200);
        auto* page1 = new QWidget;
        page1->setObjectName("Page1");
        auto* page2 = new QWidget;
        page2->setObjectName("Page2");
        tabs->addTab(page1, "General");
        tabs->addTab(page2, "Lines");
        auto* name = new QLineEdit(page1);
        name->setObjectName("Text1");
        name->setGeometry(10, 10, 120, 21);
        name->setMaxLength(20);
        name->setEchoMode(QLineEdit::Password);
        name->setToolTip("Enter the password");
        auto* check = new QCheckBox("Keep", page1);
        check->setObjectName("Check1");
        check->setGeometry(10, 40, 90, 17);
        check->setChecked(true);
        check->setEnabled(false);
        auto* plain = new QLabel(page1);
        plain->setObjectName("Label1");
        plain->setGeometry(10, 70, 60, 13);
        auto* hidden = new QLabel("Busy", page1);
        hidden->setObjectName("Label2");
        hidden->setGeometry(80, 70, 60, 13);
        hidden->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont bold = hidden->font();
        bold.setBold(true);
        hidden->setFont(bold);
        hidden->hide();
        auto* title = new QLabel("Reports Tool", page1);
        title->setObjectName("Label4");
        title->setGeometry(10, 90, 120, 24);
        QFont large = title->font();
        large.setBold(true);
        large.setPointSizeF(13.5);
        title->setFont(large);
        auto* server = new ElidedLabel("10.1.2.3", page1);
        server->setObjectName("Label3");
        server->setGeometry(150, 70, 90, 13);
        auto* tree = new QTreeWidget(page2);
        tree->setObjectName("List1");
        tree->setGeometry(0, 0, 300, 150);
        tree->setHeaderLabels({"Extension", "Name"});
        auto* combo = new QComboBox(page2);
        combo->setObjectName("Combo1");
        combo->addItems({"Daily", "Weekly"});
        auto* off = new QGroupBox("Off", page2);
        off->setObjectName("Frame2");
        off->setEnabled(false);
        auto* inside = new QLineEdit(off);
        inside->setObjectName("Text2");
        auto* buttons = new QGroupBox("Actions", &window);
        buttons->setObjectName("Frame1");
        buttons->setGeometry(5, 210, 390, 60);
        auto* grid = new QGridLayout(page2);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(10);
        grid->addWidget(tree, 0, 0, 1, 2);
        grid->addWidget(combo, 1, 1, Qt::AlignTop);
        auto* row = new QHBoxLayout(buttons);
        for (const char* caption : {"OK", "Cancel"}) {
            auto* button = new QPushButton(caption);
            button->setObjectName(QStringLiteral("Command") + caption);
            row->addWidget(button);
        }
        row->addStretch();
    }
};

// Each row: a widget, a property (an "@" marks a page attribute), and the
// value written, or "" for a property that must not be written (a default).
struct WrittenValue {
    const char* widget;
    const char* property;
    const char* value;
};

const WrittenValue SampleValues[] = {
    {"Sample", "windowTitle", "string:Sample Window"},
    {"Sample", "maximumSize", "width:400 height:300"},
    {"Page1", "@title", "string:General"},
    {"Page2", "@title", "string:Lines"},
    {"Page1", "geometry", ""},
    {"Text1", "geometry", "x:10 y:10 width:120 height:21"},
    {"Text1", "maxLength", "number:20"},
    {"Text1", "echoMode", "enum:QLineEdit::Password"},
    {"Text1", "toolTip", "string:Enter the password"},
    {"Text1", "enabled", ""},
    {"Text1", "text", ""},
    {"Check1", "text", "string:Keep"},
    {"Check1", "checked", "bool:true"},
    {"Check1", "enabled", "bool:false"},
    {"Frame2", "enabled", "bool:false"},
    // Inside a disabled frame, a control of its own enabled stays enabled.
    {"Text2", "enabled", ""},
    {"Label1", "text", ""},
    {"Label1", "visible", ""},
    {"Label1", "font", ""},
    {"Label2", "visible", "bool:false"},
    {"Label2", "alignment", "set:Qt::AlignRight|Qt::AlignVCenter"},
    {"Label2", "font", "bold:true"},
    {"Label3", "text", "string:10.1.2.3"},
    // A size in part points has no place in the file: left to the code (and noted), the rest written.
    {"Label4", "font", "bold:true"},
    {"Combo1", "currentText", ""},
    {"Frame1", "title", "string:Actions"},
    {"CommandOK", "text", "string:OK"},
    {"CommandOK", "geometry", ""},
};

TEST_F(UiDumpTest, WritesWhatDiffersFromAFreshControlAndNothingElse)
{
    SampleWindow sample;
    const QString dumped = UiDump::toUi(&sample.window);
    const QString generated = uicOutput(dumped, "Sample");
    const QMap<QString, UiWidget> widgets = readUi(dumped);
    for (const WrittenValue& row : SampleValues) {
        SCOPED_TRACE(std::string(row.widget) + "." + row.property);
        ASSERT_TRUE(widgets.contains(row.widget));
        EXPECT_EQ(widgets.value(row.widget).values.value(row.property), QString::fromUtf8(row.value));
    }

    // Holders, custom classes with their headers, items, columns and layouts.
    EXPECT_EQ(widgets.value("Text1").parent, "Page1");
    EXPECT_EQ(widgets.value("Page1").parent, "Tabs1");
    EXPECT_EQ(widgets.value("CommandCancel").parent, "Frame1");
    EXPECT_EQ(widgets.value("Label3").className, "Reports::ElidedLabel");
    EXPECT_TRUE(dumped.contains("<header>reports/common/ElidedLabel.h</header>"));
    EXPECT_TRUE(generated.contains("#include \"reports/common/ElidedLabel.h\""));
    EXPECT_EQ(widgets.value("List1").columns, QStringList({"Extension", "Name"}));
    EXPECT_TRUE(generated.contains("Combo1->addItem(QString());"));
    EXPECT_TRUE(generated.contains("new QHBoxLayout(Frame1)"));
    // The grid: its two spacings, each control's cell and span, an alignment within the cell.
    EXPECT_TRUE(generated.contains("setHorizontalSpacing(12);"));
    EXPECT_TRUE(generated.contains("setVerticalSpacing(10);"));
    EXPECT_TRUE(generated.contains("addWidget(List1, 0, 0, 1, 2);"));
    EXPECT_TRUE(generated.contains("addWidget(Combo1, 1, 1, 1, 1, Qt::AlignTop);"));
    EXPECT_TRUE(generated.contains("QSpacerItem"));
    // No Qt part of a control (a tab bar, a tree's scroll bars) is written.
    EXPECT_FALSE(dumped.contains("qt_"));
    EXPECT_FALSE(dumped.contains("unnamed"));
    EXPECT_TRUE(UiDump::notes().join('\n').contains("Label4: font has a size")) << UiDump::notes().join('\n').toStdString();
}

} // namespace

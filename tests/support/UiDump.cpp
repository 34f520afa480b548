/*
 * Turns a live widget tree into Qt's .ui XML. Writer walks a window depth first, and for each
 * widget it writes the class, the name, a geometry or tab attribute, the properties that differ
 * from a freshly made widget of its nearest listed Qt class, its items, its layout and then its
 * remaining children. Classes outside the Qt list are gathered while walking and written
 * afterwards as custom widgets, each with a header found by scanning the source tree. Whatever the
 * format cannot hold becomes a note; toUi keeps the notes for notes() to return, and run writes
 * each named window to Name.ui from the command line.
 */
#include "support/UiDump.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGraphicsView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QXmlStreamWriter>

#include <cstdio>
#include <cstring>
#include <memory>

namespace UiDump {
namespace {

using Maker = QWidget* (*)();

// qtClasses needs a plain function pointer per class, and this template supplies one. Each call
// returns a new default-constructed widget, which the caller owns; writeProperties holds it in a
// unique_ptr.
template <class W>
QWidget* make()
{
    return new W;
}

// The Qt classes a window may be built from, with how to make a fresh one
// to compare against. A class not listed is written as its nearest listed
// base (for a Qt class) or as a custom widget (for the suite's own).
const QHash<QString, Maker>& qtClasses()
{
    // Built on the first call. writeProperties looks up a Maker by whatever qtBaseOf returns, so
    // every name qtBaseOf can yield, including its "QWidget" fallback, has to be a key here.
    static const QHash<QString, Maker> classes = {
        {"QWidget", make<QWidget>},
        {"QDialog", make<QDialog>},
        {"QFrame", make<QFrame>},
        {"QLabel", make<QLabel>},
        {"QPushButton", make<QPushButton>},
        {"QToolButton", make<QToolButton>},
        {"QCheckBox", make<QCheckBox>},
        {"QRadioButton", make<QRadioButton>},
        {"QLineEdit", make<QLineEdit>},
        {"QTextEdit", make<QTextEdit>},
        {"QTextBrowser", make<QTextBrowser>},
        {"QPlainTextEdit", make<QPlainTextEdit>},
        {"QComboBox", make<QComboBox>},
        {"QListWidget", make<QListWidget>},
        {"QTreeWidget", make<QTreeWidget>},
        {"QTableWidget", make<QTableWidget>},
        {"QGroupBox", make<QGroupBox>},
        {"QTabWidget", make<QTabWidget>},
        {"QStackedWidget", make<QStackedWidget>},
        {"QScrollArea", make<QScrollArea>},
        {"QProgressBar", make<QProgressBar>},
        {"QSpinBox", make<QSpinBox>},
        {"QDoubleSpinBox", make<QDoubleSpinBox>},
        {"QDateEdit", make<QDateEdit>},
        {"QTimeEdit", make<QTimeEdit>},
        {"QDateTimeEdit", make<QDateTimeEdit>},
        {"QSlider", make<QSlider>},
        {"QCalendarWidget", make<QCalendarWidget>},
        {"QDialogButtonBox", make<QDialogButtonBox>},
        {"QGraphicsView", make<QGraphicsView>},
    };
    return classes;
}

// The nearest class of widget's that qtClasses() knows.
QString qtBaseOf(const QWidget* widget)
{
    // Climbs from the widget's own class through its superclasses and stops at the first listed
    // name. A subclass of QPushButton yields "QPushButton", and an unlisted Qt class such as
    // QSplitter yields "QFrame".
    for (const QMetaObject* meta = widget->metaObject(); meta; meta = meta->superClass()) {
        const QString name = QString::fromLatin1(meta->className());
        if (qtClasses().contains(name))
            return name;
    }
    return QStringLiteral("QWidget");
}

// Gives writeProperties the meta-object of the named ancestor, so that it reads only that class's
// properties. The ones added by a subclass are left to noteCustomProperties. Falls back to the
// widget's own meta-object when no class in the chain has that name.
const QMetaObject* metaOfClass(const QWidget* widget, const QString& name)
{
    for (const QMetaObject* meta = widget->metaObject(); meta; meta = meta->superClass()) {
        if (QLatin1String(meta->className()) == name)
            return meta;
    }
    return widget->metaObject();
}

// Widgets whose children are their own parts (scroll bars, editors, tab
// bars): only the pages they hold are written, through their own calls.
bool hasOwnParts(const QWidget* widget)
{
    // QAbstractScrollArea also covers the text edits, item views and graphics view. childrenOf
    // handles tab and stack pages and a scroll area's widget before it asks this, and
    // writeContents never writes the internal layout of any of these.
    return qobject_cast<const QAbstractScrollArea*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QTabWidget*>(widget) ||
           qobject_cast<const QStackedWidget*>(widget) || qobject_cast<const QCalendarWidget*>(widget) ||
           qobject_cast<const QDialogButtonBox*>(widget) || qobject_cast<const QLineEdit*>(widget);
}

// The header that declares a class of the suite, found in the source tree.
QString headerOf(const QString& className)
{
    // The cache also holds empty results, so each class name costs at most one scan of the source
    // tree per process.
    static QHash<QString, QString> found;
    if (auto it = found.constFind(className); it != found.constEnd())
        return *it;
    const QString root = QStringLiteral(ORVANE_SOURCE_DIR);
    // Only the part after the last "::" is searched for, and it must be followed by an optional
    // final and a colon. For "ns::Chart" this matches "class Chart : public QWidget" but not a
    // forward declaration "class Chart;".
    const QRegularExpression declaration(
        QStringLiteral("\\bclass\\s+%1\\s*(final\\s*)?:").arg(className.section(QLatin1String("::"), -1)));
    QString header;
    QDirIterator files(root, {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (header.isEmpty() && files.hasNext()) {
        const QString path = files.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // Relative paths that begin with "build" or "." are skipped, so no header below such a
        // folder is ever reported.
        if (relative.startsWith(QLatin1String("build")) || relative.startsWith(QLatin1Char('.')))
            continue;
        QFile file(path);
        // The loop stops at the first header whose text matches. The path kept is relative to the
        // source root, which is the form the customwidget header element receives.
        if (file.open(QIODevice::ReadOnly) && declaration.match(QString::fromUtf8(file.readAll())).hasMatch())
            header = relative;
    }
    found.insert(className, header);
    return header;
}

// A widget the user does not see because the code hid it (not because its
// window is not shown yet).
bool hiddenOnPurpose(const QWidget* widget)
{
    // WA_WState_Hidden alone is also set for the children of a window that has not been shown yet.
    // WA_WState_ExplicitShowHide is added only by an explicit show or hide call, so both flags
    // together separate a hidden widget from one that simply has not been shown.
    return widget->testAttribute(Qt::WA_WState_Hidden) && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

QString enumText(const QMetaEnum& meta, int value)
{
    // Each key is prefixed with the enum's scope, plus the enum's own name when it is scoped:
    // "Qt::AlignLeft" for an unscoped one, or "Scope::Enum::Key" for an enum class. An empty
    // result means the value has no key, and writable and writeValue both read that as not
    // writable.
    const QString scope = QString::fromLatin1(meta.scope()) + QLatin1String("::") +
                          (meta.isScoped() ? QString::fromLatin1(meta.enumName()) + QLatin1String("::") : QString());
    if (!meta.isFlag())
        return meta.valueToKey(value) ? scope + QString::fromLatin1(meta.valueToKey(value)) : QString();
    const QByteArray keys = meta.valueToKeys(value);
    if (keys.isEmpty())
        return {};
    QStringList scoped;
    for (QByteArray key : keys.split('|')) {
        // Alignment's names as people write them (the same values).
        key.replace("AlignLeading", "AlignLeft").replace("AlignTrailing", "AlignRight");
        // valueToKeys can list two spellings of the same bits, such as AlignLeft and AlignLeading.
        // After the renaming they become the same text, so a repeated key is dropped.
        if (!scoped.contains(scope + QString::fromLatin1(key)))
            scoped << scope + QString::fromLatin1(key);
    }
    return scoped.join(QLatin1Char('|'));
}

// An enum or flags property may read back as a registered type that toInt cannot convert. In that
// case the stored bytes are copied into an int, at most sizeof(int) of them, and any bytes a
// smaller type does not fill stay zero.
int enumValue(const QVariant& value)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    if (ok)
        return number;
    int raw = 0;
    std::memcpy(&raw, value.constData(), qMin<qsizetype>(sizeof raw, value.metaType().sizeOf()));
    return raw;
}

// Holds one QXmlStreamWriter over the caller's string, the custom class map and the counters
// behind generated names. All of these carry over between calls to write(), so toUi makes a fresh
// Writer for each document.
class Writer {
public:
    // Indents by one space. compacted later folds each small value element onto a single line.
    explicit Writer(QString* text) : m_xml(text) { m_xml.setAutoFormatting(true); m_xml.setAutoFormattingIndent(1); }

    // The window element takes its nearest Qt class and the given name, and its geometry is placed
    // at 0,0 with the window's current size. Its properties are compared with no parent, so its
    // font is compared with a fresh widget's font.
    void write(QWidget* window, const QString& className)
    {
        m_xml.writeStartDocument();
        m_xml.writeStartElement(QStringLiteral("ui"));
        m_xml.writeAttribute(QStringLiteral("version"), QStringLiteral("4.0"));
        m_xml.writeTextElement(QStringLiteral("class"), className);
        m_xml.writeStartElement(QStringLiteral("widget"));
        m_xml.writeAttribute(QStringLiteral("class"), qtBaseOf(window));
        m_xml.writeAttribute(QStringLiteral("name"), className);
        writeRect(QStringLiteral("geometry"), QRect(QPoint(0, 0), window->size()));
        writeProperties(window, nullptr);
        writeContents(window);
        m_xml.writeEndElement();
        // Must come after writeContents, because m_custom is filled only while the widget tree is
        // walked.
        writeCustomWidgets();
        m_xml.writeEmptyElement(QStringLiteral("resources"));
        m_xml.writeEmptyElement(QStringLiteral("connections"));
        m_xml.writeEndElement();
        m_xml.writeEndDocument();
    }

    // One "objectName: message" line for each thing the file could not hold, collected during
    // write(); toUi copies them out.
    QStringList notes;

private:
    void note(const QWidget* widget, const QString& what)
    {
        notes << widget->objectName() + QLatin1String(": ") + what;
    }

    // Leaves the property element open, so the caller writes the value and closes it. stdset="0"
    // marks a property that is not one of the class's own, as with a spacer's sizeHint.
    void startProperty(const QString& name, bool standard = true)
    {
        m_xml.writeStartElement(QStringLiteral("property"));
        m_xml.writeAttribute(QStringLiteral("name"), name);
        if (!standard)
            m_xml.writeAttribute(QStringLiteral("stdset"), QStringLiteral("0"));
    }

    void writeRect(const QString& name, const QRect& rect)
    {
        startProperty(name);
        m_xml.writeStartElement(QStringLiteral("rect"));
        m_xml.writeTextElement(QStringLiteral("x"), QString::number(rect.x()));
        m_xml.writeTextElement(QStringLiteral("y"), QString::number(rect.y()));
        m_xml.writeTextElement(QStringLiteral("width"), QString::number(rect.width()));
        m_xml.writeTextElement(QStringLiteral("height"), QString::number(rect.height()));
        m_xml.writeEndElement();
        m_xml.writeEndElement();
    }

    // element is either "property" or "attribute", since tab pages give their tool tips as
    // attributes.
    void writeStringProperty(const QString& element, const QString& name, const QString& text)
    {
        m_xml.writeStartElement(element);
        m_xml.writeAttribute(QStringLiteral("name"), name);
        m_xml.writeTextElement(QStringLiteral("string"), text);
        m_xml.writeEndElement();
    }

    // The font's parts that differ from the font it would have had.
    // False when a part could not be written (a pixel size, a size in part
    // points, a weight between normal and bold: a .ui file holds none).
    bool writeFont(const QFont& font, const QFont& inherited)
    {
        // Against an inherited 9 pt normal font, a 10 pt bold italic font yields pointsize 10,
        // bold true and italic true. A 10.5 pt font adds no pointsize part and makes the result
        // false.
        QList<std::pair<QString, QString>> parts;
        bool whole = true;
        if (font.family() != inherited.family())
            parts.append({QStringLiteral("family"), font.family()});
        if (font.pointSizeF() != inherited.pointSizeF()) {
            // pointSize() is -1 for a font sized in pixels. For 10.5 pt, pointSizeF 10.5 differs
            // from pointSize 10, so the size counts as one the file cannot hold.
            if (font.pointSize() <= 0 || font.pointSizeF() != font.pointSize())
                whole = false;
            else
                parts.append({QStringLiteral("pointsize"), QString::number(font.pointSize())});
        }
        if (font.weight() != inherited.weight()) {
            // Only Normal and Bold map onto the file's bold flag, so a weight such as DemiBold
            // cannot be written.
            if (font.weight() != QFont::Bold && font.weight() != QFont::Normal)
                whole = false;
            else
                parts.append({QStringLiteral("bold"), font.bold() ? QStringLiteral("true") : QStringLiteral("false")});
        }
        const auto flag = [&](const QString& name, bool mine, bool theirs) {
            if (mine != theirs)
                parts.append({name, mine ? QStringLiteral("true") : QStringLiteral("false")});
        };
        flag(QStringLiteral("italic"), font.italic(), inherited.italic());
        flag(QStringLiteral("underline"), font.underline(), inherited.underline());
        flag(QStringLiteral("strikeout"), font.strikeOut(), inherited.strikeOut());
        // When nothing can be written, no font element appears, but a size or weight that could
        // not be written still makes the result false.
        if (parts.isEmpty())
            return whole;
        startProperty(QStringLiteral("font"));
        m_xml.writeStartElement(QStringLiteral("font"));
        for (const auto& [name, value] : parts)
            m_xml.writeTextElement(name, value);
        m_xml.writeEndElement();
        m_xml.writeEndElement();
        return whole;
    }

    // Whether writeValue has a form for the value.
    static bool writable(const QMetaProperty& property, const QVariant& value)
    {
        if (property.isEnumType())
            return !enumText(property.enumerator(), enumValue(value)).isEmpty();
        static const QSet<int> types = {
            QMetaType::Bool,    QMetaType::Int,          QMetaType::UInt,        QMetaType::LongLong,
            QMetaType::ULongLong, QMetaType::Double,     QMetaType::Float,       QMetaType::QString,
            QMetaType::QKeySequence, QMetaType::QStringList, QMetaType::QSize,   QMetaType::QPoint,
            QMetaType::QRect,   QMetaType::QSizePolicy,  QMetaType::QCursor,     QMetaType::QColor,
            QMetaType::QUrl,    QMetaType::QDate,        QMetaType::QTime,       QMetaType::QDateTime,
        };
        // These ids are exactly the ones writeValue has a case for. A case added there needs its
        // id added here as well, or writeProperties will note the value instead of writing it.
        return types.contains(value.metaType().id());
    }

    // Writes value as a .ui property value; false when the format has no form for it.
    bool writeValue(const QMetaProperty& property, const QVariant& value)
    {
        const auto text = [&](const char* element, const QString& content) {
            m_xml.writeTextElement(QLatin1String(element), content);
        };
        if (property.isEnumType()) {
            const QString keys = enumText(property.enumerator(), enumValue(value));
            if (keys.isEmpty())
                return false;
            // A flags property is written as a set, for example "Qt::AlignLeft|Qt::AlignTop", and
            // a plain enum property as a single enum key.
            text(property.isFlagType() ? "set" : "enum", keys);
            return true;
        }
        switch (value.metaType().id()) {
        case QMetaType::Bool: text("bool", value.toBool() ? QStringLiteral("true") : QStringLiteral("false")); return true;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        // Every integer width shares the file's single number element.
        case QMetaType::ULongLong: text("number", value.toString()); return true;
        case QMetaType::Double:
        case QMetaType::Float: text("double", value.toString()); return true;
        case QMetaType::QString: text("string", value.toString()); return true;
        case QMetaType::QKeySequence: text("string", value.value<QKeySequence>().toString()); return true;
        case QMetaType::QStringList:
            m_xml.writeStartElement(QStringLiteral("stringlist"));
            for (const QString& item : value.toStringList())
                text("string", item);
            m_xml.writeEndElement();
            return true;
        case QMetaType::QSize: {
            const QSize size = value.toSize();
            m_xml.writeStartElement(QStringLiteral("size"));
            text("width", QString::number(size.width()));
            text("height", QString::number(size.height()));
            m_xml.writeEndElement();
            return true;
        }
        case QMetaType::QPoint: {
            const QPoint point = value.toPoint();
            m_xml.writeStartElement(QStringLiteral("point"));
            text("x", QString::number(point.x()));
            text("y", QString::number(point.y()));
            m_xml.writeEndElement();
            return true;
        }
        case QMetaType::QRect: {
            const QRect rect = value.toRect();
            m_xml.writeStartElement(QStringLiteral("rect"));
            text("x", QString::number(rect.x()));
            text("y", QString::number(rect.y()));
            text("width", QString::number(rect.width()));
            text("height", QString::number(rect.height()));
            m_xml.writeEndElement();
            return true;
        }
        case QMetaType::QSizePolicy: {
            const QSizePolicy policy = value.value<QSizePolicy>();
            const QMetaEnum kinds = QMetaEnum::fromType<QSizePolicy::Policy>();
            m_xml.writeStartElement(QStringLiteral("sizepolicy"));
            // The policy keys go into attributes without a scope, for example
            // hsizetype="Expanding".
            m_xml.writeAttribute(QStringLiteral("hsizetype"), QString::fromLatin1(kinds.valueToKey(policy.horizontalPolicy())));
            m_xml.writeAttribute(QStringLiteral("vsizetype"), QString::fromLatin1(kinds.valueToKey(policy.verticalPolicy())));
            text("horstretch", QString::number(policy.horizontalStretch()));
            text("verstretch", QString::number(policy.verticalStretch()));
            m_xml.writeEndElement();
            return true;
        }
        case QMetaType::QCursor: {
            const QMetaEnum shapes = QMetaEnum::fromType<Qt::CursorShape>();
            // Only the shape's key survives, such as "ArrowCursor". A cursor built from a pixmap
            // keeps no picture.
            text("cursorShape", QString::fromLatin1(shapes.valueToKey(value.value<QCursor>().shape())));
            return true;
        }
        case QMetaType::QColor: {
            const QColor colour = value.value<QColor>();
            m_xml.writeStartElement(QStringLiteral("color"));
            // Alpha is an attribute and the channels are child elements, each in the range 0 to
            // 255.
            m_xml.writeAttribute(QStringLiteral("alpha"), QString::number(colour.alpha()));
            text("red", QString::number(colour.red()));
            text("green", QString::number(colour.green()));
            text("blue", QString::number(colour.blue()));
            m_xml.writeEndElement();
            return true;
        }
        case QMetaType::QUrl:
            m_xml.writeStartElement(QStringLiteral("url"));
            text("string", value.toUrl().toString());
            m_xml.writeEndElement();
            return true;
        case QMetaType::QDate: {
            const QDate date = value.toDate();
            m_xml.writeStartElement(QStringLiteral("date"));
            text("year", QString::number(date.year()));
            text("month", QString::number(date.month()));
            text("day", QString::number(date.day()));
            m_xml.writeEndElement();
            return true;
        }
        case QMetaType::QTime: {
            const QTime time = value.toTime();
            m_xml.writeStartElement(QStringLiteral("time"));
            text("hour", QString::number(time.hour()));
            text("minute", QString::number(time.minute()));
            text("second", QString::number(time.second()));
            m_xml.writeEndElement();
            return true;
        }
        // Written as hour, minute, second, year, month and day. The time zone is not written.
        case QMetaType::QDateTime: {
            const QDateTime moment = value.toDateTime();
            m_xml.writeStartElement(QStringLiteral("datetime"));
            text("hour", QString::number(moment.time().hour()));
            text("minute", QString::number(moment.time().minute()));
            text("second", QString::number(moment.time().second()));
            text("year", QString::number(moment.date().year()));
            text("month", QString::number(moment.date().month()));
            text("day", QString::number(moment.date().day()));
            m_xml.writeEndElement();
            return true;
        }
        // writeProperties calls this only after writable() has agreed, so this branch is never
        // reached from there.
        default: return false;
        }
    }

    // Properties that are written another way, or follow from others.
    static bool writtenElsewhere(const QWidget* widget, const QString& name)
    {
        // Some of these get a step of their own elsewhere: name, geometry, font and visible.
        // palette and windowIcon become notes instead of being written. pos, size, frameGeometry
        // and markdown repeat values that other properties already hold.
        static const QSet<QString> always = {
            QStringLiteral("objectName"), QStringLiteral("geometry"), QStringLiteral("pos"),
            QStringLiteral("size"), QStringLiteral("frameGeometry"), QStringLiteral("font"),
            QStringLiteral("markdown"), QStringLiteral("visible"), QStringLiteral("palette"),
            QStringLiteral("windowIcon"),
        };
        if (always.contains(name))
            return true;
        // A tree's columnCount follows from the column elements that writeItems writes, and a
        // combo's currentText repeats the text of its current item.
        if (qobject_cast<const QTreeWidget*>(widget) && name == QLatin1String("columnCount"))
            return true;
        if (qobject_cast<const QComboBox*>(widget) && name == QLatin1String("currentText"))
            return true;
        // A text box's plain text follows from its HTML.
        if (qobject_cast<const QTextEdit*>(widget) && name == QLatin1String("plainText"))
            return true;
        return false;
    }

    // A size policy's kind of control is not part of the file: only its policies and stretches compare.
    static bool sameValue(const QVariant& mine, const QVariant& fresh)
    {
        // QSizePolicy's == also compares the control type, which a .ui file cannot state.
        // Comparing the fields one by one keeps a widget that differs only in its control type
        // from having a sizePolicy written.
        if (mine.metaType().id() != QMetaType::QSizePolicy || fresh.metaType().id() != QMetaType::QSizePolicy)
            return mine == fresh;
        const auto a = mine.value<QSizePolicy>();
        const auto b = fresh.value<QSizePolicy>();
        return a.horizontalPolicy() == b.horizontalPolicy() && a.verticalPolicy() == b.verticalPolicy() &&
               a.horizontalStretch() == b.horizontalStretch() && a.verticalStretch() == b.verticalStretch() &&
               a.hasHeightForWidth() == b.hasHeightForWidth() && a.hasWidthForHeight() == b.hasWidthForHeight();
    }

    // Every stored, designable property that differs from a fresh widget of
    // the same Qt class; parent is the widget's parent in the file (its font
    // is the one the widget would inherit).
    void writeProperties(QWidget* widget, QWidget* parent)
    {
        // The fresh widget supplies the defaults to compare against. A subclass of QPushButton is
        // compared with a new QPushButton, over QPushButton's properties only.
        const QString base = qtBaseOf(widget);
        std::unique_ptr<QWidget> fresh(qtClasses().value(base)());
        const QMetaObject* meta = metaOfClass(widget, base);
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QString name = QString::fromLatin1(property.name());
            // Only properties that are writable, stored and designable are eligible, which leaves
            // out read-only and computed ones.
            if (!property.isWritable() || !property.isStored() || !property.isDesignable() ||
                writtenElsewhere(widget, name))
                continue;
            // A control's own enabled state: it reads as disabled inside a disabled holder too.
            const QVariant value = name == QLatin1String("enabled")
                                       ? QVariant(!widget->testAttribute(Qt::WA_ForceDisabled))
                                       : property.read(widget);
            // A value equal to the fresh widget's is left out, so the output lists only what the
            // code changed.
            if (sameValue(value, property.read(fresh.get())))
                continue;
            // These types are never compared as writable. Any of them that differs gets a note and
            // no element.
            if (value.metaType().id() == QMetaType::QPalette || value.metaType().id() == QMetaType::QIcon ||
                value.metaType().id() == QMetaType::QPixmap) {
                note(widget, name + QLatin1String(" is set in code (a .ui file would not hold it here)"));
                continue;
            }
            if (!writable(property, value)) {
                note(widget, name + QLatin1String(" has a value a .ui file cannot hold: ") + value.toString());
                continue;
            }
            startProperty(name);
            writeValue(property, value);
            m_xml.writeEndElement();
        }
        // A child reports its window's icon and its holder's colours as its own.
        if (widget->testAttribute(Qt::WA_SetPalette))
            note(widget, QStringLiteral("palette is set in code (a .ui file would not hold it here)"));
        if (!parent && widget->testAttribute(Qt::WA_SetWindowIcon))
            note(widget, QStringLiteral("windowIcon is set in code (a .ui file would not hold it here)"));
        // A child's font is compared with its parent's, which is the font it would inherit. The
        // window's font is compared with a fresh widget's.
        if (widget->testAttribute(Qt::WA_SetFont) &&
            !writeFont(widget->font(), parent ? parent->font() : fresh->font()))
            note(widget, QStringLiteral("font has a size (pixels, part points) or weight a .ui file cannot hold: ") +
                             widget->font().toString());
        // A tab or stack page is hidden by its holder whenever it is not the current page, so a
        // page's hidden state is never written.
        const bool page = qobject_cast<QTabWidget*>(parent) || qobject_cast<QStackedWidget*>(parent);
        if (parent && !page && hiddenOnPurpose(widget)) {
            startProperty(QStringLiteral("visible"));
            m_xml.writeTextElement(QStringLiteral("bool"), QStringLiteral("false"));
            m_xml.writeEndElement();
        }
        // When the widget's own class lies below the listed base, its extra properties are only
        // reported, not written.
        if (widget->metaObject() != meta)
            noteCustomProperties(widget, meta);
    }

    void noteCustomProperties(QWidget* widget, const QMetaObject* base)
    {
        const QMetaObject* meta = widget->metaObject();
        // Qt numbers a subclass's own properties after all the inherited ones. Starting at the
        // base's count therefore visits only the properties added by classes below the base.
        for (int i = base->propertyCount(); i < meta->propertyCount(); ++i) {
            if (meta->property(i).isStored() && meta->property(i).isDesignable())
                note(widget, QString::fromLatin1(meta->property(i).name()) +
                                 QLatin1String(" is a property of its own class: not written"));
        }
    }

    void writeItems(QWidget* widget)
    {
        const auto item = [&](const QString& element, const QString& text) {
            m_xml.writeStartElement(element);
            writeStringProperty(QStringLiteral("property"), QStringLiteral("text"), text);
            m_xml.writeEndElement();
        };
        // A tree gives a hidden-header attribute and one column per header text. A table gives its
        // column headers, a list its rows and a combo its items, each as a text property.
        if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
            if (tree->header()->isHidden()) {
                m_xml.writeStartElement(QStringLiteral("attribute"));
                m_xml.writeAttribute(QStringLiteral("name"), QStringLiteral("headerVisible"));
                m_xml.writeTextElement(QStringLiteral("bool"), QStringLiteral("false"));
                m_xml.writeEndElement();
            }
            for (int column = 0; column < tree->columnCount(); ++column)
                item(QStringLiteral("column"), tree->headerItem()->text(column));
            if (tree->topLevelItemCount() > 0)
                note(widget, QStringLiteral("rows of the tree are not written"));
        } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
            // A column with no header item gets its default label, its 1-based number, so column 2
            // is written as "3".
            for (int column = 0; column < table->columnCount(); ++column)
                item(QStringLiteral("column"), table->horizontalHeaderItem(column)
                                                   ? table->horizontalHeaderItem(column)->text()
                                                   : QString::number(column + 1));
        } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
            for (int row = 0; row < list->count(); ++row)
                item(QStringLiteral("item"), list->item(row)->text());
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            for (int row = 0; row < combo->count(); ++row)
                item(QStringLiteral("item"), combo->itemText(row));
        }
    }

    // The widgets that widget holds, in the order they were made (their stacking order).
    QList<QWidget*> childrenOf(QWidget* widget)
    {
        // Pages are taken in index order, which is the order the file gives them, whatever order
        // children() would list them in.
        if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
            QList<QWidget*> pages;
            for (int i = 0; i < tabs->count(); ++i)
                pages << tabs->widget(i);
            return pages;
        }
        if (auto* stack = qobject_cast<QStackedWidget*>(widget)) {
            QList<QWidget*> pages;
            for (int i = 0; i < stack->count(); ++i)
                pages << stack->widget(i);
            return pages;
        }
        if (auto* scroll = qobject_cast<QScrollArea*>(widget))
            return scroll->widget() ? QList<QWidget*>{scroll->widget()} : QList<QWidget*>{};
        if (hasOwnParts(widget))
            return {};
        // True for any class missing from qtClasses: subclasses in the suite, and unlisted Qt
        // classes as well.
        const bool custom = !qtClasses().contains(QString::fromLatin1(widget->metaObject()->className()));
        QList<QWidget*> children;
        for (QObject* object : widget->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            // Children whose names start with "qt_" are ones Qt makes for itself, and they are
            // skipped.
            if (!child || child->objectName().startsWith(QLatin1String("qt_")))
                continue;
            // A child that is a window of its own, such as a dialog parented to this one, would
            // not be laid out inside it, so it gets a note and is left out.
            if (child->isWindow()) {
                note(child, QStringLiteral("a window of its own: not written"));
                continue;
            }
            // Inside a custom class, an unnamed child is taken to be built by that class itself,
            // so writing it would duplicate it.
            if (child->objectName().isEmpty() && custom) {
                note(widget, QLatin1String("an unnamed ") + QLatin1String(child->metaObject()->className()) +
                                 QLatin1String(" inside it is taken for a part of its class: not written"));
                continue;
            }
            children << child;
        }
        return children;
    }

    // Gives names such as "unnamed1" and "unnamed2" in order. The name stays on the widget
    // afterwards, so a later dump of the same window finds it already named.
    QString nameOf(QWidget* widget)
    {
        if (widget->objectName().isEmpty()) {
            widget->setObjectName(QStringLiteral("unnamed%1").arg(++m_unnamed));
            note(widget, QLatin1String("an unnamed ") + QLatin1String(widget->metaObject()->className()) +
                             QLatin1String(" was given this name"));
        }
        return widget->objectName();
    }

    // The class attribute carries the widget's real class, and the real class is mapped to its
    // base for customwidgets. placed is false for widgets written from a layout and for stack
    // pages, so those carry no geometry.
    void writeWidget(QWidget* widget, QWidget* parent, bool placed)
    {
        const QString className = QString::fromLatin1(widget->metaObject()->className());
        const QString base = qtBaseOf(widget);
        if (className != base)
            m_custom.insert(className, base);
        m_xml.writeStartElement(QStringLiteral("widget"));
        m_xml.writeAttribute(QStringLiteral("class"), className);
        m_xml.writeAttribute(QStringLiteral("name"), nameOf(widget));
        // A tab page gets a title attribute, plus a toolTip when it has one, in place of a
        // geometry.
        if (auto* tabs = qobject_cast<QTabWidget*>(parent)) {
            const int index = tabs->indexOf(widget);
            m_xml.writeStartElement(QStringLiteral("attribute"));
            m_xml.writeAttribute(QStringLiteral("name"), QStringLiteral("title"));
            m_xml.writeTextElement(QStringLiteral("string"), tabs->tabText(index));
            m_xml.writeEndElement();
            if (!tabs->tabToolTip(index).isEmpty())
                writeStringProperty(QStringLiteral("attribute"), QStringLiteral("toolTip"), tabs->tabToolTip(index));
        } else if (placed) {
            writeRect(QStringLiteral("geometry"), widget->geometry());
        }
        writeProperties(widget, parent);
        writeItems(widget);
        writeContents(widget);
        m_xml.writeEndElement();
    }

    // A widget's children: those in its layout inside the layout, the rest placed by geometry.
    void writeContents(QWidget* widget)
    {
        // Widgets in the layout are written inside it by writeLayout. The loop then writes only
        // the children the layout does not hold, so no widget is written twice.
        const bool pages = qobject_cast<QTabWidget*>(widget) || qobject_cast<QStackedWidget*>(widget);
        QSet<QWidget*> laidOut;
        // A widget with its own parts may keep an internal layout, and that layout is not part of
        // the file.
        if (widget->layout() && !hasOwnParts(widget)) {
            collectLaidOut(widget->layout(), laidOut);
            writeLayout(widget->layout(), widget);
        }
        for (QWidget* child : childrenOf(widget)) {
            if (!laidOut.contains(child))
                writeWidget(child, widget, !pages);
        }
    }

    // Walks nested layouts as well, because a widget in a sub-layout is still a direct child of
    // the layout's owner.
    static void collectLaidOut(QLayout* layout, QSet<QWidget*>& widgets)
    {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (item->widget())
                widgets.insert(item->widget());
            else if (item->layout())
                collectLaidOut(item->layout(), widgets);
        }
    }

    // A box layout is written as QHBoxLayout or QVBoxLayout according to its direction, so a
    // right-to-left box becomes QHBoxLayout. Any class other than box, grid or form is noted and
    // written as QVBoxLayout.
    void writeLayout(QLayout* layout, QWidget* owner)
    {
        QString className = QStringLiteral("QVBoxLayout");
        if (auto* box = qobject_cast<QBoxLayout*>(layout))
            className = box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft
                            ? QStringLiteral("QHBoxLayout")
                            : QStringLiteral("QVBoxLayout");
        else if (qobject_cast<QGridLayout*>(layout))
            className = QStringLiteral("QGridLayout");
        else if (qobject_cast<QFormLayout*>(layout))
            className = QStringLiteral("QFormLayout");
        else
            note(owner, QLatin1String("a ") + QLatin1String(layout->metaObject()->className()) +
                            QLatin1String(" is written as a QVBoxLayout"));
        m_xml.writeStartElement(QStringLiteral("layout"));
        m_xml.writeAttribute(QStringLiteral("class"), className);
        // An unnamed layout gets "layout1", "layout2" and so on, counted across the whole
        // document.
        m_xml.writeAttribute(QStringLiteral("name"), layout->objectName().isEmpty()
                                                         ? QStringLiteral("layout%1").arg(++m_layouts)
                                                         : layout->objectName());
        writeLayoutStretch(layout);
        const QMargins margins = layout->contentsMargins();
        // A negative value means unset and is skipped. A grid with horizontal spacing 6 and
        // vertical spacing 10 reports spacing -1, so only horizontalSpacing 6 and verticalSpacing
        // 10 are written.
        const std::pair<const char*, int> sides[] = {{"leftMargin", margins.left()},
                                                     {"topMargin", margins.top()},
                                                     {"rightMargin", margins.right()},
                                                     {"bottomMargin", margins.bottom()},
                                                     {"spacing", layout->spacing()},
                                                     {"horizontalSpacing", spacing(layout, Qt::Horizontal)},
                                                     {"verticalSpacing", spacing(layout, Qt::Vertical)}};
        for (const auto& [name, value] : sides) {
            if (value < 0)
                continue;
            startProperty(QLatin1String(name));
            m_xml.writeTextElement(QStringLiteral("number"), QString::number(value));
            m_xml.writeEndElement();
        }
        // Items go out in itemAt order. Each item carries its grid or form place, its alignment if
        // any, and then a widget, a nested layout or a spacer.
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            m_xml.writeStartElement(QStringLiteral("item"));
            writeItemPlace(layout, i);
            if (item->alignment())
                m_xml.writeAttribute(QStringLiteral("alignment"),
                                     enumText(QMetaEnum::fromType<Qt::Alignment>(), int(item->alignment())));
            // A nested layout keeps owner as the parent, because the widgets in it are children of
            // the same widget.
            if (item->widget())
                writeWidget(item->widget(), owner, false);
            else if (item->layout())
                writeLayout(item->layout(), owner);
            else if (item->spacerItem())
                writeSpacer(item->spacerItem());
            m_xml.writeEndElement();
        }
        m_xml.writeEndElement();
    }

    // A grid's or form's spacing one way, when the two ways differ (-1 otherwise).
    static int spacing(QLayout* layout, Qt::Orientation way)
    {
        // Box layouts keep both values at -1, and equal values also give -1. A grid with 6 across
        // and 10 down returns 6 for Horizontal and 10 for Vertical.
        int across = -1, down = -1;
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            across = grid->horizontalSpacing();
            down = grid->verticalSpacing();
        } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
            across = form->horizontalSpacing();
            down = form->verticalSpacing();
        }
        if (across == down)
            return -1;
        return way == Qt::Horizontal ? across : down;
    }

    void writeLayoutStretch(QLayout* layout)
    {
        // Writes one stretch per item, row or column, and only if at least one is nonzero. A box
        // with stretches 0, 1 and 0 yields "0,1,0", while all zeros yield an empty string and no
        // attribute.
        const auto join = [](int count, const std::function<int(int)>& stretch) {
            QStringList parts;
            bool any = false;
            for (int i = 0; i < count; ++i) {
                parts << QString::number(stretch(i));
                any = any || stretch(i) != 0;
            }
            return any ? parts.join(QLatin1Char(',')) : QString();
        };
        if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
            const QString stretch = join(box->count(), [box](int i) { return box->stretch(i); });
            if (!stretch.isEmpty())
                m_xml.writeAttribute(QStringLiteral("stretch"), stretch);
        } else if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            const QString rows = join(grid->rowCount(), [grid](int i) { return grid->rowStretch(i); });
            const QString columns = join(grid->columnCount(), [grid](int i) { return grid->columnStretch(i); });
            if (!rows.isEmpty())
                m_xml.writeAttribute(QStringLiteral("rowstretch"), rows);
            if (!columns.isEmpty())
                m_xml.writeAttribute(QStringLiteral("columnstretch"), columns);
        }
    }

    void writeItemPlace(QLayout* layout, int index)
    {
        int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            // index is the item's position in itemAt order, which matches the loop in writeLayout.
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
            // A label goes in column 0 and a field in column 1. A spanning row starts at column 0
            // with colspan 2.
            QFormLayout::ItemRole role = QFormLayout::LabelRole;
            form->getItemPosition(index, &row, &role);
            column = role == QFormLayout::FieldRole ? 1 : 0;
            columnSpan = role == QFormLayout::SpanningRole ? 2 : 1;
        } else {
            return;
        }
        m_xml.writeAttribute(QStringLiteral("row"), QString::number(row));
        m_xml.writeAttribute(QStringLiteral("column"), QString::number(column));
        if (rowSpan != 1)
            m_xml.writeAttribute(QStringLiteral("rowspan"), QString::number(rowSpan));
        if (columnSpan != 1)
            m_xml.writeAttribute(QStringLiteral("colspan"), QString::number(columnSpan));
    }

    void writeSpacer(QSpacerItem* spacer)
    {
        // A spacer counts as horizontal if it expands sideways or is wider than it is tall, so a
        // fixed 40x20 spacer is horizontal. The policy is then taken along that direction.
        const bool horizontal = spacer->expandingDirections() & Qt::Horizontal ||
                                spacer->sizeHint().width() > spacer->sizeHint().height();
        const QSizePolicy::Policy policy =
            horizontal ? spacer->sizePolicy().horizontalPolicy() : spacer->sizePolicy().verticalPolicy();
        m_xml.writeStartElement(QStringLiteral("spacer"));
        m_xml.writeAttribute(QStringLiteral("name"), QStringLiteral("spacer%1").arg(++m_spacers));
        startProperty(QStringLiteral("orientation"));
        m_xml.writeTextElement(QStringLiteral("enum"), horizontal ? QStringLiteral("Qt::Horizontal")
                                                                  : QStringLiteral("Qt::Vertical"));
        m_xml.writeEndElement();
        startProperty(QStringLiteral("sizeType"));
        m_xml.writeTextElement(QStringLiteral("enum"),
                               QLatin1String("QSizePolicy::") +
                                   QLatin1String(QMetaEnum::fromType<QSizePolicy::Policy>().valueToKey(policy)));
        m_xml.writeEndElement();
        // sizeHint is written with stdset="0", as startProperty allows.
        startProperty(QStringLiteral("sizeHint"), false);
        m_xml.writeStartElement(QStringLiteral("size"));
        m_xml.writeTextElement(QStringLiteral("width"), QString::number(spacer->sizeHint().width()));
        m_xml.writeTextElement(QStringLiteral("height"), QString::number(spacer->sizeHint().height()));
        m_xml.writeEndElement();
        m_xml.writeEndElement();
        m_xml.writeEndElement();
    }

    void writeCustomWidgets()
    {
        if (m_custom.isEmpty())
            return;
        m_xml.writeStartElement(QStringLiteral("customwidgets"));
        // Names are sorted so that the customwidgets section comes out in the same order on every
        // run.
        QStringList names = m_custom.keys();
        names.sort();
        for (const QString& name : names) {
            m_xml.writeStartElement(QStringLiteral("customwidget"));
            m_xml.writeTextElement(QStringLiteral("class"), name);
            m_xml.writeTextElement(QStringLiteral("extends"), m_custom.value(name));
            const QString header = headerOf(name);
            m_xml.writeStartElement(QStringLiteral("header"));
            // When no header in the source tree declares the class, the class name itself is
            // written as a global header.
            if (header.isEmpty()) {
                // A Qt class of another module (a chart view): its own header.
                m_xml.writeAttribute(QStringLiteral("location"), QStringLiteral("global"));
                notes << name + QLatin1String(": not declared in the source tree, taken for a Qt class");
            }
            m_xml.writeCharacters(header.isEmpty() ? name : header);
            m_xml.writeEndElement();
            m_xml.writeEndElement();
        }
        m_xml.writeEndElement();
    }

    QXmlStreamWriter m_xml;
    QHash<QString, QString> m_custom;   // class -> the Qt class it extends
    // Counters behind the generated names unnamedN, layoutN and spacerN. They start at 0 in each
    // Writer, so the first name generated ends in 1.
    int m_unnamed = 0;
    int m_layouts = 0;
    int m_spacers = 0;
};

// Small values (a place, a size, a font) on one line each, as people write them.
QString compacted(QString text)
{
    // Matches each small value element up to its own closing tag; \1 reuses the opening tag's
    // name. Removing the whitespace between tags turns an indented rect into
    // "<rect><x>0</x><y>0</y>...</rect>".
    static const QRegularExpression value(
        QStringLiteral("<(rect|size|font|sizepolicy|point|color)\\b[^>]*>.*?</\\1>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression between(QStringLiteral(">\\s+<"));
    QString out;
    qsizetype done = 0;
    for (auto it = value.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(done, match.capturedStart() - done);
        out += match.captured().replace(between, QStringLiteral("><"));
        done = match.capturedEnd();
    }
    out += QStringView(text).mid(done);
    // The writer was given a QString and so leaves the encoding out of the declaration. run saves
    // the text as UTF-8, so the declaration is given that encoding.
    return out.replace(QStringLiteral("<?xml version=\"1.0\"?>"),
                       QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
}

// Shared by toUi and notes(). Each toUi replaces it, so notes() reports the latest call only.
QStringList& lastNotes()
{
    static QStringList notes;
    return notes;
}

} // namespace

QString toUi(QWidget* window, const QString& className)
{
    QString text;
    Writer writer(&text);
    // With no class name given, the window's objectName is used, or failing that its class name
    // without any namespace, so "app::MainWindow" becomes "MainWindow".
    QString name = className;
    if (name.isEmpty())
        name = window->objectName().isEmpty()
            ? QString::fromLatin1(window->metaObject()->className()).section(QLatin1String("::"), -1)
            : window->objectName();
    writer.write(window, name);
    lastNotes() = writer.notes;
    return compacted(text);
}

QStringList notes()
{
    return lastNotes();
}

int run(int argc, char** argv, const QList<Window>& windows)
{
    // The QApplication has to exist before any window is opened, and it lives until run returns.
    QApplication app(argc, argv);
    // A box a window shows while it opens must not wait for a click.
    MessageBox::setMode(MessageBox::Mode::Scripted);
    QStringList names = app.arguments().mid(1);
    QString folder = QStringLiteral(".");
    // "--out" together with the folder after it is removed from the names. A trailing "--out" with
    // nothing after it stays in the list as a window name.
    if (const qsizetype out = names.indexOf(QStringLiteral("--out")); out >= 0 && out + 1 < names.size()) {
        folder = names.at(out + 1);
        names.remove(out, 2);
    }
    if (names.isEmpty() || names.contains(QStringLiteral("--list")) || names.contains(QStringLiteral("--help"))) {
        std::fprintf(stderr, "usage: %s [--out FOLDER] WindowClass...  (writes WindowClass.ui)\nwindows:",
                     argv[0]);
        for (const Window& window : windows)
            std::fprintf(stderr, " %s", qPrintable(window.name));
        std::fprintf(stderr, "\n");
        // Usage output with no names at all is an error, exit code 2. Asked for with --list or
        // --help, it is a success, exit code 0.
        return names.isEmpty() ? 2 : 0;
    }
    int failures = 0;
    for (const QString& name : names) {
        auto known = std::find_if(windows.begin(), windows.end(), [&](const Window& w) { return w.name == name; });
        if (known == windows.end()) {
            std::fprintf(stderr, "%s: no such window (--list names them)\n", qPrintable(name));
            ++failures;
            continue;
        }
        // Each window is deleted once its file is written, before the next one is opened.
        std::unique_ptr<QWidget> window(known->open());
        const QString text = toUi(window.get(), name);
        QFile file(QDir(folder).filePath(name + QLatin1String(".ui")));
        // A failed open or write is reported with the file's error text and counted. The remaining
        // windows are still written, and any failure makes the exit code 1.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(file.fileName()), qPrintable(file.errorString()));
            ++failures;
            continue;
        }
        std::fprintf(stdout, "%s\n", qPrintable(file.fileName()));
        for (const QString& line : notes())
            std::fprintf(stderr, "  note: %s\n", qPrintable(line));
    }
    return failures == 0 ? 0 : 1;
}

} // namespace UiDump

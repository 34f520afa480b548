/*
 * Walks a shown window's widget tree and collects one line of text for each layout fault it finds.
 * look() recurses through holders. For each holder it takes the visible children, or only the
 * current page of a tab or stacked widget, and maps each child's geometry into the holder. It then
 * reports children that lie outside the holder, pairs that intersect, and label or button text
 * that needs more room than it is given. The caller's placements excuse named pairs from overlap
 * reports, and excuse named controls from the outside check and from having their text and
 * children examined. soundLayout() saves a screenshot first, then turns the collected lines into a
 * gtest result.
 */
#include "support/LayoutCheck.h"

#include "support/Screenshot.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QtMath>

#include <climits>

namespace {

// Gives the objectName when one is set; otherwise the class name, followed by the quoted text of a
// label (its first 30 characters) or of a button.
QString describe(const QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (const auto* label = qobject_cast<const QLabel*>(w))
        name += QStringLiteral(" \"%1\"").arg(label->text().left(30));
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        name += QStringLiteral(" \"%1\"").arg(button->text());
    return name;
}

QString rectText(const QRect& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A control is looked at as a whole; a holder's own children are looked at.
bool isControl(const QWidget* w)
{
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w)
        || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractScrollArea*>(w)
        || qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QProgressBar*>(w)
        || qobject_cast<const QTabBar*>(w))
        return true;
    if (qobject_cast<const QGroupBox*>(w) || qobject_cast<const QTabWidget*>(w)
        || qobject_cast<const QStackedWidget*>(w))
        return false;
    // A plain widget or frame with children holds them; without, it is drawn as one.
    return w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
}

// The visible widgets a holder shows: of a tab or stacked widget its current page.
QList<QWidget*> shownBy(QWidget* holder)
{
    // Only the current page counts, whether or not it is visible; an empty tab or stacked widget
    // shows nothing.
    if (auto* tabs = qobject_cast<QTabWidget*>(holder))
        return tabs->currentWidget() ? QList<QWidget*>{tabs->currentWidget()} : QList<QWidget*>{};
    if (auto* stack = qobject_cast<QStackedWidget*>(holder))
        return stack->currentWidget() ? QList<QWidget*>{stack->currentWidget()} : QList<QWidget*>{};
    QList<QWidget*> shown;
    for (QWidget* w : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A child that is a window is placed by its own coordinates, not inside the holder, so it
        // is left out along with hidden children.
        if (!w->isWindow() && w->isVisible())
            shown.append(w);
    }
    return shown;
}

bool mightBeRich(const QLabel* label)
{
    // AutoText counts as rich only when Qt::mightBeRichText guesses so from the text itself.
    return label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// The room a label gives its text: its contents rect less its margin and,
// with a frame and no indent set, half an "x" of indent.
QRect labelRoom(const QLabel* label)
{
    // The margin is taken off all four sides.
    QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    int indent = label->indent();
    // A negative indent with a frame means half the advance of "x"; for example, an advance of 7
    // gives an indent of 3 by integer division.
    if (indent < 0 && label->frameWidth() > 0)
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        const Qt::Alignment align = label->alignment();
        // Only left or right alignment moves an edge; centred text keeps the whole room.
        if (align & Qt::AlignLeft)
            room.setLeft(room.left() + indent);
        else if (align & Qt::AlignRight)
            room.setRight(room.right() - indent);
    }
    return room;
}

// The text's size laid out for a label of that room.
QString labelCut(const QLabel* label)
{
    // Empty text is never cut, and labels of that class are not measured.
    if (label->text().isEmpty() || label->inherits("Reports::ElidedLabel"))
        return {};
    const QRect room = labelRoom(label);
    QSize needed;
    // Rich text is laid out in a document with the label's font and no document margin, so its
    // size matches the label's own drawing.
    if (mightBeRich(label)) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        if (label->wordWrap()) {
            // With word wrap only the height at the room's width is measured; width stays 0 and so
            // can never fail.
            document.setTextWidth(room.width());
            needed = QSize(0, qCeil(document.size().height()));
        } else {
            // Without wrap only the ideal width is measured, and height stays 0.
            needed = QSize(qCeil(document.idealWidth()), 0);
        }
    } else if (label->wordWrap()) {
        // INT_MAX / 2 acts as an unbounded height, so the bounding rect reports the full wrapped
        // height.
        const QRect bound = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), INT_MAX / 2),
                                                              Qt::TextWordWrap, label->text());
        needed = QSize(0, bound.height());
    } else {
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        int widest = 0;
        for (const QString& line : lines)
            widest = qMax(widest, label->fontMetrics().horizontalAdvance(line));
        // Height counts only for several lines: three lines at a line spacing of 16 need 48
        // pixels, while one line is checked on width alone.
        needed = QSize(widest, lines.size() > 1 ? lines.size() * label->fontMetrics().lineSpacing() : 0);
    }
    // A component left at 0 always fits, so each case fails only on the side it measured.
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return {};
    return QStringLiteral("the text of %1 is cut: it needs %2x%3, the label gives %4x%5")
        .arg(describe(label))
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

QString buttonCut(const QAbstractButton* button)
{
    if (button->text().isEmpty())
        return {};
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement contents;
    // Only push buttons, check boxes and radio buttons have a contents element to measure; any
    // other button passes unchecked.
    if (qobject_cast<const QPushButton*>(button))
        contents = QStyle::SE_PushButtonContents;
    else if (qobject_cast<const QCheckBox*>(button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button))
        contents = QStyle::SE_RadioButtonContents;
    else
        return {};
    const QRect room = button->style()->subElementRect(contents, &option, button);
    // TextShowMnemonic keeps an '&' marker from being counted as a character.
    int needed = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
    // An icon adds its width plus 4 pixels; for example, text 60 wide with a 16-pixel icon needs
    // 80 pixels.
    if (!button->icon().isNull())
        needed += button->iconSize().width() + 4;
    if (needed <= room.width())
        return {};
    return QStringLiteral("the caption of %1 is cut: it needs %2 pixels, the button gives %3")
        .arg(describe(button))
        .arg(needed)
        .arg(room.width());
}

QString titleCut(const QGroupBox* box)
{
    if (box->title().isEmpty())
        return {};
    // The option copies the box's title, alignment, checkability and flatness, so the style places
    // the label as it would when painting the box.
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box->isFlat())
        option.features |= QStyleOptionFrame::Flat;
    option.lineWidth = 1;
    const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    // The title is cut when its label rect does not lie wholly inside the box's own rect.
    if (box->rect().contains(label))
        return {};
    return QStringLiteral("the title of %1 is cut: it needs %2, the frame is %3")
        .arg(describe(box), rectText(label), rectText(box->rect()));
}

bool allowed(const QList<LayoutCheck::Placement>& placed, const QWidget* a, const QString& b)
{
    for (const LayoutCheck::Placement& p : placed) {
        // With b empty this matches an out-of-sight entry for a, whose second is empty; with b
        // set, a pair matches in either order.
        if ((p.first == a->objectName() && p.second == b) || (!b.isEmpty() && p.first == b && p.second == a->objectName()))
            return true;
    }
    return false;
}

bool isLine(const QWidget* w)
{
    // Only widgets of exactly class QFrame count, not subclasses; they must be at most 3 pixels
    // thick and have no children.
    return qstrcmp(w->metaObject()->className(), "QFrame") == 0 && qMin(w->width(), w->height()) <= 3
        && w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
}

void look(QWidget* holder, const QList<LayoutCheck::Placement>& placed, QStringList& faults)
{
    if (auto* box = qobject_cast<QGroupBox*>(holder)) {
        if (const QString cut = titleCut(box); !cut.isEmpty())
            faults << cut;
    }
    const QList<QWidget*> shown = shownBy(holder);
    // A tab or stacked widget's current page is not checked for lying outside its holder.
    const bool page = qobject_cast<QTabWidget*>(holder) || qobject_cast<QStackedWidget*>(holder);
    QList<QRect> places;
    for (QWidget* w : shown)
        places << QRect(w->mapTo(holder, QPoint(0, 0)), w->size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        QWidget* w = shown[i];
        const bool outOfSight = allowed(placed, w, QString());
        if (!page && !outOfSight && !holder->rect().contains(places[i]))
            faults << QStringLiteral("%1 %2 lies outside %3 %4")
                          .arg(describe(w), rectText(places[i]), describe(holder), rectText(holder->rect()));
        // Starting at i + 1 compares each pair once and reports each overlap once.
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            // An unnamed second widget can never be excused, since a placement names both
            // controls.
            if (places[i].intersects(places[j]) && !(isLine(w) && isLine(shown[j]))
                && (shown[j]->objectName().isEmpty() || !allowed(placed, w, shown[j]->objectName())))
                faults << QStringLiteral("%1 %2 overlaps %3 %4")
                              .arg(describe(w), rectText(places[i]), describe(shown[j]), rectText(places[j]));
        }
        // An out-of-sight control still takes part in the overlap checks above, but its text and
        // its children are not examined.
        if (outOfSight)
            continue;
        if (isControl(w)) {
            QString cut;
            if (const auto* label = qobject_cast<const QLabel*>(w))
                cut = labelCut(label);
            else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
                cut = buttonCut(button);
            if (!cut.isEmpty())
                faults << cut;
        } else {
            // A holder is searched again with its own children and its own rect.
            look(w, placed, faults);
        }
    }
}

} // namespace

QStringList LayoutCheck::faults(QWidget* window, const QList<Placement>& placed)
{
    QStringList found;
    look(window, placed, found);
    return found;
}

::testing::AssertionResult LayoutCheck::soundLayout(QWidget* window, const QString& name, const QList<Placement>& placed)
{
    // The screenshot is saved before the check, so the picture exists even when the check fails.
    saveScreenshot(window, name);
    const QStringList found = faults(window, placed);
    if (found.isEmpty())
        return ::testing::AssertionSuccess();
    // Each fault goes on its own indented line under the window's name.
    return ::testing::AssertionFailure() << name.toStdString() << ":\n  " << found.join(QStringLiteral("\n  ")).toStdString();
}

#include "reports/costing/LabelEdit.h"

#include "platform/MessageBox.h"
#include "reports/common/ProgramValues.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

namespace Reports {

LabelEdit::LabelEdit(QObject* parent)
    : QStyledItemDelegate(parent)
{
    // However the box closes (Enter, focus loss, scrolling), it is gone.
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget* editor) {
        if (editor == m_box)
            m_box = nullptr;
    });
}

void LabelEdit::Init(QTreeWidget* list)
{
    m_list = list;
    list->setItemDelegate(this);
    // Only this editor opens boxes: no double-click or typing opens one.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->viewport()->installEventFilter(this);
    // Scrolling commits before the box could drift away from its cell.
    connect(list->horizontalScrollBar(), &QScrollBar::valueChanged, this, &LabelEdit::SetText);
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, &LabelEdit::SetText);
}

QLineEdit* LabelEdit::box() const
{
    return m_box;
}

void LabelEdit::SetText()
{
    QLineEdit* open = m_box;
    if (!open)
        return;
    emit commitData(open);
    emit closeEditor(open, QAbstractItemDelegate::NoHint);
}

int LabelEdit::GetHScrollPos() const
{
    // The header's offset is in pixels whether the list scrolls by pixel or
    // by column (its scroll bar then counts columns).
    return m_list ? m_list->header()->offset() : 0;
}

int LabelEdit::columnAt(const QTreeWidget* list, int x)
{
    const QHeaderView* header = list->header();
    if (list->columnCount() <= 1)
        return 0;
    if (x < 0)
        return header->logicalIndex(0);
    const int column = header->logicalIndexAt(x);
    return column >= 0 ? column : header->logicalIndex(list->columnCount() - 1);
}

void LabelEdit::BeginCellEdit(int x)
{
    if (!m_list)
        return;
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* item = selected.first();
    SetText(); // a box still open elsewhere is written first
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_list->editItem(item, columnAt(m_list, x));
}

QWidget* LabelEdit::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(option);
    Q_UNUSED(index);
    auto* box = new QLineEdit(parent);
    box->setObjectName(QStringLiteral("txtLabelEdit_") + (m_list ? m_list->objectName() : QString()));
    box->setFrame(true);
    QPalette colours = box->palette();
    colours.setColor(QPalette::Text, colours.color(QPalette::Highlight));
    box->setPalette(colours);
    m_box = box;
    return box;
}

void LabelEdit::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QLineEdit*>(editor)) {
        box->setText(index.data(Qt::EditRole).toString());
        box->selectAll();
    }
}

void LabelEdit::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* box = qobject_cast<QLineEdit*>(editor);
    if (box && m_check && index.data(Qt::EditRole).toString() != box->text()) {
        if (std::optional<QString> refused = m_check(index.row(), index.column(), box->text())) {
            // Shown once the box has closed, so the message does not take the focus from it.
            QTimer::singleShot(0, this, [text = *refused] {
                MessageBox::show(text, ReportsTitle, MessageBox::Icon::Exclamation);
            });
            return;
        }
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

bool LabelEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (m_list && watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease)
            BeginCellEdit(static_cast<QMouseEvent*>(event)->position().toPoint().x());
        return false;
    }
    if (watched == m_box && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // No cancel: Escape is the box's own, which ignores it.
        if (key == Qt::Key_Escape)
            return true;
        // Tab leaves the box as any other move of the focus does.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            SetText();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

} // namespace Reports

#pragma once

#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QLineEdit;
class QTreeWidget;

namespace Reports {

// In-place editing of a report-style list's cells. A mouse release (any
// button) over the list opens a box over the cell of the selected row in
// the column under the pointer; the box holds the cell's text, selected.
// Enter, the box losing the focus, and either scroll bar of the list moving
// write the box's text into the cell and close the box. There is no cancel:
// Escape neither reverts nor closes. The text goes only into the list; the
// window checks and stores it when it saves. A window may also check a cell
// as it is written (setCheck): a refused text leaves the cell as it was and
// its message is shown.
//
//   auto* editor = new LabelEdit(window);
//   editor->Init(list);   // the box is named "txtLabelEdit_" + list name
class LabelEdit : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LabelEdit(QObject* parent = nullptr);

    // Binds the editor to the list: becomes its item delegate and watches
    // its mouse releases and scroll bars.
    void Init(QTreeWidget* list);

    // Writes the open box's text into its cell and closes the box; does
    // nothing when no box is open.
    void SetText();

    // The horizontal scroll position of the list, in pixels (0 before Init).
    int GetHScrollPos() const;

    // Opens the box over the selected row's cell in the column under x (in
    // the list's viewport, which scrolls with the list). Nothing happens
    // without a selected row.
    void BeginCellEdit(int x);

    // The column a click at x of the viewport edits: the column under it; a
    // click right of the last column edits the last one; a one-column list
    // always edits its only column.
    static int columnAt(const QTreeWidget* list, int x);

    // The open box, or nullptr.
    QLineEdit* box() const;

    // Checks a text before it goes into the cell of that row and column:
    // nothing to take it, or the message that refuses it.
    using Check = std::function<std::optional<QString>(int row, int column, const QString& text)>;
    void setCheck(Check check) { m_check = std::move(check); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* m_list = nullptr;
    mutable QPointer<QLineEdit> m_box;
    Check m_check;
};

} // namespace Reports

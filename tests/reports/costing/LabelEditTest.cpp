/*
 * Drives the LabelEdit in-place editor on a 40-row, three-column QTreeWidget inside a shown
 * window, using real mouse and key events. SetUp gives every column 100 pixels with no stretching,
 * so column edges sit at 0, 100 and 200 of the content, then attaches the editor to the list
 * through Init. Most tests open the box with a mouse release over a row and find it by an object
 * name built from the list's. They then check how typing, Enter, focus loss, scrolling or another
 * click writes the text into the cell and removes the box.
 */
#include "reports/costing/LabelEdit.h"
#include "support/Settle.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Reports;

// The in-place cell editor on a real list in an offscreen window.
namespace {

class LabelEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // At 300 by 200 all three 100-pixel columns fit; tests that need horizontal scrolling
        // shrink the window to 180.
        m_window.resize(300, 200);
        auto* layout = new QVBoxLayout(&m_window);
        m_list = new QTreeWidget(&m_window);
        // box() finds the editor's line edit by a name ending in this object name, so the two must
        // change together.
        m_list->setObjectName("ListView1");
        m_list->setRootIsDecorated(false);
        m_list->setHeaderLabels({"Destination", "Cost", "Note"});
        for (int c = 0; c < 3; ++c)
            m_list->setColumnWidth(c, 100);
        // Without this the last column would stretch to fill the viewport, and the column edges
        // the tests compute would then depend on the window size.
        m_list->header()->setStretchLastSection(false);
        // Forty rows overflow the 200-pixel height, so the vertical bar exists for
        // EitherScrollBarCommits; the first column reads 0800 to 0839, zero-padded to two digits
        // after 08.
        for (int i = 0; i < 40; ++i)
            new QTreeWidgetItem(m_list, {QString("08%1").arg(i, 2, 10, QChar('0')), "2.00", "n"});
        // A second focusable widget lets FocusLossCommits move focus away from the box.
        m_other = new QPushButton("Other", &m_window);
        layout->addWidget(m_list);
        layout->addWidget(m_other);
        m_editor = new LabelEdit(&m_window);
        // The editor is attached before the window is shown and before any test sends events to
        // the list.
        m_editor->Init(m_list);
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        // Setup fails here if the window never appears, since every test relies on real item
        // geometry.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    // A mouse release over the row at x of the viewport, with this button.
    void release(int row, int x, Qt::MouseButton button = Qt::LeftButton)
    {
        // The row rectangle is in viewport coordinates and only its vertical centre is used; x
        // comes from the caller, already relative to the scrolled viewport.
        const QRect rect = m_list->visualItemRect(m_list->topLevelItem(row));
        const QPoint at(x, rect.center().y());
        // Press and release go to the same point; settle then lets queued events run before the
        // test looks at the box.
        QTest::mousePress(m_list->viewport(), button, {}, at);
        QTest::mouseRelease(m_list->viewport(), button, {}, at);
        settle();
    }

    // Null when no box is open, which tests use to check that the editor closed.
    QLineEdit* box() const { return m_window.findChild<QLineEdit*>("txtLabelEdit_ListView1"); }
    QString cell(int row, int column) const { return m_list->topLevelItem(row)->text(column); }

    QWidget m_window;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_other = nullptr;
    LabelEdit* m_editor = nullptr;
};

TEST_F(LabelEditTest, TheColumnUnderX)
{
    struct Case {
        int scroll; // horizontal scroll position in pixels
        int x;      // in the viewport
        int column;
    };
    // At 180 wide the 300 pixels of columns overflow, so the horizontal bar gets a range; the
    // ASSERT in the loop checks each wanted value was reachable.
    m_window.resize(180, 200);
    settle();
    // The column is found from content x, which is scroll plus x: scroll 20 and x 70 give 90 in
    // column 0, x 85 gives 105 in column 1, and scroll 120 with x 90 gives 210 in column 2.
    const Case cases[] = {
        {0, 10, 0}, {0, 99, 0}, {0, 100, 1}, {0, 150, 1}, {20, 70, 0}, {20, 85, 1}, // 20 pixels scrolled: x 85 is 105 of the content
        {120, 90, 2},                                                               // scrolled to the last column
    };
    for (const Case& c : cases) {
        m_list->horizontalScrollBar()->setValue(c.scroll);
        // setValue clamps to the bar's range, so this stops a case from quietly testing a
        // different scroll.
        ASSERT_EQ(m_list->horizontalScrollBar()->value(), c.scroll);
        EXPECT_EQ(LabelEdit::columnAt(m_list, c.x), c.column) << c.scroll << " " << c.x;
    }
    // Right of the last column: the last column.
    m_window.resize(500, 200);
    settle();
    m_list->horizontalScrollBar()->setValue(0);
    // At 500 wide the columns end at 300, so x 400 lies past all of them and is expected to map to
    // the last column.
    EXPECT_EQ(LabelEdit::columnAt(m_list, 400), 2);

    // A list with one header that is never shown still maps any x to column 0.
    QTreeWidget single;
    single.setHeaderLabels({"Only"});
    EXPECT_EQ(LabelEdit::columnAt(&single, 500), 0);
}

TEST_F(LabelEditTest, ScrollPositionInPixelsWithTheBoxWhereTheClickWas)
{
    struct Case {
        QAbstractItemView::ScrollMode mode;
        int bar;    // the scroll bar's value: pixels, or whole columns
        int pixels; // the scroll position in pixels
        int x;      // the click, in the viewport
        int column;
    };
    // In per-item mode the bar counts whole columns, so a value of 1 means 100 pixels scrolled; x
    // 10 is then content 110 in column 1 and x 120 is 220 in column 2.
    const Case cases[] = {
        {QAbstractItemView::ScrollPerPixel, 0, 0, 50, 0},
        {QAbstractItemView::ScrollPerPixel, 20, 20, 67, 0}, // 87 of the content
        {QAbstractItemView::ScrollPerPixel, 20, 20, 85, 1}, // 105 of the content
        {QAbstractItemView::ScrollPerPixel, 120, 120, 90, 2},
        {QAbstractItemView::ScrollPerItem, 1, 100, 10, 1},
        {QAbstractItemView::ScrollPerItem, 1, 100, 120, 2},
    };
    m_window.resize(180, 200);
    settle();
    // A default-constructed editor with no list reports 0.
    EXPECT_EQ(LabelEdit().GetHScrollPos(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.bar << " " << c.x);
        // The mode changes the bar's units, so each case sets its bar value only after setting the
        // mode.
        m_list->setHorizontalScrollMode(c.mode);
        m_list->horizontalScrollBar()->setValue(c.bar);
        settle();
        ASSERT_EQ(m_list->horizontalScrollBar()->value(), c.bar);
        EXPECT_EQ(m_editor->GetHScrollPos(), c.pixels);

        // Row 2 holds 0802, 2.00 and n, so the box text tells which column opened.
        release(2, c.x);
        QLineEdit* open = box();
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->text(), cell(2, c.column));
        // Over the clicked cell: its left edge is the column's less the scroll.
        EXPECT_EQ(m_editor->GetHScrollPos(), c.pixels);
        // Left edge is the column's content position less the pixel scroll: column 1 at 100 with
        // 20 scrolled sits at 80, which still contains the click at 85.
        EXPECT_EQ(open->geometry().left(), m_list->header()->sectionPosition(c.column) - c.pixels);
        EXPECT_TRUE(open->geometry().contains(c.x, m_list->visualItemRect(m_list->topLevelItem(2)).center().y()));
        // Return commits the unchanged text and closes the box, so the next case starts with none
        // open.
        QTest::keyClick(open, Qt::Key_Return);
        settle();
    }
}

TEST_F(LabelEditTest, ReleaseOpensTheBoxOverTheCellWithItsTextSelected)
{
    // x 150 falls in column 1, whose text is 2.00 in every row.
    release(2, 150, Qt::RightButton); // any button
    QLineEdit* open = box();
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(open->text(), "2.00");
    // The whole text starts selected, so typing replaces it.
    EXPECT_EQ(open->selectedText(), "2.00");
    const QRect cellRect = m_list->visualRect(m_list->model()->index(2, 1));
    EXPECT_TRUE(open->geometry().intersects(cellRect));
    EXPECT_EQ(open->geometry().left(), cellRect.left());
}

TEST_F(LabelEditTest, EnterCommits)
{
    release(1, 10);
    ASSERT_NE(box(), nullptr);
    box()->setText("0999");
    QTest::keyClick(box(), Qt::Key_Return);
    settle();
    // Enter writes the box text into the clicked cell, column 0 here, and removes the box.
    EXPECT_EQ(cell(1, 0), "0999");
    EXPECT_EQ(box(), nullptr);
}

TEST_F(LabelEditTest, FocusLossCommits)
{
    release(3, 150);
    ASSERT_NE(box(), nullptr);
    box()->setText("3.50");
    // Moving focus to another widget counts as leaving the box and commits like Enter.
    m_other->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_EQ(cell(3, 1), "3.50");
    EXPECT_EQ(box(), nullptr);
}

TEST_F(LabelEditTest, EitherScrollBarCommits)
{
    m_window.resize(180, 200);
    settle();
    // The same steps run for each bar; the cell is set back to 0800 at the end so the second pass
    // starts from the original text.
    for (QScrollBar* bar : {m_list->verticalScrollBar(), m_list->horizontalScrollBar()}) {
        bar->setValue(0);
        settle();
        release(0, 10);
        ASSERT_NE(box(), nullptr);
        box()->setText("scrolled");
        // A move of five on either bar is enough to commit the box text and close it.
        bar->setValue(bar->value() + 5);
        settle();
        EXPECT_EQ(cell(0, 0), "scrolled");
        EXPECT_EQ(box(), nullptr);
        m_list->topLevelItem(0)->setText(0, "0800");
    }
}

TEST_F(LabelEditTest, EscapeNeitherRevertsNorCloses)
{
    release(1, 150);
    ASSERT_NE(box(), nullptr);
    box()->setText("9.99");
    // Escape leaves the typed text and the box open; the keypad Enter that follows commits like
    // Return.
    QTest::keyClick(box(), Qt::Key_Escape);
    settle();
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(box()->text(), "9.99");
    QTest::keyClick(box(), Qt::Key_Enter);
    settle();
    EXPECT_EQ(cell(1, 1), "9.99");
}

TEST_F(LabelEditTest, NoSelectedRowOpensNothing)
{
    m_list->clearSelection();
    // Called directly for x 10 with no selected row, BeginCellEdit opens no box.
    m_editor->BeginCellEdit(10);
    settle();
    EXPECT_EQ(box(), nullptr);
}

TEST_F(LabelEditTest, ClickingAnotherRowCommitsThenEditsIt)
{
    release(1, 10);
    ASSERT_NE(box(), nullptr);
    box()->setText("first");
    // A release over another row first commits the open box into row 1, then opens a new box over
    // row 4 with that row's text.
    release(4, 10);
    EXPECT_EQ(cell(1, 0), "first");
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(box()->text(), cell(4, 0));
}

} // namespace

#include "reports/costing/Form17.h"
#include "support/ReportsWindows.h"
#include "support/TempRegistry.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <ostream>

using namespace Reports;

// The rates of the active call costings window as they are typed: into a
// cost cell with the cell editor, into the Cost box for Add, or brought by
// a tariff file and refused by Save. A rate that is not a decimal is
// refused with a message naming where it was typed, and the list keeps what
// it held. No database is needed before the save writes.
namespace {

enum class Where {
    Cell,
    AddBox,
    FileThenSave
};

struct RateCase {
    const char* name;
    Where where;
    const char* typed;
    const char* refusal; // the message's start; nullptr when the rate is taken
};

void PrintTo(const RateCase& c, std::ostream* out)
{
    *out << c.name;
}

const RateCase RateCases[] = {
    {"CellLetters", Where::Cell, "abc", "Row 1: the cost \"abc\" is not a number of pence"},
    {"CellNegative", Where::Cell, "-1", "Row 1: the cost \"-1\""},
    {"CellFiveDecimals", Where::Cell, "1.23456", "Row 1: the cost \"1.23456\""},
    {"CellEmptied", Where::Cell, "", "Row 1: the cost \"\""},
    {"CellComma", Where::Cell, "1,5", "Row 1: the cost \"1,5\""},
    {"CellDecimal", Where::Cell, "1.5", nullptr},
    {"CellWhole", Where::Cell, "3", nullptr},
    {"AddLetters", Where::AddBox, "two", "Cost: the cost \"two\""},
    {"AddDecimal", Where::AddBox, "0.75", nullptr},
    {"FileLetters", Where::FileThenSave, "abc", "Row 2: the cost \"abc\""},
};

class CostingRates : public NoServerWindowTest, public ::testing::WithParamInterface<RateCase> {
protected:
    void SetUp() override
    {
        NoServerWindowTest::SetUp();
        m_session.AccessRights = Rights(QString(42, '1'));
        m_session.LoggedInUser = "Costings tester";
    }

    Form17* openActive()
    {
        auto* w = show<Form17>();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        settle();
        MessageBox::clearScript(); // the table could not be read: no server
        return w;
    }
    static void typeInto(QLineEdit* box, const QString& text)
    {
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    static void add(Form17* w, const QString& number, const QString& cost)
    {
        typeInto(child<QLineEdit>(w, "Text2"), number);
        typeInto(child<QLineEdit>(w, "Text3"), cost);
        QTest::mouseClick(child(w, "Command5"), Qt::LeftButton);
        settle();
    }
    // Clicks the cost cell of the row, types the text into the box that opens and presses Enter.
    static void editCost(Form17* w, int row, const QString& text)
    {
        auto* list = child<QTreeWidget>(w, "ListView1");
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        const QPoint at(list->columnViewportPosition(1) + 10, rect.center().y());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        settle();
        auto* box = w->findChild<QLineEdit*>("txtLabelEdit_ListView1");
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->text(), list->topLevelItem(row)->text(1));
        QTest::keyClick(box, Qt::Key_Delete); // the text opens selected
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        settle();
    }
    static QStringList listed(Form17* w)
    {
        auto* list = child<QTreeWidget>(w, "ListView1");
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0) + "=" + list->topLevelItem(i)->text(1);
        return rows;
    }

    TempRegistry m_registry;
    QTemporaryDir m_files;
};

TEST_P(CostingRates, ARateThatIsNotADecimalIsRefusedWhereItIsTyped)
{
    const RateCase& c = GetParam();
    const QString typed = QString::fromUtf8(c.typed);
    Form17* w = openActive();
    add(w, "0800", "2.00");
    ASSERT_EQ(listed(w), QStringList{"0800=2.00"});
    ASSERT_TRUE(MessageBox::shown().isEmpty());

    QStringList expected{"0800=2.00"};
    switch (c.where) {
    case Where::Cell:
        editCost(w, 0, typed);
        if (!c.refusal)
            expected = {"0800=" + typed};
        break;
    case Where::AddBox:
        add(w, "0900", typed);
        if (!c.refusal)
            expected << "0900=" + typed;
        else
            EXPECT_EQ(child<QLineEdit>(w, "Text3")->text(), typed); // kept for correcting
        break;
    case Where::FileThenSave: {
        const QString path = m_files.filePath("tariff.costing");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1,0900," + typed.toUtf8() + "\r\n");
        file.close();
        w->populateFromFile(path);
        expected << "0900=" + typed;
        typeInto(child<QLineEdit>(w, "Text1"), "1.00");
        MessageBox::clearScript();
        QTest::mouseClick(child(w, "Command2"), Qt::LeftButton);
        settle();
        break;
    }
    }

    EXPECT_EQ(listed(w), expected);
    if (c.refusal) {
        ASSERT_EQ(MessageBox::shown().size(), 1);
        EXPECT_TRUE(MessageBox::shown()[0].text.startsWith(QString::fromUtf8(c.refusal)))
            << MessageBox::shown()[0].text.toStdString();
        EXPECT_EQ(MessageBox::shown()[0].title, "Orvane Reports");
        EXPECT_EQ(m_registry.productValue("Billing"), ""); // nothing saved
    } else {
        EXPECT_TRUE(MessageBox::shown().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CostingRates, ::testing::ValuesIn(RateCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

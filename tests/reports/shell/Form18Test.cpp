/*
 * Exercises the Form18 statistics window with DBType set to a type that has no server, so every
 * refresh fails with a message at once. The tests cover the captions shown for each set of rights,
 * the texts and axes set at load, and the shortening of a long connection line on both Form1 and
 * Form18. They also cover hover highlighting, the wait panel over the statistics, DrawPolyline on
 * the graph box, the windows each item opens and returns from, and the Logout and Exit buttons. A
 * small local HTTP server feeds the update check a version so its outcome caption can be checked.
 */
#include "reports/common/ElidedLabel.h"
#include "reports/shell/Form1.h"
#include "reports/shell/Form13.h"
#include "reports/shell/Form18.h"
#include "reports/common/PictureBox.h"
#include "reports/shell/UpdateCheck.h"
#include "support/EventWait.h"
#include "support/ReportsWindows.h"
#include "support/Screenshot.h"
#include "support/TempRegistry.h"

#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace Reports;

// The statistics main window without a database: rights, pointing, the
// graph box, the wait panel and the windows it opens.
namespace {

class StatsWindow : public ReportsWindowTest {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        m_session.UseStatsMainForm = true;
        // With no update flagged, Label10 starts with the up-to-date caption that the load test
        // expects.
        UpdateAvailable = false;
        DBType = "4"; // no server of that type: the refresh fails at once
    }

    void TearDown() override
    {
        // The globals are reset after the base TearDown, so that the window sees the test's values
        // until it is gone.
        ReportsWindowTest::TearDown();
        m_session.UseStatsMainForm = false;
        UpdateAvailable = false;
        DBType.clear();
    }

    static bool waitPanelGone(QWidget* stats)
    {
        // This holds once Frame2 is hidden within waitUntil's time limit.
        return waitUntil([stats] { return !child(stats, "Frame2")->isVisible(); });
    }

    TempRegistry m_registry;
};

TEST_F(StatsWindow, CaptionsFollowTheRightsAndThePanelAlwaysShows)
{
    // Each case pairs a rights string with the items expected to be shown for it.
    for (const ItemRights& c : ItemRightsCases) {
        SCOPED_TRACE(c.rights.toStdString());
        Form18* stats = showMainWindow<Form18>(c.rights);
        EXPECT_EQ(shownItems(stats), c.shown);
        // These six widgets stay visible whatever the rights allow.
        for (const char* always : {"Frame1", "MSChart1", "Label9", "Label10", "Command9", "Command8"})
            EXPECT_TRUE(child(stats, always)->isVisible()) << always;
        // Each case unloads every window, so the next showMainWindow builds a fresh window.
        unloadAll();
    }
}

TEST_F(StatsWindow, LoadShowsConnectionControlsAndAxes)
{
    Form18* stats = showMainWindow<Form18>("111111");
    EXPECT_EQ(stats->windowTitle(), "Orvane Reports Tool - Main");
    EXPECT_EQ(child<QLabel>(stats, "Label2")->text(), "Connected To: 10.1.2.3 As User: Administrator");
    EXPECT_EQ(child<QLabel>(stats, "Label10")->text(), "Your version of Orvane is up to date!");
    EXPECT_EQ(colour(child(stats, "Label10")), QColor(0, 128, 0));
    EXPECT_EQ(child<QLabel>(stats, "Label11")->text(), "Total Calls Available For Reporting:");
    // The count stays "0" because the refresh cannot reach a database.
    EXPECT_EQ(child<QLabel>(stats, "Label12")->text(), "0");
    EXPECT_EQ(child<QLabel>(stats, "Label15")->text(), "Emergency Service Calls:");
    EXPECT_EQ(child<QLabel>(stats, "Label13")->text(), "Refresh Stats");
    EXPECT_FALSE(child(stats, "ListView2")->isVisible());
    EXPECT_FALSE(child(stats, "Command5")->isEnabled());
    EXPECT_EQ(child(stats, "Label6")->toolTip(), "");
    EXPECT_EQ(child(stats, "Label8")->toolTip(), "Click here for options");

    auto* box = child<PictureBox>(stats, "Picture1");
    // The scale runs from -100 to 100 on both axes, so scale (0,0) maps to the box's centre, where
    // both axis lines must cross.
    EXPECT_EQ(box->scale(), QRectF(-100, -100, 200, 200));
    const QPointF centre = box->toPixels({0, 0});
    const QRect lineX = child(box, "LineX")->geometry();
    const QRect lineY = child(box, "LineY")->geometry();
    EXPECT_EQ(lineX.height(), 1);
    EXPECT_EQ(lineX.top(), qRound(centre.y()));
    EXPECT_EQ(lineX.width(), box->contentsRect().width());
    EXPECT_EQ(lineY.width(), 1);
    EXPECT_EQ(lineY.left(), qRound(centre.x()));
    EXPECT_EQ(lineY.height(), box->contentsRect().height());
}

TEST_F(StatsWindow, ConnectionLineStaysClearOfThePicturesAndShortensALongAddress)
{
    // One address is short and one is far longer than the line, and each is tried on Form1 and on
    // Form18.
    const char* addresses[] = {"10.1.2.3", "reporting-database-primary.headquarters.example-company.co.uk"};
    for (const bool stats : {false, true}) {
        for (const char* address : addresses) {
            SCOPED_TRACE(std::string(stats ? "Form18 " : "Form1 ") + address);
            // The flag is set before showing, so each pass gets the window type it asks for.
            m_session.UseStatsMainForm = stats;
            QWidget* window = stats ? static_cast<QWidget*>(showMainWindow<Form18>("111111"))
                                    : static_cast<QWidget*>(showMainWindow<Form1>("111111"));
            auto* line = child<ElidedLabel>(window, "Label2");
            line->setText("Connected To: " + QString(address) + " As User: Administrator");
            ASSERT_NE(line, nullptr);
            EXPECT_TRUE(window->rect().contains(line->geometry()));
            for (const char* picture : {"Image1", "Image2"}) {
                QWidget* p = child(window, picture);
                if (p->isVisible()) {
                    EXPECT_FALSE(p->geometry().intersects(line->geometry())) << picture;
                }
            }
            // The label shows its full text exactly when the text's pixel width fits the contents;
            // otherwise the shortened text must still fit.
            const bool fits = line->fontMetrics().horizontalAdvance(line->text()) <= line->contentsRect().width();
            EXPECT_EQ(line->shownText() == line->text(), fits);
            EXPECT_LE(line->fontMetrics().horizontalAdvance(line->shownText()), line->contentsRect().width());
            // Any address over 20 characters is required not to fit.
            if (std::string(address).size() > 20) {
                EXPECT_FALSE(fits);
            }
            unloadAll();
        }
    }
}

TEST_F(StatsWindow, PointingHighlightsOneItemAtATime)
{
    Form18* stats = showMainWindow<Form18>("111111");
    const struct {
        const char* over;
        const char* underlines;
        const char* lit; // the caption in its hover colour, "" for none
        QColor label9;
        // The underline string has one character per item, Label3 to Label8 in order: "010000"
        // underlines Label4 and "000010" underlines Label7.
        QColor label13;
    } steps[] = {
        {"Label4", "010000", "Label4", Qt::black, Qt::black},
        {"Label8", "000001", "Label8", Qt::black, Qt::black},
        {"Label6", "000000", "", Qt::black, Qt::black}, // Export: nothing, and clears the others
        {"Label3", "100000", "Label3", Qt::black, Qt::black},
        {"Label9", "000000", "", QColor(0, 0, 255), Qt::black},
        {"Label10", "000000", "", Qt::black, Qt::black},
        {"Label13", "000000", "", Qt::black, QColor(0, 0, 255)},
        {"Frame1", "000000", "", Qt::black, Qt::black},
        {"Label7", "000010", "Label7", Qt::black, Qt::black},
    };
    // The colours are indexed by n - 3 for Label3 to Label8. Label6's entry is black, which
    // matches its caption never lighting.
    const QColor hover[] = {QColor(2, 176, 230), QColor(205, 0, 0), QColor(164, 208, 71), Qt::black,
                            QColor(240, 222, 83), QColor(255, 124, 11)};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.over);
        moveOver(child(stats, s.over));
        EXPECT_EQ(shownUnderlines(stats), s.underlines);
        for (int n = 3; n <= 8; ++n) {
            const QString name = QString("Label%1").arg(n);
            // Every caption from Label3 to Label8 other than the lit one must be black.
            EXPECT_EQ(colour(child(stats, name)), name == s.lit ? hover[n - 3] : QColor(Qt::black)) << name.toStdString();
        }
        EXPECT_EQ(colour(child(stats, "Label9")), s.label9);
        EXPECT_EQ(colour(child(stats, "Label13")), s.label13);
    }
    moveOver(child(stats, "Label9"));
    // Moving from Label9 onto the bare background clears both the underline and the blue.
    moveOver(stats, {100, 300}); // the background
    EXPECT_EQ(shownUnderlines(stats), "000000");
    EXPECT_EQ(colour(child(stats, "Label9")), QColor(Qt::black));
    EXPECT_EQ(colour(child(stats, "Label7")), QColor(Qt::black));
}

TEST_F(StatsWindow, WaitPanelCoversTheStatisticsUntilTheRefreshHasEnded)
{
    Form18* stats = showMainWindow<Form18>("111111");
    const QPoint middle = child(stats, "Frame1")->geometry().center();
    ASSERT_TRUE(child(stats, "Frame2")->isVisible());
    QWidget* onTop = stats->childAt(middle);
    // At load Frame2, or one of its children, is what lies at the middle of Frame1, so the panel
    // covers the statistics.
    EXPECT_TRUE(onTop == child(stats, "Frame2") || child(stats, "Frame2")->isAncestorOf(onTop));

    ASSERT_TRUE(waitPanelGone(stats));
    // The database cannot be reached: said so, the count stays as it was.
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_TRUE(MessageBox::shown()[0].text.contains("\"4\" is not recognised"));
    EXPECT_EQ(child<QLabel>(stats, "Label12")->text(), "0");

    // The chart lies over the graph box.
    QWidget* box = child(stats, "Picture1");
    QWidget* atBox = stats->childAt(box->mapTo(stats, box->rect().center()));
    EXPECT_TRUE(child(stats, "MSChart1")->isAncestorOf(atBox) || atBox == child(stats, "MSChart1"));

    // Each "Refresh Stats" runs a full refresh; the timer does not start again.
    QTest::mouseClick(child(stats, "Label13"), Qt::LeftButton);
    QTest::mouseClick(child(stats, "Label13"), Qt::LeftButton);
    // Each of the two clicks adds one more failure message: 1 + 2 = 3.
    EXPECT_EQ(MessageBox::shown().size(), 3);
    EXPECT_FALSE(child<QTimer>(stats, "Timer2")->isActive());
    EXPECT_FALSE(child(stats, "Frame2")->isVisible());
    saveScreenshot(stats, "form18-stats");
}

TEST_F(StatsWindow, DrawPolylineDrawsConnectedLinesOnTheGraphBox)
{
    Form18* stats = showMainWindow<Form18>("111111");
    auto* box = child<PictureBox>(stats, "Picture1");
    const QImage blank = box->picture();

    // Arrays of sizes 3 and 2 give error 1000.
    const std::optional<Form18::DrawError> mismatch = stats->DrawPolyline({1, 2, 3}, {1, 2});
    ASSERT_TRUE(mismatch.has_value());
    EXPECT_EQ(*mismatch, (Form18::DrawError{1000, "x() and y() are different sizes"}));
    EXPECT_FALSE(stats->DrawPolyline({10}, {10}).has_value());
    EXPECT_FALSE(stats->DrawPolyline({}, {}).has_value());
    // Neither a single point nor an empty pair of arrays draws anything, so the picture stays as
    // it was at load.
    EXPECT_EQ(box->picture(), blank);

    // A click on the box draws the sample triangle (15,15) (45,45) (15,45) in the foreground colour.
    QTest::mouseClick(box, Qt::LeftButton);
    const QImage triangle = box->picture();
    const QPoint offset = box->contentsRect().topLeft();
    const auto pixel = [&](QPointF scalePoint) {
        // Scale coordinates go to pixels through toPixels, less the contents offset, because the
        // picture covers only the contents rectangle.
        return triangle.pixelColor((box->toPixels(scalePoint) - offset).toPoint());
    };
    // (30,30) is the middle of the edge from (15,15) to (45,45), (30,45) lies on the edge along y
    // = 45, and (15,30) lies on the edge along x = 15.
    for (QPointF onEdge : {QPointF(30, 30), QPointF(30, 45), QPointF(15, 30)})
        EXPECT_EQ(pixel(onEdge), box->foreground()) << onEdge.x() << "," << onEdge.y();
    // These three points lie outside the triangle and off its edges.
    for (QPointF off : {QPointF(-30, -30), QPointF(35, 20), QPointF(60, 60)})
        EXPECT_NE(pixel(off), box->foreground()) << off.x() << "," << off.y();

    // Clicked again, it is drawn again over the same place.
    QTest::mouseClick(box, Qt::LeftButton);
    // A second drawing over the first gives the very same image.
    EXPECT_EQ(box->picture(), triangle);
}

TEST_F(StatsWindow, ItemsOpenTheirWindowAndItBringsThisWindowBack)
{
    const struct {
        const char* clicked;
        const char* window;
        const char* returnsTo;
    } cases[] = {
        {"Label3", "Form7", "Form18"},
        {"Label6", "Form3", "Form2"}, // Export, whose button is disabled, still opens
        {"Label8", "Form2", "Form18"},
        {"Label9", "Form13", "Form18"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clicked);
        ASSERT_TRUE(clickOpens(showMainWindow<Form18>("111111"), c.clicked, c.window));
        Forms::Unload(c.window);
        // settle lets the unloaded window bring back its caller before the check.
        settle();
        EXPECT_TRUE(isShown(c.returnsTo));
        unloadAll();
    }
}

TEST_F(StatsWindow, ExitAndLogoutUnloadTheirWindows)
{
    Form18* stats = showMainWindow<Form18>("111111");
    loadWindow<Form13>(m_session);
    QTest::mouseClick(child(stats, "Command9"), Qt::LeftButton); // Logout
    settle();
    // Logout leaves only Form6 loaded, so Form13 is unloaded too.
    EXPECT_EQ(Forms::loaded(), QStringList{"Form6"});
    EXPECT_TRUE(Forms::find("Form6")->isVisible());
    unloadAll();

    stats = showMainWindow<Form18>("111111");
    loadWindow<Form13>(m_session);
    QTest::mouseClick(child(stats, "Command8"), Qt::LeftButton); // Exit Reports
    settle();
    EXPECT_EQ(Forms::loaded(), QStringList{"Form13"}); // not among the windows Exit unloads
}

// Serves one version text over HTTP on 127.0.0.1.
class VersionServer {
public:
    explicit VersionServer(const QByteArray& version)
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this, version] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, version] {
                // The request itself is read and discarded, since every request gets the same
                // answer.
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(version.size()) + "\r\nConnection: close\r\n\r\n" + version);
                socket->disconnectFromHost();
            });
        });
    }
    // The address carries the port the server was given, so it is valid only once the server is
    // listening.
    QString address() const { return QString("http://127.0.0.1:%1/version.txt").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

TEST_F(StatsWindow, UpdateCheckShowsItsOutcome)
{
    // A version far above any installed one makes the check report a newer version whenever it is
    // allowed to run.
    VersionServer server("99.0.0\r\n");
    const struct {
        const char* noUpdates;
        UpdateOutcome outcome;
    } cases[] = {
        {"1", UpdateOutcomes::SwitchedOff}, // the administrator's switch holds here too
        {"0", UpdateOutcomes::NewerVersion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.noUpdates);
        // The update URL and switch are written before each window is shown, so the window's check
        // reads the values of that case.
        m_registry.setProductValue("UpdateURL", server.address());
        m_registry.setProductValue("NoUpdates", c.noUpdates);
        Form18* stats = showMainWindow<Form18>("111111");
        auto* status = child<QLabel>(stats, "Label10");
        // The check goes over the network, so it is given up to 15000 ms to set its caption.
        EXPECT_TRUE(waitUntil([&] { return status->text() == c.outcome.caption; }, 15000));
        EXPECT_EQ(colour(status), c.outcome.colour);
        unloadAll();
    }
}

} // namespace

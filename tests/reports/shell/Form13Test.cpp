/*
 * Tests the About window Form13, and AboutDetails::versionLine, inside the reports window fixture,
 * with a temporary registry for the link values. Each test shows the window through the fixture
 * and acts on child widgets found by object name. It then settles and checks which forms stay
 * loaded. Between table cases the windows are unloaded, so each case gets a new window. TearDown
 * clears UseStatsMainForm before the base class tears down, so one test's choice of main window
 * does not carry into the next.
 */
#include "reports/shell/AboutDetails.h"
#include "reports/shell/Form13.h"
#include "reports/shell/Form18.h"
#include "reports/common/ProgramValues.h"
#include "support/ReportsWindows.h"
#include "support/Screenshot.h"
#include "support/TempRegistry.h"

#include <QBuffer>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

using namespace Reports;

// The About window: its version line, the customer logo and the way back.
namespace {

class AboutWindow : public ReportsWindowTest {
protected:
    void TearDown() override
    {
        m_session.UseStatsMainForm = false;
        ReportsWindowTest::TearDown();
    }

    template <class T = QWidget>
    static T* child(QWidget* window, const char* name)
    {
        // Returns null when no child of that type has that name.
        return window->findChild<T*>(QLatin1String(name));
    }

    // Writes External.dll into the program folder.
    void writeLogo(const QByteArray& bytes) const
    {
        QFile file(QDir(folder()).filePath("External.dll"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Builds a picture in memory in the given Qt image format: a filled box with centred bold
    // text.
    static QByteArray picture(const char* format, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(20, 90, 160));
        QPainter p(&image);
        p.setPen(Qt::white);
        QFont font("DejaVu Sans");
        font.setBold(true);
        // The text size fits both height/3 and width/9; for 120x40 that is min(13, 13) = 13
        // pixels.
        font.setPixelSize(qMin(size.height() / 3, size.width() / 9));
        p.setFont(font);
        p.drawText(image.rect(), Qt::AlignCenter, "Acme Telecom");
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }

    TempRegistry m_registry;
};

TEST(AboutDetails, VersionLineShowsEveryNumber)
{
    // The version is always shown with three parts: a missing third part becomes 0 and leading
    // zeros are dropped, so 01.02.03 gives V1.2.3.
    const struct {
        const char* version;
        const char* line;
    } cases[] = {
        {"1.16.0", "Orvane Reports V1.16.0"},
        {"1.16", "Orvane Reports V1.16.0"},
        {"2.0.12", "Orvane Reports V2.0.12"},
        {"01.02.03", "Orvane Reports V1.2.3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AboutDetails::versionLine(c.version), c.line) << c.version;
}

TEST_F(AboutWindow, ShowsVersionAgreementAndControls)
{
    Form13* about = show<Form13>();
    EXPECT_EQ(about->windowTitle(), "Orvane Reports Tool - About");
    // The title bar has no close button, leaving Command1 as the way out.
    EXPECT_FALSE(about->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(child<QLabel>(about, "Label2")->text(), "Orvane Reports V" + ReportsVersion);
    EXPECT_EQ(child<QGroupBox>(about, "Frame1")->title(), "Use Of This Software Shows Acceptance Of This Agreement");
    EXPECT_TRUE(child<QTextBrowser>(about, "RichTextBox1")->toHtml().contains("font-weight:700"));
    EXPECT_TRUE(child<QTextBrowser>(about, "RichTextBox1")->isReadOnly());
    auto* close = child<QPushButton>(about, "Command1");
    EXPECT_EQ(close->text(), "Close");
    EXPECT_EQ(close->toolTip(), "Click here to close");
    for (const char* name : {"Image1", "Image2", "Line1", "Image4", "Image5", "Image6", "Image7"})
        EXPECT_TRUE(child(about, name) && child(about, name)->isVisible()) << name;
}

TEST_F(AboutWindow, CustomerLogoUnderSuppliedBy)
{
    // Any picture that decodes is shown under Label4, whether BMP, JPEG, ICO or PNG; a missing
    // file or bytes that are not a picture hide both the label and the logo.
    const struct {
        const char* what;
        QByteArray file; // empty: no External.dll
        bool shown;
    } cases[] = {
        {"missing", {}, false},
        {"bitmap", picture("BMP", {120, 40}), true},
        {"jpeg larger than the box", picture("JPG", {600, 300}), true},
        {"icon", picture("ICO", {48, 48}), true},
        {"png", picture("PNG", {180, 60}), true},
        {"not a picture", "MZ\x90\x00 this is a program, not a picture", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without the file, so an earlier case's logo cannot carry over.
        QFile::remove(QDir(folder()).filePath("External.dll"));
        if (!c.file.isEmpty())
            writeLogo(c.file);
        Form13* about = show<Form13>();
        auto* logo = child<QLabel>(about, "Image3");
        EXPECT_EQ(child(about, "Label4")->isVisible(), c.shown);
        EXPECT_EQ(!logo->pixmap().isNull(), c.shown);
        if (c.shown) {
            // A picture larger than the label is scaled down to fit it, as the 600x300 JPEG shows.
            EXPECT_LE(logo->pixmap().width(), logo->width());
            EXPECT_LE(logo->pixmap().height(), logo->height());
            saveScreenshot(about, "form13-about");
        }
        // Unloading makes the next case build the window and read the file afresh.
        unloadAll();
    }
}

TEST_F(AboutWindow, CloseReturnsToTheMainWindowInUse)
{
    const struct {
        bool statsWindow;
        const char* mainWindow;
    } cases[] = {{false, "Form1"}, {true, "Form18"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mainWindow);
        // UseStatsMainForm decides which main window Close returns to: Form1 when false, Form18
        // when true.
        m_session.UseStatsMainForm = c.statsWindow;
        if (c.statsWindow)
            loadWindow<Form18>(m_session); // the opener, hidden while the About window is open
        Form13* about = show<Form13>();
        QTest::mouseClick(child(about, "Command1"), Qt::LeftButton);
        settle();
        // Closing unloads the About window and leaves the chosen main window loaded and visible.
        EXPECT_FALSE(Forms::isLoaded("Form13"));
        ASSERT_TRUE(Forms::isLoaded(c.mainWindow));
        EXPECT_TRUE(Forms::find(c.mainWindow)->isVisible());
        unloadAll();
    }
}

// Each picture links to the address of its own value, without blanks around it.
TEST_F(AboutWindow, EachLinkTakesItsOwnAddress)
{
    const struct {
        const char* picture;
        const char* value;
        const char* address;
    } cases[] = {
        {"Image4", "GroupPageURL", "https://groups.example.net/orvane"},
        {"Image5", "DonationURL", "https://donate.example.net/"},
        {"Image6", "ProfilePageURL", "https://profiles.example.net/tessivar"},
        {"Image7", "MicroblogURL", "https://micro.example.net/@orvane"},
    };
    for (const auto& c : cases)
        m_registry.setProductValue(c.value, QStringLiteral("  %1 ").arg(c.address));
    Form13* about = show<Form13>();
    for (const auto& c : cases) {
        QWidget* picture = child(about, c.picture);
        // The address is kept in the linkAddress property, and the picture shows a pointing-hand
        // cursor.
        EXPECT_EQ(picture->property("linkAddress").toString(), c.address) << c.picture;
        EXPECT_EQ(picture->cursor().shape(), Qt::PointingHandCursor) << c.picture;
    }
}

TEST_F(AboutWindow, ReopensAfreshAndLinksWithoutAnAddressDoNothing)
{
    Form13* about = show<Form13>();
    const QString version = child<QLabel>(about, "Label2")->text();
    // No link values are set in this test, so each click must do nothing: the window stays open
    // and no message box appears.
    for (const char* link : {"Image4", "Image5", "Image6", "Image7"})
        QTest::mouseClick(child(about, link), Qt::LeftButton);
    settle();
    EXPECT_TRUE(about->isVisible());
    QTest::mouseClick(child(about, "Command1"), Qt::LeftButton);
    settle();
    ASSERT_FALSE(Forms::isLoaded("Form13"));

    // Opened again, the window shows the same version line.
    about = show<Form13>();
    EXPECT_EQ(child<QLabel>(about, "Label2")->text(), version);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

} // namespace

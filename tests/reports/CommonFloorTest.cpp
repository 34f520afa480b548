#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

// reports/common/ is the floor every window stands on: it includes nothing
// of the reports tool outside itself, so no window can be reached from it.
namespace {

TEST(CommonFloor, IncludesNothingOfTheWindows)
{
    const QDir common(QStringLiteral(ORVANE_SOURCE_DIR "/reports/common"));
    const QStringList files = common.entryList({"*.h", "*.cpp"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*[<"](reports/[^">]+)[">])"),
                                     QRegularExpression::MultilineOption);
    for (const QString& name : files) {
        QFile file(common.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = include.globalMatch(text); it.hasNext();) {
            const QString included = it.next().captured(1);
            EXPECT_TRUE(included.startsWith(QLatin1String("reports/common/")))
                << name.toStdString() << " includes " << included.toStdString();
        }
    }
}

} // namespace

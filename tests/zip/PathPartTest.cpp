/*
 * Runs PathPart over a table of stored Windows paths, one test instance per path, and compares the
 * result for each mode from 1 to 10 with the expected part at index mode - 1. Modes 0, 11 and -1
 * must give the empty text for every path, so the out-of-range branch is checked against each kind
 * of path.
 */
#include "zip/CodeModule.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Each path with its parts for modes 1 to 10.
struct PathCase {
    QString path;
    QStringList parts;
    // Lets gtest print a case as its quoted path, so a failing instance names the path rather than
    // its raw bytes.
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << '"' << c.path.toStdString() << '"'; }
};

const QString Example = QStringLiteral("C:\\Data\\Calls\\archive.tmp");

// Paths that fit no rule give ten empty parts: "file" has neither dot nor backslash, and
// "C:file.txt" has a dot and a colon but no backslash, so it is neither a bare name nor a file
// path.
const PathCase Cases[] = {
    {Example, {"archive.tmp", "archive", "tmp", "C:\\Data\\Calls", "C:", "Calls", "Data", "Calls\\archive.tmp", "C:\\Data", Example}},
    {"file.txt", {"file.txt", "file", "txt", "file.txt", "", "", "", "", "", "file.txt"}},
    {"file", {"", "", "", "", "", "", "", "", "", ""}},
    {"", {"", "", "", "", "", "", "", "", "", ""}},
    {"C:file.txt", {"", "", "", "", "", "", "", "", "", ""}},
    {"C:\\", {"", "", "", "C:\\", "C:", "", "", "", "", "C:\\"}},
    {"C:", {"", "", "", "C:", "C:", "", "", "", "", "C:"}},
    {"\\Data\\file.txt", {"file.txt", "file", "txt", "Data", "", "Data", "Data", "Data\\file.txt", "", "\\Data\\file.txt"}},
    {"\\\\server\\share\\file.txt", {"file.txt", "file", "txt", "\\server\\share", "", "share", "", "share\\file.txt", "", "\\\\server\\share\\file.txt"}},
    {"C:\\file.txt", {"file.txt", "file", "txt", "C:", "C:", "C:", "", "C:\\file.txt", "", "C:\\file.txt"}},
    {"C:\\Data\\", {"", "", "", "C:\\Data", "C:", "Data", "Data", "", "C:\\Data", "C:\\Data\\"}},
    {"C:\\Data\\Calls", {"Calls", "Calls", "", "C:\\Data", "C:", "Data", "Data", "Data\\Calls", "C:\\Data", "C:\\Data\\Calls"}},
    {"C:\\Data\\Calls\\", {"", "", "", "C:\\Data\\Calls", "C:", "Calls", "Data", "", "C:\\Data", "C:\\Data\\Calls\\"}},
    {"Data\\Calls", {"Calls", "Calls", "", "Data", "", "Data", "Data", "Data\\Calls", "", "Data\\Calls"}},
    {"C:\\my.dir\\Calls", {"Calls", "Calls", "", "C:\\my.dir", "C:", "my.dir", "my.dir", "my.dir\\Calls", "C:\\my.dir", "C:\\my.dir\\Calls"}},
    {"Data\\a.b.txt", {"a.b.txt", "a.b", "txt", "Data", "", "Data", "Data", "Data\\a.b.txt", "", "Data\\a.b.txt"}},
};

class PathPartCase : public ::testing::TestWithParam<PathCase> { };

TEST_P(PathPartCase, GivesEachPart)
{
    const PathCase& c = GetParam();
    // Guards the indexing below, which reads parts at mode - 1 for each of the ten modes.
    ASSERT_EQ(c.parts.size(), 10);
    for (int mode = 1; mode <= 10; ++mode)
        EXPECT_EQ(PathPart(c.path, mode), c.parts.at(mode - 1)) << "mode " << mode;
    for (int mode : {0, 11, -1})
        EXPECT_EQ(PathPart(c.path, mode), "") << "mode " << mode;
}

INSTANTIATE_TEST_SUITE_P(Paths, PathPartCase, ::testing::ValuesIn(Cases));

} // namespace

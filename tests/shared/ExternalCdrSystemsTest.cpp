#include "shared/ExternalCdrSystems.h"

#include <gtest/gtest.h>

namespace {

// The table that the sites window lists and stores and the collector polls by.
TEST(ExternalCdrSystems, EachSystemHasOneCodeAndOneName)
{
    EXPECT_EQ(ExternalCdrSystems::names(), QStringList({"None", "Asterisk", "FreePBX"}));
    QStringList codes;
    for (const ExternalCdrEntry& e : ExternalCdrSystems::all()) {
        EXPECT_EQ(ExternalCdrSystems::byCode(e.Code), e.System) << e.Code.toStdString();
        EXPECT_EQ(ExternalCdrSystems::byName(e.Name), e.System) << e.Name.toStdString();
        EXPECT_EQ(ExternalCdrSystems::code(e.System), e.Code);
        EXPECT_EQ(ExternalCdrSystems::name(e.System), e.Name);
        codes << e.Code;
    }
    EXPECT_EQ(codes, QStringList({"0", "1", "2"}));
    for (const char* other : {"3", "", " 1", "01", "Asterisk"})
        EXPECT_FALSE(ExternalCdrSystems::byCode(other)) << other;
    for (const char* other : {"asterisk", "", "1", "FreePbx"})
        EXPECT_FALSE(ExternalCdrSystems::byName(other)) << other;
}

// Only "0" keeps a site on its PBX link; any other text takes it off.
TEST(ExternalCdrSystems, OnlyNonesCodeIsNone)
{
    EXPECT_TRUE(ExternalCdrSystems::isNone("0"));
    for (const char* other : {"1", "2", "9", "", " 0", "00"})
        EXPECT_FALSE(ExternalCdrSystems::isNone(other)) << other;
}

} // namespace

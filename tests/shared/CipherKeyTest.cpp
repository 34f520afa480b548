/*
 * Checks that the cipher key comes from the product's registry value and that enciphering and
 * deciphering a name with that key round-trip. Malformed stored text fails to decipher, and with
 * no key set the key is empty and the shown encipher and decipher calls give no result.
 */
#include "shared/CipherKey.h"

#include "support/TempRegistry.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(CipherKey, StoredFormsUseTheKeyFromTheRegistry)
{
    TempRegistry reg;
    reg.setProductValue(u"CipherKey"_s, u"Tq7Rb2Lx9+Vm4Kp8Zd3"_s);

    EXPECT_EQ(applicationKey(), u"Tq7Rb2Lx9+Vm4Kp8Zd3"_s);
    const QString stored = u"13312779665927392A5366944B731460268C207C145F68894B74"_s;
    EXPECT_EQ(encipherForStorage(u"Administrator"_s), stored);
    EXPECT_EQ(decipherFromStorage(stored), u"Administrator"_s);
    EXPECT_FALSE(decipherFromStorage(u"1331XY"_s));
}

TEST(CipherKey, NothingIsEncipheredWithoutAKey)
{
    TempRegistry reg;

    EXPECT_EQ(applicationKey(), QString());
    EXPECT_FALSE(encipherForStorage(u"Administrator"_s));
    EXPECT_FALSE(encipherForStorage(QString()));
    EXPECT_FALSE(decipherFromStorage(u"1331"_s));
}

} // namespace

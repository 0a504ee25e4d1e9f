#include "UKHash.h"

#include <gtest/gtest.h>

TEST(Hashes, TigerIsThePublishedByteOrder)
{
    EXPECT_EQ(TigerHash("abc").toHex(), QByteArray("2aab1484e8c158f2bfb8c5ff41b57a525129131c957b5f93"));
    EXPECT_EQ(TigerHash("").toHex(), QByteArray("3293ac630c13f0245f92bbb1766e16167a4e58492dde73f3"));
}

TEST(Hashes, SapphireDigestDependsOnEveryByteAndHasTheAskedSize)
{
    const QByteArray a = SapphireHash("password", 40);
    EXPECT_EQ(a.size(), 40);
    EXPECT_EQ(a, SapphireHash("password", 40));
    EXPECT_NE(a, SapphireHash("passwore", 40));
    EXPECT_NE(a, SapphireHash("password ", 40));
    // A shorter digest is the prefix of a longer one: the same stream is read.
    EXPECT_EQ(SapphireHash("password", 20), a.left(20));
    EXPECT_NE(SapphireHash("", 40), SapphireHash(QByteArray(1, '\0'), 40));
}

/*
 * Checks two hash functions against known digests. The Sapphire digest also has its size chosen by
 * the caller and is tested for repeatable output and for changing with its input.
 */
#include "UKHash.h"

#include <gtest/gtest.h>

TEST(Hashes, TigerIsThePublishedByteOrder)
{
    // Two hex digits stand for one byte, so the 48 digits are a 24-byte digest.
    EXPECT_EQ(TigerHash("abc").toHex(), QByteArray("2aab1484e8c158f2bfb8c5ff41b57a525129131c957b5f93"));
    EXPECT_EQ(TigerHash("").toHex(), QByteArray("3293ac630c13f0245f92bbb1766e16167a4e58492dde73f3"));
}

TEST(Hashes, SapphireDigestDependsOnEveryByteAndHasTheAskedSize)
{
    const QByteArray a = SapphireHash("password", 40);
    EXPECT_EQ(a.size(), 40);
    EXPECT_EQ(a, SapphireHash("password", 40));
    EXPECT_NE(a, SapphireHash("passwore", 40));
    // One trailing blank must already change the digest, so the input may not be trimmed.
    EXPECT_NE(a, SapphireHash("password ", 40));
    // A shorter digest is the prefix of a longer one: the same stream is read.
    EXPECT_EQ(SapphireHash("password", 20), a.left(20));
    // One zero byte is different data from none, although both look empty as a C string.
    EXPECT_NE(SapphireHash("", 40), SapphireHash(QByteArray(1, '\0'), 40));
}

TEST(Hashes, SapphireMatchesThePublishedVectors)
{
    // Known answers of the published hash with a 40-byte digest.
    const struct
    {
        const char *Data;
        const char *Digest;
    } cases[] = {
        {"", "c1e0df6ce706a32fb7b25b7ac55f436ad29c9fe54b096f54a2a128bb08c9651f34606520fa7a5ad7"},
        {"abc", "4acf17d911781571f053ce82e2f70cce5470f410b717b9a699063814b6df1f327c766773fc59830b"},
        {"message digest", "e0affc0f16c9303c9938dbc9b1e6be3a3dcb75a2879ef8227fdd42595980793c94e7d3e33ce0a20a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SapphireHash(c.Data, 40).toHex(), QByteArray(c.Digest)) << c.Data;
}

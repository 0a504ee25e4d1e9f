/*
 * Checks the building blocks behind the login without a database: the Tiger hash, the password
 * hash made by HashPassword, the user exceptions and the current user id. The hashes are compared
 * with fixed texts, since a changed result would no longer match the hashes already stored. The
 * last two tests change the process-wide user id and restore it, as other tests in the same
 * process share it.
 */
#include "UKDefaultSettings.h"
#include "UKHash.h"
#include "UKUserSettings.h"
#include "UVLUserVL.h"

#include <gtest/gtest.h>

TEST(UserVL, TigerIsThePublishedTigerThroughTheWrapper)
{
    // The reference vectors of the Tiger authors (standard byte order).
    struct TCase
    {
        QByteArray Data;
        const char *Digest;
    };
    // The lengths cover the block handling. Tiger works on 64-byte blocks and adds a padding byte
    // and an eight-byte length, so the 56-byte text needs 65 bytes and spills into a second block,
    // while the 80-byte and the million-byte inputs fill whole blocks before the padding.
    const TCase cases[] = {
        {"", "3293ac630c13f0245f92bbb1766e16167a4e58492dde73f3"},
        {"a", "77befbef2e7ef8ab2ec8f93bf587a7fc613e247f5f247809"},
        {"abc", "2aab1484e8c158f2bfb8c5ff41b57a525129131c957b5f93"},
        {"message digest", "d981f8cb78201a950dcf3048751e441c517fca1aa55a29f6"},
        {"abcdefghijklmnopqrstuvwxyz", "1714a472eee57d30040412bfcc55032a0b11602ff37beee9"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "0f7bf9a19b9c58f2b7610df7e84f0ac3a71c631e7b53f78e"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "8dcea680a17583ee502ba38a3c368651890ffbccdc49a8cc"},
        {QByteArray("1234567890").repeated(8), "1c14795529fd9f207a958f84c52f11e887fa0cabdfd91bfd"},
        {QByteArray(1000000, 'a'), "6db0e2729cbead93d715c6a7d36302e9b3cee0d2bc314b41"},
    };
    // Only the first 20 bytes are printed on failure, which keeps the million-byte case readable.
    for (const TCase &c : cases)
        EXPECT_EQ(TigerHash(c.Data).toHex(), QByteArray(c.Digest)) << c.Data.left(20).constData();
}

TEST(UserVL, PasswordHashesAreStable56CharacterTexts)
{
    // Computed outside this code base with a Sapphire II hash that reproduces the published
    // vectors and libgcrypt's Tiger; stored hashes depend on them.
    struct TCase
    {
        QString Password;
        const char *Hash;
    };
    // The second and third passwords differ only in the case of the first letter and must give
    // different hashes.
    const TCase cases[] = {
        {QString(), "ZeDUYpOSmCK93JgrQFtfLXYwAAESBZSJ/lDvT7uy7OpByIuw8p3PwQ=="},
        {QStringLiteral("Пароль"), "kVFlekT3kvRd6cKvawv8p8VEigHY8JGxQOTHDRrLoR+zywsir1poWA=="},
        {QStringLiteral("пароль"), "4sz0Nnf2V8PFv0zTffZU0REa0bqZT0Aqpmv+Wdm6Rp14jwzjt53jFw=="},
        {QStringLiteral("password"), "v+FK8FgXyVft5wkrHQnTyiiIx2TS/OHB7VSZs4gkdd1ceydwBJ+96A=="},
    };
    for (const TCase &c : cases) {
        const QString hash = HashPassword(c.Password);
        EXPECT_EQ(hash, QString::fromLatin1(c.Hash)) << qPrintable(c.Password);
        // 56 Base64 characters are 14 groups of three bytes, and the two padding signs take away
        // two: 42 - 2 = 40 bytes of hash.
        EXPECT_EQ(hash.size(), 56);
        EXPECT_TRUE(hash.endsWith(QStringLiteral("==")));
        // Hashing again must give the same text, so nothing random may enter the hash.
        EXPECT_EQ(HashPassword(c.Password), hash);
    }
}

TEST(UserVL, APasswordWindows1251CannotHoldIsRefusedWithoutShowingIt)
{
    // One character outside the code page is enough for a refusal, even after letters that it does
    // hold. The emoji also takes two UTF-16 units, unlike the other two characters.
    for (const QString &password : {QStringLiteral("abcΩ"), QStringLiteral("пароль😀"), QStringLiteral("中")}) {
        try {
            HashPassword(password);
            ADD_FAILURE() << "hashed " << qPrintable(password);
        } catch (const EGUIException &e) {
            // The whole message is compared, so a text that quoted the password would fail.
            EXPECT_EQ(e.Message(), QStringLiteral("Пароль содержит символ, которого нет в кодировке Windows-1251."));
        }
    }
}

TEST(UserVL, ExceptionsCarryTheirMessages)
{
    // Without an argument the exception speaks of the login password; ipOldPassword selects the
    // wording used when a password is changed.
    EXPECT_EQ(EUserVLIncorrectPassword().Message(), QStringLiteral("Введен неверный пароль"));
    EXPECT_EQ(EUserVLIncorrectPassword(ipOldPassword).Message(), QStringLiteral("Введен неверный старый пароль"));
    const EUserVLEmptyUserName empty;
    EXPECT_EQ(empty.Message(), QStringLiteral("Необходимо ввести имя пользователя"));
    EXPECT_TRUE(empty.UserName.isEmpty());
    const EUserVLUserNameNotFound missing(QStringLiteral("Иван"));
    EXPECT_EQ(missing.Message(), QStringLiteral("Пользователь \"Иван\" не найден в списке пользователей"));
    EXPECT_EQ(missing.UserName, QStringLiteral("Иван"));
    // Both name errors are caught as the incorrect user name, and that as a user error.
    EXPECT_THROW(throw EUserVLEmptyUserName(), EUserVLIncorrectUserName);
    // EXPECT_THROW also accepts a derived class, so these lines check the inheritance that callers
    // rely on when they catch the base type.
    EXPECT_THROW(throw EUserVLUserNameNotFound(QStringLiteral("x")), EUserVLIncorrectUserName);
    EXPECT_THROW(throw EUserVLIncorrectPassword(), EGUIException);
}

TEST(UserVL, CurrentUserIdIsProcessWide)
{
    const TId saved = CurrentUserId();
    // Above the 32-bit range, so a narrower variable behind these functions would fail the
    // comparison.
    SetCurrentUserId(5000000001);
    EXPECT_EQ(CurrentUserId(), 5000000001);
    SetCurrentUserId(saved);
    EXPECT_EQ(CurrentUserId(), saved);
}

TEST(UserVL, SettingsBelongToTheLoggedInUser)
{
    // The kernel's settings read the same process-wide user and refer to this class.
    const TId saved = CurrentUserId();
    SetCurrentUserId(42);
    EXPECT_EQ(SettingsUserId(), 42);
    SetCurrentUserId(saved);
    // Both settings classes must bind UserId to the user class, while their own Id must not be
    // bound to it; otherwise a row's own key would pass for a reference to a user.
    for (const TAttrsInfoPtr &info : {TUserSettings::GetAttrsInfo(), TDefaultSettings::GetAttrsInfo()}) {
        const auto *userId = dynamic_cast<const TIdAttrInfo *>(info->AttrInfoByName(QStringLiteral("UserId")));
        ASSERT_NE(userId, nullptr);
        EXPECT_TRUE(userId->RefersTo(TUserVL::StoredClass()));
        const auto *id = dynamic_cast<const TIdAttrInfo *>(info->AttrInfoByName(QStringLiteral("Id")));
        ASSERT_NE(id, nullptr);
        EXPECT_FALSE(id->RefersTo(TUserVL::StoredClass())) << "only UserId is bound";
    }
}

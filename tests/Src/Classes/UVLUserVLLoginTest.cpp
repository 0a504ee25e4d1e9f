// Users, passwords and the login in a database restored from the built
// template, which holds the one user "Пользователь" with the empty password.
#include "../Utils/TemplateStorage.h"
#include "UKStoredObject.h"
#include "UVLUserVL.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

// The current user is one value for the whole process, so the fixture remembers it, starts each
// test with 0 and puts the old value back afterwards. Without that, a login made here would leak
// into tests that run later.
class UserVLLogin : public TTemplateStorageTest
{
protected:
    void SetUp() override
    {
        TTemplateStorageTest::SetUp();
        m_savedUser = CurrentUserId();
        SetCurrentUserId(0);
    }
    void TearDown() override
    {
        SetCurrentUserId(m_savedUser);
        TTemplateStorageTest::TearDown();
    }

    // Reads the id with SQL and not through LoginUser, so the login tests have an independent
    // value to compare with.
    TId TemplateUserId()
    {
        return Column(QStringLiteral("SELECT Id FROM UserVL WHERE Name = 'Пользователь'")).value(0).AsInt64();
    }

    // The message of the user error f raises; the test fails when it raises none.
    static QString LoginError(const std::function<void()> &f)
    {
        // Only EGUIException counts as a user error; another exception passes through and fails
        // the test. When nothing is raised, the failure is recorded and an empty text returned, so
        // the caller's comparison still runs.
        try {
            f();
        } catch (const EGUIException &e) {
            return e.Message();
        }
        ADD_FAILURE() << "no error";
        return QString();
    }

    TId m_savedUser = 0;
};

TEST_F(UserVLLogin, TheTemplateUserLogsInWithTheEmptyPassword)
{
    const TId id = TemplateUserId();
    // SetUp left the current user at 0, so with an id of 0 the last check would pass even if the
    // login had set nothing.
    ASSERT_GT(id, 0);
    LoginUser(QStringLiteral("Пользователь"), QString());
    EXPECT_EQ(CurrentUserId(), id);
}

TEST_F(UserVLLogin, EachFailureHasItsMessageAndKeepsTheCurrentUser)
{
    // A value other than the 0 from SetUp, so a failed login that cleared the current user would
    // be noticed.
    SetCurrentUserId(77);
    struct TCase
    {
        QString Name;
        QString Password;
        QString Message;
    };
    const TCase cases[] = {
        {QString(), QString(), QStringLiteral("Необходимо ввести имя пользователя")},
        {QStringLiteral("Иван"), QString(), QStringLiteral("Пользователь \"Иван\" не найден в списке пользователей")},
        // The database compares names exactly.
        {QStringLiteral("пользователь"), QString(),
         QStringLiteral("Пользователь \"пользователь\" не найден в списке пользователей")},
        // Quotes are plain text inside a parameter.
        {QStringLiteral("x' OR '1'='1"), QString(),
         QStringLiteral("Пользователь \"x' OR '1'='1\" не найден в списке пользователей")},
        {QStringLiteral("Пользователь"), QStringLiteral("секрет"), QStringLiteral("Введен неверный пароль")},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(LoginError([&] { LoginUser(c.Name, c.Password); }), c.Message) << qPrintable(c.Name);
        EXPECT_EQ(CurrentUserId(), 77);
    }
}

TEST_F(UserVLLogin, ANewUserLogsInWithTheEmptyPasswordUntilItIsChanged)
{
    auto user = std::make_unique<TUserVL>();
    // A new object carries the hash of the empty password before it is ever saved, which is why
    // the login below works without a password being set.
    EXPECT_EQ(user->PasswordHash, HashPassword(QString()));
    user->SetAttrValue(QStringLiteral("Name"), QStringLiteral("Иван"));
    user->Save();
    LoginUser(QStringLiteral("Иван"), QString());
    EXPECT_EQ(CurrentUserId(), user->Id());

    // Takes the old password first. The change is saved before the next login, because LoginUser
    // is given only a name and a password and does not get this object.
    user->ChangePassword(QString(), QStringLiteral("Секрет"));
    user->Save();
    EXPECT_EQ(LoginError([] { LoginUser(QStringLiteral("Иван"), QString()); }),
              QStringLiteral("Введен неверный пароль"));
    // The first login already left this user's id as the current one; without the reset, the check
    // below would pass even if the second login changed nothing.
    SetCurrentUserId(0);
    LoginUser(QStringLiteral("Иван"), QStringLiteral("Секрет"));
    EXPECT_EQ(CurrentUserId(), user->Id());

    // A wrong old password changes nothing.
    const QString hash = user->PasswordHash;
    // Differs from the real password only in the case of its first letter, so passwords are
    // case-sensitive.
    EXPECT_EQ(LoginError([&] { user->ChangePassword(QStringLiteral("секрет"), QString()); }),
              QStringLiteral("Введен неверный старый пароль"));
    EXPECT_EQ(user->PasswordHash, hash);

    // Needs no old password, unlike ChangePassword, and makes the empty one valid again.
    user->ClearPassword();
    user->Save();
    LoginUser(QStringLiteral("Иван"), QString());
    EXPECT_EQ(CurrentUserId(), user->Id());
}

TEST_F(UserVLLogin, NobodyDeletesHimself)
{
    auto other = std::make_unique<TUserVL>();
    other->SetAttrValue(QStringLiteral("Name"), QStringLiteral("Гость"));
    other->Save();
    const TId otherId = other->Id();

    // Logging in as the template user sets up both cases: deleting the current user is refused,
    // and deleting the other one succeeds.
    LoginUser(QStringLiteral("Пользователь"), QString());
    EXPECT_EQ(LoginError([&] { DeleteById(TUserVL::StoredClass(), Storage, CurrentUserId()); }),
              QStringLiteral("Нельзя удалить свою учетную запись"));
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM UserVL WHERE Id = :Id"), {CurrentUserId()}).value(0).AsInteger(), 1);

    DeleteById(TUserVL::StoredClass(), Storage, otherId);
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM UserVL WHERE Id = :Id"), {otherId}).value(0).AsInteger(), 0);
    // His settings rows, which a new user gets at once, went with him.
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM DefaultSettings WHERE UserId = :Id"), {otherId}).value(0).AsInteger(), 0);
}

TEST_F(UserVLLogin, TheLookupHoldsEveryUserAsTUserVL)
{
    auto user = std::make_unique<TUserVL>();
    // 32 characters is the longest name accepted, and 33 are refused. The letter takes two bytes
    // in UTF-8, so the limit counts characters and not bytes.
    user->SetAttrValue(QStringLiteral("Name"), QString(32, QChar(u'Я')));
    EXPECT_THROW(user->SetAttrValue(QStringLiteral("Name"), QString(33, QChar(u'Я'))), EGUIException);
    user->Save();

    TUserVLLookupCollection lookup;
    lookup.Reload();
    // The template's own user and the one saved above; the save has to come before Reload for both
    // to be found.
    ASSERT_EQ(lookup.Count(), 2);
    for (int i = 0; i < lookup.Count(); ++i)
        EXPECT_NE(dynamic_cast<TUserVL *>(lookup.GetItem(i)), nullptr);
    const int found = lookup.Locate(QStringLiteral("Id"), user->Id(), false, false);
    ASSERT_GE(found, 0);
    // The static cast relies on the loop above, which checks the class of every item.
    EXPECT_EQ(static_cast<TUserVL *>(lookup.GetItem(found))->PasswordHash, HashPassword(QString()));
}

} // namespace

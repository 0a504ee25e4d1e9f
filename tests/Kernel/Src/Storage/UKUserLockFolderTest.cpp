// The lock folder a start checks is the one the engine, gbak and the guards
// use: a link on its way that another user could point elsewhere (his link,
// or one in his folder) is refused by name; the user's own link to his own
// folder serves, and the folder it led to is kept whatever becomes of it.
#include "RaisedMessage.h"
#include "UKUserLockFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// FIREBIRD_LOCK for one case, the process's own again afterwards.
class TGivenLockFolder
{
public:
    explicit TGivenLockFolder(const QString &folder)
        : m_had(qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        , m_old(qgetenv("FIREBIRD_LOCK"))
    {
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
    }
    ~TGivenLockFolder()
    {
        if (m_had)
            qputenv("FIREBIRD_LOCK", m_old);
        else
            qunsetenv("FIREBIRD_LOCK");
    }
    TGivenLockFolder(const TGivenLockFolder &) = delete;
    TGivenLockFolder &operator=(const TGivenLockFolder &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

// A folder or a link of Owner's, as root makes them.
bool MakeFolderOf(const QString &name, uid_t owner, mode_t mode)
{
    return ::mkdir(QFile::encodeName(name).constData(), mode) == 0
           && ::chown(QFile::encodeName(name).constData(), owner, owner) == 0
           && ::chmod(QFile::encodeName(name).constData(), mode) == 0;
}
bool MakeLinkOf(const QString &target, const QString &name, uid_t owner)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()) == 0
           && ::lchown(QFile::encodeName(name).constData(), owner, owner) == 0;
}

const QString Advice = QStringLiteral("укажите другую папку блокировок в переменной окружения FIREBIRD_LOCK, одну и "
                                      "ту же для программы, утилиты резервного копирования и заданий cron.");
QString OthersFolderRefusal(const QString &on, const QString &lock)
{
    return QStringLiteral("Папка \"%1\" на пути к папке блокировок \"%2\" принадлежит другому пользователю или "
                          "открыта для записи другим: он может подменить папку блокировок. Программа не открывает "
                          "базу данных с такой папкой блокировок. Закройте эту папку от других (если она чужая, то с "
                          "правами администратора) или ")
               .arg(on, lock)
           + Advice;
}
QString OthersLinkRefusal(const QString &on, const QString &lock)
{
    return QStringLiteral("Ссылка \"%1\" на пути к папке блокировок \"%2\" принадлежит другому пользователю: он может "
                          "направить ее на другую папку. Программа не открывает базу данных с такой папкой "
                          "блокировок. Удалите эту ссылку (если она чужая, то с правами администратора) или ")
               .arg(on, lock)
           + Advice;
}

// A folder of the test's own, in which root makes other users' folders and links.
class UserLockFolder : public ::testing::Test
{
protected:
    static constexpr uid_t Other = 61993;

    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "folders and links of another user are made by root";
        if (::getpwuid(Other))
            GTEST_SKIP() << "a user id without an entry in the user database";
        ASSERT_TRUE(m_dir.isValid());
        m_root = QDir(m_dir.path()).canonicalPath();
    }
    QString Path(const char *relative) const { return m_root + u'/' + QString::fromUtf8(relative); }

private:
    QTemporaryDir m_dir;
    QString m_root;
};

TEST_F(UserLockFolder, ALinkOnTheWayThatAnotherUserCouldPointElsewhereIsRefusedAndTheUsersOwnLinkServes)
{
    const uid_t other = Other;
    const auto path = [this](const char *relative) { return Path(relative); };
    const auto folder = MakeFolderOf;
    const auto link = MakeLinkOf;
    const auto othersFolder = OthersFolderRefusal;
    const auto othersLink = OthersLinkRefusal;
    // The user's own private folder, which every link below leads to.
    ASSERT_TRUE(folder(path("mine"), 0, 0700));
    const struct {
        const char *Name;
        std::function<bool()> Make;
        QString Given;
        QString Refusal;  // empty: it serves
        QString Kept;     // the folder the engine gets
    } cases[] = {
        {"another user's folder holding a link to the user's folder",
         [&] { return folder(path("att"), other, 0755) && link(path("mine"), path("att/ln"), other); },
         path("att/ln/lk"), othersFolder(path("att"), path("att/ln/lk")), {}},
        {"the same with a link of the user's own in it",
         [&] { return folder(path("att"), other, 0755) && link(path("mine"), path("att/ln"), 0); },
         path("att/ln/lk"), othersFolder(path("att"), path("att/ln/lk")), {}},
        {"another user's link in a folder of root's with the sticky bit",
         [&] { return folder(path("tmp"), 0, 01777) && link(path("mine"), path("tmp/ln"), other); },
         path("tmp/ln"), othersLink(path("tmp/ln"), path("tmp/ln")), {}},
        {"a link of the user's leading through another user's link",
         [&] {
             return folder(path("tmp"), 0, 01777) && link(path("mine"), path("tmp/ln"), other)
                    && link(path("tmp/ln/lk"), path("own"), 0);
         },
         path("own"), othersLink(path("tmp/ln"), path("own")), {}},
        {"the user's own link to his own folder", [&] { return link(path("mine"), path("own"), 0); }, path("own"), {},
         path("mine")},
        {"a folder below the user's own link, made there",
         [&] { return link(path("mine"), path("own"), 0); }, path("own/lk"), {}, path("mine/lk")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        for (const char *name : {"att", "tmp", "own"}) {
            QFile::remove(path(name));
            QDir(path(name)).removeRecursively();
        }
        QDir(path("mine/lk")).removeRecursively();
        ASSERT_TRUE(c.Make());
        const TGivenLockFolder given(c.Given);
        QString kept;
        const QString refusal = RaisedMessage([&] { kept = RequireUserLockFolder(); });
        EXPECT_EQ(refusal.toStdString(), c.Refusal.toStdString());
        EXPECT_EQ(kept.toStdString(), c.Kept.toStdString());
        // Nothing made through a refused way.
        if (!c.Refusal.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(path("mine/lk")));
        }
    }
}

// A lock folder whose way is not there yet in a folder where every user may
// add names (x/lock in /tmp): another user's link or folder put in x's place
// after the way was checked is met as the folders are made, refused by name,
// and nothing is made in his folder; the user's own link put there is
// followed as a check of the way follows it.
TEST_F(UserLockFolder, ANameAnotherUserPutsOnTheWayAfterItsCheckIsRefusedAndNothingIsMadeThrough)
{
    const uid_t other = Other;
    const auto path = [this](const char *relative) { return Path(relative); };
    ASSERT_TRUE(MakeFolderOf(path("tmp"), 0, 01777));
    ASSERT_TRUE(MakeFolderOf(path("theirs"), other, 0777));
    ASSERT_TRUE(MakeFolderOf(path("mine"), 0, 0700));
    const QString lock = path("tmp/x/lock");
    const struct {
        const char *Name;
        std::function<bool()> PutOnTheWay;
        QString Refusal; // empty: it serves
        QString Kept;
    } cases[] = {
        {"another user's link to his folder", [&] { return MakeLinkOf(path("theirs"), path("tmp/x"), other); },
         OthersLinkRefusal(path("tmp/x"), lock), {}},
        {"another user's folder open to all", [&] { return MakeFolderOf(path("tmp/x"), other, 0777); },
         OthersFolderRefusal(path("tmp/x"), lock), {}},
        {"the user's own link to his own folder", [&] { return MakeLinkOf(path("mine"), path("tmp/x"), 0); }, {},
         path("mine/lock")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(path("tmp/x"));
        QDir(path("tmp/x")).removeRecursively();
        QDir(path("mine/lock")).removeRecursively();
        ASSERT_FALSE(QFileInfo::exists(path("tmp/x")));
        int checks = 0;
        bool put = false;
        SetUserLockFolderWayCheckedHook([&] {
            if (checks++ == 0)
                put = c.PutOnTheWay();
        });
        const TGivenLockFolder given(lock);
        QString kept;
        const QString refusal = RaisedMessage([&] { kept = RequireUserLockFolder(); });
        SetUserLockFolderWayCheckedHook({});
        ASSERT_TRUE(put);
        EXPECT_EQ(refusal.toStdString(), c.Refusal.toStdString());
        EXPECT_EQ(kept.toStdString(), c.Kept.toStdString());
        EXPECT_TRUE(QDir(path("theirs")).isEmpty()) << "nothing made in another user's folder";
        if (!c.Refusal.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(lock));
            EXPECT_FALSE(QFileInfo::exists(path("mine/lock")));
        }
    }
}

} // namespace

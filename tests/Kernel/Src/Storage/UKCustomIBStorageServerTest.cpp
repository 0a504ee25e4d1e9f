// Connections to a Firebird server over TCP: a server that would take the
// password and the data in the clear (no wire encryption, the legacy login) is
// refused with a message saying why; one that encrypts and takes Srp is used.
// The servers are children of this test process on 127.0.0.1.
#include "FirebirdTestDb.h"
#include "RaisedMessage.h"
#include "TestFirebirdServer.h"

namespace {

TEST(StorageServerSecurity, AServerWithoutWireEncryptionOrSrpIsRefused)
{
    using TWireCrypt = TTestFirebirdServer::TWireCrypt;
    const QString clear = QStringLiteral(
        "Сервер баз данных \"%1\" не поддерживает шифрование соединения и защищенный вход (Srp). "
        "Соединение с ним отклонено, чтобы пароль и данные не передавались по сети открыто.");
    const QString loginRefused = QStringLiteral("Сервер баз данных \"%1\" отклонил вход. Программа входит только "
                                                "защищенным способом (Srp) и с шифрованием соединения;");
    const struct {
        const char *Name;
        TWireCrypt WireCrypt;
        bool Srp;
        QString Refusal; // empty: used
    } cases[] = {
        {"neither: wire in the clear, legacy login", TWireCrypt::Disabled, false, clear},
        {"Srp without wire encryption", TWireCrypt::Disabled, true, clear},
        // The server offers encryption, but its legacy login gives no key for it.
        {"legacy login only, wire encryption enabled", TWireCrypt::Enabled, false, loginRefused},
        {"wire encryption required and Srp", TWireCrypt::Required, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TTestFirebirdServer server;
        server.SetOffered(c.WireCrypt, c.Srp);
        const QString started = server.Start();
        ASSERT_TRUE(started.isEmpty()) << qPrintable(started);
        QString path;
        // The server's own tools take what it offers.
        const QString created = server.CreateDatabase(QStringLiteral("weak.fdb"), path);
        ASSERT_TRUE(created.isEmpty()) << qPrintable(created);

        auto storage = std::make_shared<TKernelTestStorage>();
        const QString message = RaisedMessage(
            [&] { storage->Connect(server.ServerName(), path, TTestFirebirdServer::User(), server.Password()); });
        if (!c.Refusal.isEmpty()) {
            EXPECT_TRUE(message.startsWith(c.Refusal.arg(server.ServerName()))) << qPrintable(message);
            EXPECT_FALSE(message.contains(server.Password()));
        } else {
            EXPECT_EQ(message, QString());
            EXPECT_EQ(SqlColumn(*storage, QStringLiteral("SELECT 1 FROM RDB$DATABASE")).value(0).AsInt64(), 1);
            storage->Disconnect();
        }
    }
}

} // namespace

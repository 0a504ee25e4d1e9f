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
    const struct {
        const char *Name;
        bool WireEncryption;
        bool Srp;
        bool Refused;
    } cases[] = {
        {"neither: wire in the clear, legacy login", false, false, true},
        {"Srp without wire encryption", false, true, true},
        {"wire encryption required and Srp", true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TTestFirebirdServer server;
        server.SetOffered(c.WireEncryption, c.Srp);
        const QString started = server.Start();
        ASSERT_TRUE(started.isEmpty()) << qPrintable(started);
        QString path;
        // The server's own tools take what it offers.
        const QString created = server.CreateDatabase(QStringLiteral("weak.fdb"), path);
        ASSERT_TRUE(created.isEmpty()) << qPrintable(created);

        auto storage = std::make_shared<TKernelTestStorage>();
        const QString message = RaisedMessage(
            [&] { storage->Connect(server.ServerName(), path, TTestFirebirdServer::User(), server.Password()); });
        if (c.Refused) {
            EXPECT_TRUE(message.startsWith(
                QStringLiteral("Сервер баз данных \"%1\" не поддерживает шифрование соединения и защищенный вход (Srp). "
                               "Соединение с ним отклонено, чтобы пароль и данные не передавались по сети открыто.")
                    .arg(server.ServerName())))
                << qPrintable(message);
            EXPECT_FALSE(message.contains(server.Password()));
        } else {
            EXPECT_EQ(message, QString());
            EXPECT_EQ(SqlColumn(*storage, QStringLiteral("SELECT 1 FROM RDB$DATABASE")).value(0).AsInt64(), 1);
            storage->Disconnect();
        }
    }
}

} // namespace

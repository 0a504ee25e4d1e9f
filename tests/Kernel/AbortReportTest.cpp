// A test program that aborts says so on its standard error, with the test it
// was in and its stack, where otherwise only the signal's name would be left.
#include "CrashHarness.h"

#include <firebird/Interface.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

// The engine's own way into its log, which its fatal faults take just before abort.
extern "C" void gds__log(const char *text, ...);

namespace {

const char *const EngineLogLine = "The abort report test child aborts now (line 4F7A19)";

// The child: logs and aborts, as the engine does on a fault it cannot go on from.
TEST(AbortReportChild, DISABLED_Aborts)
{
    if (CrashChildFolder().isEmpty())
        GTEST_SKIP() << "started by AbortReport tests only";
    CrashChildReady();
    gds__log("%s", EngineLogLine);
    std::abort();
}

TEST(AbortReport, AnAbortSaysWhichTestAbortedItsStackAndWhatTheEngineLogged)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TCrashChild child(QStringLiteral("AbortReportChild.DISABLED_Aborts"), folder.path());
    ASSERT_TRUE(child.Start()) << child.Output();
    EXPECT_EQ(child.WaitForEnd(120000), -1) << "the child did not abort";
    const QString said = QString::fromStdString(child.Output());
    EXPECT_TRUE(said.contains(QLatin1String("the test program aborted (SIGABRT) in AbortReportChild.DISABLED_Aborts; "
                                            "the stack:\n")))
        << said.toStdString();
    // The stack goes down to the C library's abort, which it names.
    EXPECT_TRUE(said.contains(QLatin1String("(abort+"))) << said.toStdString();
    // What the engine logged before it aborted, from the log it writes, whatever its name.
    const char *logFolder =
        Firebird::fb_get_master_interface()->getConfigManager()->getDirectory(Firebird::IConfigManager::DIR_LOG);
    if (::access(logFolder, W_OK) == 0) {
        EXPECT_TRUE(said.contains(QLatin1String(EngineLogLine))) << said.toStdString();
    }
}

} // namespace

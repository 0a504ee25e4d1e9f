// A test program that aborts says so on its standard error, with the test it
// was in and its stack, where otherwise only the signal's name would be left.
#include "CrashHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The child: aborts, as the engine does on a fault it cannot go on from.
TEST(AbortReportChild, DISABLED_Aborts)
{
    if (CrashChildFolder().isEmpty())
        GTEST_SKIP() << "started by AbortReport tests only";
    CrashChildReady();
    std::abort();
}

TEST(AbortReport, AnAbortSaysWhichTestAbortedAndItsStack)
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
}

} // namespace

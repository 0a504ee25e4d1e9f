// Test entry: a QApplication so that window tests can run, offscreen unless a
// display is asked for, in a UTF-8 locale (the database engine needs it).
#include <QApplication>
#include <gtest/gtest.h>
#include <clocale>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("LANG"))
        qputenv("LANG", "C.UTF-8");
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

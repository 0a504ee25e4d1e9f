#pragma once
// An X server of the test's own (Xvfb), for a program that must show what it
// says on a display as well as where a session's log sees it.

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

class TTestXServer
{
public:
    // Whether this machine has Xvfb.
    static bool Available() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

    TTestXServer()
    {
        m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                               QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("1024x768x24")});
        QByteArray number;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000 && !number.endsWith('\n') && m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.waitForReadyRead(100);
            number += m_xvfb.readAllStandardOutput();
        }
        if (number.endsWith('\n'))
            m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    ~TTestXServer()
    {
        m_xvfb.terminate();
        m_xvfb.waitForFinished(10000);
    }
    TTestXServer(const TTestXServer &) = delete;
    TTestXServer &operator=(const TTestXServer &) = delete;

    // ":N", empty when the server did not start.
    const QString &Display() const { return m_display; }
    // Why it did not start.
    QString Errors() { return QString::fromUtf8(m_xvfb.readAllStandardError()); }

private:
    QProcess m_xvfb;
    QString m_display;
};

// Runs one test function of this program again inside a user and mount
// namespace of its own (unshare -rm) with a small tmpfs mounted over a
// folder, so that a test may fill a disk, for root as for anybody, without
// touching the machine's.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// Set in the run inside the sandbox; the function skips itself without it.
inline constexpr const char *SandboxVariable = "TILVARO_IN_TMPFS_SANDBOX";

inline bool inTmpfsSandbox()
{
    return qEnvironmentVariableIsSet(SandboxVariable);
}

// Runs `function` of this test program with a tmpfs of `kib` KiB over
// `folder` (which must exist) and `env` as its environment; fails the test
// when no sandbox can be had or the function does not pass in it.
inline void runInTmpfsSandbox(const QString &folder, int kib, const QString &function, QProcessEnvironment env)
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        QFAIL("unshare (util-linux) is needed to give the test a disk of its own");
    const QString script
        = QStringLiteral("mount -t tmpfs -o size=%1k tmpfs \"$1\" || { echo 'cannot mount a tmpfs' >&2; "
                         "exit 97; }\n"
                         "exec \"$2\" \"$3\"\n")
              .arg(kib);
    env.insert(QString::fromLatin1(SandboxVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(unshare,
        {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), folder,
            QCoreApplication::applicationFilePath(), function});
    QVERIFY2(child.waitForFinished(120000), "the run in the sandbox did not end");
    const QByteArray output = child.readAll();
    if ((child.exitStatus() == QProcess::NormalExit && child.exitCode() == 97) || !output.contains("Start testing"))
        QFAIL(qPrintable(QStringLiteral("no sandbox: unshare -rm with a tmpfs mount is not allowed here\n")
            + QString::fromLocal8Bit(output)));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    // It ran the checks, and did not skip them.
    QVERIFY2(
        output.contains(QStringLiteral("PASS   : ").toUtf8()) && !output.contains("SKIP   : "), output.constData());
}

// Fills the file system of `folder` with a file named "filler" until it
// takes no more, then frees `keepFree` bytes again. False when it would not fill.
inline bool fillDisk(const QString &folder, qint64 keepFree = 0)
{
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) { }
    filler.close();
    if (keepFree > 0 && !filler.resize(qMax<qint64>(0, filler.size() - keepFree)))
        return false;
    return true;
}

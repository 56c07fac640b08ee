// What every fuzz target shares: one Qt application, a scratch folder, and a
// check that stops the run with a message when a promise is broken.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz {

// Starts the Qt application of type App once, offscreen and with test-mode
// standard paths, so that nothing touches the user's files.
template <typename App> void startQt()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's warnings about the inputs ("Corrupt JPEG data", ...) say nothing the
    // fuzzer needs and slow it down; a fatal message still aborts.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    static int argc = 1;
    static char name[] = "tilvaro-fuzz";
    static char *argv[] = {name, nullptr};
    static App app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
}

// A file name in a folder of this process that is removed when it ends.
inline QString scratchPath(const QString &name)
{
    static QTemporaryDir folder;
    return folder.path() + QLatin1Char('/') + name;
}

inline QByteArray bytesOf(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write the scratch file %s\n", qPrintable(path));
        std::abort();
    }
}

// Stops the run, so the fuzzer keeps the input that broke `promise`.
[[noreturn]] inline void fail(const char *promise, const QString &detail)
{
    std::fprintf(stderr, "broken promise: %s\n  %s\n", promise, detail.toUtf8().constData());
    std::abort();
}

inline void require(bool kept, const char *promise, const QString &detail = QString())
{
    if (!kept)
        fail(promise, detail);
}

} // namespace fuzz

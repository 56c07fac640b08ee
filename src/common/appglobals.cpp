// Application-wide values, the data folder choice and the random generator.
#include "common/appglobals.h"

#include <QDir>
#include <QStandardPaths>

#include <chrono>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace {
AppIdentity &identityStore()
{
    static AppIdentity identity;
    return identity;
}

std::mt19937_64 &generator()
{
    static std::mt19937_64 gen {0x5eed};
    return gen;
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
} // namespace

const AppIdentity &appIdentity()
{
    return identityStore();
}

void setAppIdentity(const AppIdentity &identity)
{
    identityStore() = identity;
}

bool isFolderWritable(const QString &folder)
{
    const QByteArray probe = QFile::encodeName(withSlash(folder) + QStringLiteral("chk.tmp"));
    // O_EXCL: an existing probe (ours or anybody's) must count as "not writable"
    // so we never remove a file we did not create.
    const int fd = ::open(probe.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::unlink(probe.constData());
    ::close(fd);
    return true;
}

QString chooseDataFolder(
    const QString &exeFolder, const QString &company, const QString &product, const QString &programName)
{
    if (isFolderWritable(exeFolder))
        return withSlash(exeFolder);
    // A name that is no single folder name (a program without its version
    // note has none) must not drop our files straight into the shared data
    // folder, or into one above it.
    const auto isFolderName = [](const QString &name) {
        return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
            && !name.contains(QLatin1Char('/'));
    };
    QString productFolder = withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    if (isFolderName(company))
        productFolder += company + QLatin1Char('/');
    if (isFolderName(product))
        productFolder += product;
    else if (isFolderName(programName))
        productFolder += programName;
    else
        productFolder += QLatin1String(ApplicationTitle);
    // Failures are ignored: later file access in the folder simply fails. A
    // new account may not have the base folder yet, so create the whole path.
    QDir().mkpath(productFolder);
    return productFolder + QLatin1Char('/');
}

QString formatAppVersion(std::uint32_t fileVersionMS)
{
    return QString::asprintf("%d.%d", int(fileVersionMS >> 16), int(fileVersionMS & 0xffff));
}

void seedRandom(std::uint64_t seed)
{
    generator().seed(seed);
}

void seedRandomFromClock()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
    seedRandom(std::uint64_t(now) ^ (std::uint64_t(wall) << 1) ^ std::uint64_t(::getpid()));
}

int randomInt(int n)
{
    if (n <= 1)
        return 0;
    std::uniform_int_distribution<int> dist(0, n - 1);
    return dist(generator());
}

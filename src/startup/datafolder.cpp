// The data folder choice.
#include "startup/datafolder.h"

#include "common/appidentity.h"

#include <QDir>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

namespace {
QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
} // namespace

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

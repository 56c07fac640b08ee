// Fuzz target: the version note reader on any bytes, in memory and as the
// executable's file.
#include "fuzzsupport.h"

#include "common/errors.h"
#include "startup/versioninfo.h"

#include <cerrno>

using fuzz::require;

// libFuzzer calls this once, before the first input, so the application and its muted message
// handler outlive each single run.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startQt<QCoreApplication>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The in-memory result is the yardstick for both file readers below: without a note they must
    // find nothing, while with one they may still fail, since its content can be damaged.
    const QList<QByteArray> notes = findPackageNotes(data, size);
    for (const QByteArray &note : notes)
        require(static_cast<std::size_t>(note.size()) <= size && !note.isEmpty() && !note.contains('\0'),
            "each note's payload is text from inside the image");

    const QString path = fuzz::scratchPath(QStringLiteral("program"));
    fuzz::writeFile(path, fuzz::bytesOf(data, size));
    VersionStrings strings;
    // A marker value, so that a reader which fills in this name and then throws is caught.
    strings.companyName = QStringLiteral("before");
    try {
        readVersionData(path, strings);
        require(!notes.isEmpty(), "names are only read from a note");
    } catch (const OsError &e) {
        require(e.code() == ENODATA || e.code() == EBADMSG, "a bad note is reported as missing or damaged",
            QString::fromUtf8(e.what()));
        require(strings.companyName == QLatin1String("before"), "a failed read leaves the names untouched");
    }
    const std::uint32_t version = readFileVersionMajorMinor(path);
    require(!notes.isEmpty() || version == 0xFFFFFFFFu, "no note, no version");
    return 0;
}

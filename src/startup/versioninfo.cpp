// Version note reader: an ELF section walk and a small JSON payload.
#include "startup/versioninfo.h"

#include "common/appidentity.h"
#include "startup/datafolder.h"

#include "common/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <elf.h>

namespace {

// Finds the JSON version note inside an ELF program file and turns it into the game's names,
// version and folders. findPackageNotes() checks the identification bytes, picks the 32-bit or
// 64-bit section walk and collects the note payloads; loadNote() parses them and keeps the first
// with a translations array. The two FromNote readers then take strings and version out of that
// object. Failures travel as exceptions to readVersionData()'s caller, while
// readFileVersionMajorMinor() and readAppIdentity() turn them into fallback values.
constexpr std::uint32_t PackageNoteType = 0xcafe1a7e;

// Copies with memcpy because an offset taken from the file need not be aligned for T. When the
// read does not fit, `out` keeps what it held.
template <typename T> bool readAt(const unsigned char *data, std::size_t size, std::uint64_t offset, T &out)
{
    // Testing the offset first keeps the subtraction from wrapping: with size 100 and offset 120,
    // size - offset would be a huge unsigned number and pass the second test.
    if (offset > size || size - offset < sizeof(T))
        return false;
    std::memcpy(&out, data + offset, sizeof(T));
    return true;
}

// Rounds up to the four-byte padding of note fields: 4 stays 4, 5 becomes 8. The note lengths are
// 32-bit, so the 64-bit sum can't wrap for them.
std::uint64_t align4(std::uint64_t v)
{
    return (v + 3) & ~std::uint64_t(3);
}

// Appends the payload of every package note in one SHT_NOTE section.
void scanNotes(
    const unsigned char *data, std::size_t size, std::uint64_t offset, std::uint64_t length, QList<QByteArray> &found)
{
    // Compares length with what is left after offset, since adding the two first could wrap.
    if (offset > size || length > size - offset)
        return;
    const std::uint64_t end = offset + length;
    std::uint64_t pos = offset;
    // pos never passes end, because next is checked before it is taken over, so this unsigned
    // difference can't wrap.
    while (end - pos >= sizeof(Elf64_Nhdr)) {
        Elf64_Nhdr hdr; // same layout as Elf32_Nhdr
        if (!readAt(data, size, pos, hdr))
            return;
        const std::uint64_t nameAt = pos + sizeof hdr;
        const std::uint64_t descAt = nameAt + align4(hdr.n_namesz);
        const std::uint64_t next = descAt + align4(hdr.n_descsz);
        // Stands before the first look at name or payload; a note whose padding runs past the
        // section also ends the walk.
        if (descAt > end || next > end || descAt + hdr.n_descsz > end)
            return;
        // The owner's length counts its terminating zero, hence 4 for three letters, and memcmp
        // covers that zero too.
        if (hdr.n_type == PackageNoteType && hdr.n_namesz == 4 && std::memcmp(data + nameAt, "FDO", 4) == 0) {
            QByteArray payload(reinterpret_cast<const char *>(data + descAt), qsizetype(hdr.n_descsz));
            const qsizetype nul = payload.indexOf('\0');
            if (nul >= 0)
                payload.truncate(nul);
            if (!payload.isEmpty())
                found.append(payload);
        }
        // Advances by at least the 12 bytes of the header, so the loop ends even on notes with no
        // name and no payload.
        pos = next;
    }
}

// Relies on the section header table alone, so a file without one yields nothing.
template <typename Ehdr, typename Shdr> QList<QByteArray> walkSections(const unsigned char *data, std::size_t size)
{
    QList<QByteArray> found;
    Ehdr eh;
    if (!readAt(data, size, 0, eh))
        return found;
    // The loop steps by sizeof(Shdr), which finds the entries only if the file's own entry size
    // agrees.
    if (eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0)
        return found;
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        Shdr sh;
        if (!readAt(data, size, std::uint64_t(eh.e_shoff) + std::uint64_t(i) * sizeof(Shdr), sh))
            return found;
        if (sh.sh_type == SHT_NOTE)
            scanNotes(data, size, sh.sh_offset, sh.sh_size, found);
    }
    return found;
}

// Maps the file and returns its parsed note; throws OsError on failure.
QJsonObject loadNote(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // A failed open with the file absent becomes ENOENT; other failures are reported as
        // EACCES, whatever their cause.
        const int code = file.error() == QFileDevice::OpenError && !QFile::exists(fileName) ? ENOENT : EACCES;
        throw OsError::fromErrno(code, fileName.toStdString());
    }
    const qint64 size = file.size();
    // For an empty file data stays null, the search is skipped and the function ends in ENODATA.
    const uchar *data = size > 0 ? file.map(0, size) : nullptr;
    QByteArray fallback;
    // Reads the bytes where mapping fails. `fallback` must live as long as data, which points into
    // it; the payloads are copies of their own.
    if (!data && size > 0) {
        fallback = file.readAll();
        data = reinterpret_cast<const uchar *>(fallback.constData());
    }
    const QList<QByteArray> payloads = data ? findPackageNotes(data, std::size_t(size)) : QList<QByteArray>();
    // Linkers of some distributions put a package note of their own into
    // every program, with the same owner and type but other fields: ours is
    // the one that carries the version block's translations.
    bool damaged = false;
    for (const QByteArray &payload : payloads) {
        QJsonParseError err {};
        const QJsonDocument doc = QJsonDocument::fromJson(payload, &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject()) {
            // A payload that can't be parsed doesn't stop the search, as ours may follow. It only
            // selects the error thrown when none is found.
            damaged = true;
            continue;
        }
        if (doc.object().value(QLatin1String("translations")).isArray())
            return doc.object();
    }
    if (damaged)
        throw OsError(EBADMSG, "The version information of the file is damaged: " + fileName.toStdString());
    throw OsError(ENODATA, "The file has no version information: " + fileName.toStdString());
}

// Stands for an unknown version; formatAppVersion() shows it as 65535.65535.
constexpr std::uint32_t AllOnes = 0xFFFFFFFFu;

// The strings of the note's first translation; throws, leaving `strings`
// untouched, when it has no translation table.
void readStringsFromNote(const QJsonObject &root, const QString &fileName, VersionStrings &strings)
{
    const QJsonArray translations = root.value(QLatin1String("translations")).toArray();
    if (translations.isEmpty() || !translations.first().isObject())
        throw OsError(ENODATA, "The version information has no translation table: " + fileName.toStdString());
    // Only the first translation counts, like the version resource it mirrors.
    const QJsonObject table = translations.first().toObject().value(QLatin1String("strings")).toObject();

    // Ties a JSON key to the field it fills, so one loop serves them all and a further string
    // needs only its row here.
    struct Field {
        const char *name;
        QString VersionStrings::*member;
    };
    static constexpr Field fields[] = {
        {"CompanyName", &VersionStrings::companyName},
        {"FileDescription", &VersionStrings::fileDescription},
        {"FileVersion", &VersionStrings::fileVersion},
        {"InternalName", &VersionStrings::internalName},
        {"LegalCopyright", &VersionStrings::legalCopyright},
        {"LegalTrademarks", &VersionStrings::legalTrademarks},
        {"OriginalFileName", &VersionStrings::originalFileName},
        {"ProductName", &VersionStrings::productName},
        {"ProductVersion", &VersionStrings::productVersion},
        {"Comments", &VersionStrings::comments},
        {"PrivateBuild", &VersionStrings::privateBuild},
        {"SpecialBuild", &VersionStrings::specialBuild},
    };
    for (const Field &f : fields) {
        const QJsonValue v = table.value(QLatin1String(f.name));
        if (v.isString())
            strings.*(f.member) = v.toString();
    }
}

// major << 16 | minor of the note's file version; AllOnes when it has none.
std::uint32_t fileVersionFromNote(const QJsonObject &root)
{
    // Only the first two numbers count: [3, 1, 4] gives 3 << 16 | 1, which is 0x30001.
    const QJsonArray parts = root.value(QLatin1String("fileVersion")).toArray();
    if (parts.size() < 2)
        return AllOnes;
    // toInteger() returns -1 for anything but a whole number, which the range test below rejects.
    const qint64 major = parts.at(0).toInteger(-1);
    const qint64 minor = parts.at(1).toInteger(-1);
    // A minor part above 0xFFFF would otherwise spill into the bits of the major one.
    if (major < 0 || major > 0xFFFF || minor < 0 || minor > 0xFFFF)
        return AllOnes;
    return std::uint32_t(major << 16 | minor);
}

} // namespace

QList<QByteArray> findPackageNotes(const unsigned char *data, std::size_t size)
{
    // The size test comes first, so that the magic, byte order and class bytes read here exist.
    if (size < EI_NIDENT || std::memcmp(data, ELFMAG, SELFMAG) != 0)
        return {};
    if (data[EI_DATA] != ELFDATA2LSB) // the notes we write are host-endian (x86, arm little-endian)
        return {};
    if (data[EI_CLASS] == ELFCLASS64)
        return walkSections<Elf64_Ehdr, Elf64_Shdr>(data, size);
    if (data[EI_CLASS] == ELFCLASS32)
        return walkSections<Elf32_Ehdr, Elf32_Shdr>(data, size);
    return {};
}

void readVersionData(const QString &fileName, VersionStrings &strings)
{
    readStringsFromNote(loadNote(fileName), fileName, strings);
}

std::uint32_t readFileVersionMajorMinor(const QString &fileName)
{
    try {
        return fileVersionFromNote(loadNote(fileName));
    } catch (const std::exception &) {
        return AllOnes;
    }
}

QString formatAppVersion(std::uint32_t fileVersionMS)
{
    return QString::asprintf("%d.%d", int(fileVersionMS >> 16), int(fileVersionMS & 0xffff));
}

AppIdentity readAppIdentity(const QString &executable, const QString &executableFolder)
{
    // The note is read once for both its strings and its version.
    VersionStrings strings;
    // The version is taken before the strings, so a note with an empty translations list still
    // supplies it although readStringsFromNote() throws.
    std::uint32_t fileVersion = AllOnes;
    try {
        const QJsonObject note = loadNote(executable);
        fileVersion = fileVersionFromNote(note);
        readStringsFromNote(note, executable, strings);
    } catch (const std::exception &) {
        // Without a readable note the names stay empty; the game still works.
    }
    AppIdentity identity;
    identity.companyName = strings.companyName;
    identity.productName = strings.productName;
    identity.version = formatAppVersion(fileVersion);
    identity.title = identity.companyName + QStringLiteral(" - ") + identity.productName;
    // Ends in exactly the slash that a file name can be appended to; chooseDataFolder() gets the
    // folder as it was passed in.
    identity.programFolder
        = executableFolder.endsWith(QLatin1Char('/')) ? executableFolder : executableFolder + QLatin1Char('/');
    identity.dataFolder = chooseDataFolder(
        executableFolder, identity.companyName, identity.productName, QFileInfo(executable).fileName());
    return identity;
}

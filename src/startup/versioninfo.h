// Reads the version note that the build writes into the executable.
#pragma once

#include "common/appidentity.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

// The twelve strings of a version block, in their fixed order.
struct VersionStrings {
    QString companyName;
    QString fileDescription;
    QString fileVersion;
    QString internalName;
    QString legalCopyright;
    QString legalTrademarks;
    QString originalFileName;
    QString productName;
    QString productVersion;
    QString comments;
    QString privateBuild;
    QString specialBuild;
};

// Reads the strings of the first translation of the file's version note (the
// first package note carrying a "translations" list; other package notes are
// passed over) into strings. A string the note lacks leaves its field as it
// was. Throws OsError when the file can't be read or carries no usable note;
// `strings` is then untouched.
void readVersionData(const QString &fileName, VersionStrings &strings);

// "%d.%d" of the high and low 16 bits of the file version's high double word.
QString formatAppVersion(std::uint32_t fileVersionMS);

// The file version's high double word (major << 16 | minor). Never throws:
// any failure gives 0xFFFFFFFF.
std::uint32_t readFileVersionMajorMinor(const QString &fileName);

// The JSON payloads of every ".note.package" note (owner "FDO", type
// 0xcafe1a7e) in an ELF image held in memory, in file order; notes with an
// empty payload are left out. Empty when there is none or the image is
// malformed (a walk cut short keeps what it found before). Bounds are
// checked against every header field.
QList<QByteArray> findPackageNotes(const unsigned char *data, std::size_t size);

// Who the executable at `executable` says it is, and its data folder: the
// executable's own folder when writable, else the per-user one. Names the
// note lacks (or a note that can't be read) stay empty.
AppIdentity readAppIdentity(const QString &executable, const QString &executableFolder);

// Reads the version note that the build writes into the executable.
#pragma once

#include "common/appglobals.h"

#include <QByteArray>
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

// Reads the strings of the first translation of the file's version note into
// strings. A string the note lacks leaves its field as it was. Throws OsError
// when the file can't be read or carries no usable note; `strings` is then untouched.
void readVersionData(const QString &fileName, VersionStrings &strings);

// The file version's high double word (major << 16 | minor). Never throws:
// any failure gives 0xFFFFFFFF.
std::uint32_t readFileVersionMajorMinor(const QString &fileName);

// The JSON payload of the first ".note.package" note (owner "FDO", type
// 0xcafe1a7e) in an ELF image held in memory; empty when there is none or the
// image is malformed. Bounds are checked against every header field.
QByteArray findPackageNote(const unsigned char *data, std::size_t size);

// Who the executable at `executable` says it is, and its data folder: the
// executable's own folder when writable, else the per-user one. Names the
// note lacks (or a note that can't be read) stay empty.
AppIdentity readAppIdentity(const QString &executable, const QString &executableFolder);

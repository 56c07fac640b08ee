// Reads the version note that the build writes into the executable.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The twelve strings of a version block, in their fixed order.
struct TEXEVersionData {
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademarks;
    QString OriginalFileName;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString PrivateBuild;
    QString SpecialBuild;
};

// Reads the strings of the first translation of the file's version note into
// Data. A string the note lacks leaves its field as it was. Throws OsError
// when the file can't be read or carries no usable note; Data is then untouched.
void readVersionData(const QString &FileName, TEXEVersionData &Data);

// The file version's high double word (major << 16 | minor). Never throws:
// any failure gives 0xFFFFFFFF.
std::uint32_t readFileVersionMS(const QString &FileName);

// The JSON payload of the first ".note.package" note (owner "FDO", type
// 0xcafe1a7e) in an ELF image held in memory; empty when there is none or the
// image is malformed. Bounds are checked against every header field.
QByteArray findPackageNote(const unsigned char *data, std::size_t size);

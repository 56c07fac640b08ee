// The identity fields every request to the maker's server carries, the
// update check's reply layout, and the update check's error log.
#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// What the update check sends. A field left unset could not be built and
// its line is left out; the other lines keep their order.
struct CheckRequestFields {
    QString appName; // appIdentity().title
    QString version; // appIdentity().version
    QString os; // osVersionText()
    std::optional<QString> locale; // localeCode()
    QString guid; // readMachineGuid(), empty when unknown
    std::optional<int> runCount; // runs of the installed version
};

// "cmd=check", "appname=", "version=", "os=", "local=", "guid=", "howmany=".
QStringList checkRequestLines(const CheckRequestFields &fields);

// "<name> (Version <major>.<minor>, Build <patch>, <64|32>-bit Edition)" for
// this machine: the distribution's pretty name and the kernel's version.
QString osVersionText();
// The same from given parts: `kernelVersion` as uname reports it
// ("6.1.0-18-amd64"), `cpuArchitecture` as QSysInfo names it ("x86_64").
QString osVersionText(const QString &productName, const QString &kernelVersion, const QString &cpuArchitecture);

// The user's locale as "<language>-<territory>" (ISO 639, ISO 3166), e.g.
// "de-DE"; "xx" for the C locale, a locale without a territory, or any failure.
QString localeCode();
QString localeCode(const QLocale &locale);

// This program's own identifier of the machine: a keyed hash of the machine
// id, shaped like a GUID ("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"). The
// machine id itself is never returned. Empty when the file cannot be
// opened; throws DecodeError when it holds no valid machine id.
QString readMachineGuid(const QString &machineIdPath = QStringLiteral("/etc/machine-id"));
QString machineGuidFromId(const QByteArray &machineIdFileContent);

// The value of "<tag>value</tag>" when the line is exactly that (the tag
// name is lower-cased first, A to Z only); the empty text otherwise.
QString extractTagValue(const QString &line, const QString &tag);

// The reply's lines, split at CR LF, LF or CR.
QStringList splitReplyLines(const QString &reply);
// A reply is invalid when it begins with "ERROR" or line 4 does not carry
// <result>0</result> or <result>1</result>.
bool isValidCheckReply(const QString &reply);

// What went wrong during one run of the update check: messages joined by two
// carriage returns. Each run keeps its own.
class CheckErrorLog {
public:
    // Records `message` unchanged, unless it holds nothing but characters up
    // to and including the space.
    void add(const QString &message);
    void clear() { m_text.clear(); }
    bool isEmpty() const { return m_text.isEmpty(); }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

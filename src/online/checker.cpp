// The update check's run and its worker thread.
#include "online/checker.h"

#include "common/appglobals.h"
#include "common/buildconfig.h"
#include "online/httppost.h"
#include "online/requestfields.h"
#include "online/settingsstore.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

std::atomic<bool> CheckerDone {false};
bool UpdateAvailable = false;
int ShowUpdateValue = 1;
QString LatestVersion;
QString DownloadUrl;

namespace {
const QString Section = QString::fromLatin1(SettingsSection);
constexpr int DailyReplyLimit = 5;

// The class name of an escaped error, as the log names it.
QString errorTypeName(const std::exception &e)
{
    const char *mangled = typeid(e).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> plain(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && plain ? plain.get() : mangled);
}

// Each guarded read falls back to its default on any failure.
QString readTextOr(const IniSettingsStore *store, const char *name, const QString &fallback)
{
    if (!store)
        return fallback;
    try {
        return store->readText(Section, QString::fromLatin1(name), fallback);
    } catch (...) {
        return fallback;
    }
}

int readIntegerOr(const IniSettingsStore *store, const char *name, int fallback)
{
    if (!store)
        return fallback;
    try {
        return store->readInteger(Section, QString::fromLatin1(name), fallback);
    } catch (...) {
        return fallback;
    }
}

// The steps that send the request and use its reply. Anything that escapes
// them is logged by the caller.
void askServer(const CheckTarget &target, IniSettingsStore *store, const QString &guid, int runCount,
    const QString &lastCheckDate, int dayCount)
{
    CheckRequestFields fields;
    fields.appName = appIdentity().title;
    fields.version = appIdentity().version;
    fields.os = osVersionText();
    // A line that cannot be built is left out; the others keep their order.
    try {
        fields.locale = localeCode();
    } catch (...) {
        logError(QStringLiteral("Error: LocaleName2 problem!"));
    }
    fields.guid = guid;
    try {
        fields.runCount = runCount;
    } catch (...) {
        logError(QStringLiteral("Error: HM variable problem!"));
    }
    const QStringList lines = checkRequestLines(fields);

    QString reply;
    try {
        reply = httpPostForm(QStringLiteral("https://") + target.endpoint, lines, CheckTimeoutMs);
    } catch (const std::exception &secureError) {
        logError(QStringLiteral("HTTPS Response:\r") + QString::fromUtf8(secureError.what()));
        try {
            reply = httpPostForm(QStringLiteral("http://") + target.endpoint, lines, CheckTimeoutMs);
            // A reply came in after all: whatever went wrong before no
            // longer counts against it.
            clearErrorLog();
        } catch (const std::exception &plainError) {
            logError(QStringLiteral("HTTP Response:\r") + QString::fromUtf8(plainError.what()));
        }
    }
    const QStringList replyLines = splitReplyLines(reply);

    if (reply.startsWith(QLatin1String("ERROR")))
        logError(QStringLiteral("INVALIDSERVERRESPONSE"));
    if (!ErrorFlag) {
        const QString result = extractTagValue(replyLines.value(3), QStringLiteral("result"));
        if (result != QLatin1String("0") && result != QLatin1String("1"))
            logError(QStringLiteral("INVALIDSERVERRESPONSE"));
    }
    if (ErrorFlag)
        return;

    // Only valid replies count toward the daily limit.
    try {
        dayCount = lastCheckDate == target.today ? dayCount + 1 : 1;
        if (store) {
            store->writeText(Section, QStringLiteral("LastUpdateCheck"), target.today);
            store->writeInteger(Section, QStringLiteral("LastUpdateCheckCount"), dayCount);
        }
    } catch (...) {
    }
    try {
        LatestVersion = extractTagValue(replyLines.value(0), QStringLiteral("version"));
        if (store)
            store->writeText(Section, QStringLiteral("CurrentVersion"), LatestVersion);
    } catch (...) {
    }
    try {
        DownloadUrl = extractTagValue(replyLines.value(1), QStringLiteral("url"));
        if (store)
            store->writeText(Section, QStringLiteral("CurrentURL"), scrambleText(DownloadUrl));
    } catch (...) {
    }

    // Versions have no order: any other version counts, a lower one too.
    UpdateAvailable = LatestVersion != appIdentity().version && isNumericVersion(LatestVersion)
        && (lastCheckDate != target.today || dayCount < DailyReplyLimit);
}
} // namespace

CheckTarget defaultCheckTarget()
{
    CheckTarget target;
    target.endpoint = QString::fromUtf8(BuildConfig::WebHost) + QStringLiteral("/php/check2.php");
    target.today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    return target;
}

void runCheck(const CheckTarget &target)
{
    clearErrorLog();

    QString keyName;
    try {
        keyName = md5Hex(appIdentity().title);
    } catch (...) {
        logError(QStringLiteral("Error: MD5 generate problem!"));
    }

    QString guid;
    try {
        guid = readMachineGuid(target.machineIdPath);
    } catch (...) {
        logError(QStringLiteral("Error: GUID generate problem!"));
    }

    // Without a store the run goes on: reads give their defaults and writes
    // go nowhere.
    IniSettingsStore *store = nullptr;
    try {
        store = &openSettingsStore(keyName);
    } catch (...) {
        logError(QStringLiteral("Error: Registry open problem!"));
    }

    const QString lastCheckDate = readTextOr(store, "LastUpdateCheck", QString());
    const int dayCount = readIntegerOr(store, "LastUpdateCheckCount", 0);
    const QString installedVersion = readTextOr(store, "InstalledVersion", QString());

    // Counts the runs of the installed version. Unguarded on purpose: when
    // the store cannot keep the count the run ends here.
    int runCount = store ? store->readInteger(Section, QStringLiteral("HowMany"), 0) : 0;
    if (installedVersion != appIdentity().version)
        runCount = 0;
    ++runCount;
    if (store) {
        store->writeInteger(Section, QStringLiteral("HowMany"), runCount);
        store->writeText(Section, QStringLiteral("InstalledVersion"), appIdentity().version);
    }

    const QString storedUrl = readTextOr(store, "CurrentURL", QString());
    DownloadUrl = storedUrl.isEmpty() ? QString() : unscrambleText(storedUrl);
    ShowUpdateValue = readIntegerOr(store, "ShowUpdate", 1);

    const bool noticesOff = ShowUpdateValue == 0;
    const bool limitReached = lastCheckDate == target.today && dayCount >= DailyReplyLimit;
    if (!noticesOff && !limitReached) {
        try {
            askServer(target, store, guid, runCount, lastCheckDate, dayCount);
        } catch (const std::exception &e) {
            logError(errorTypeName(e) + QStringLiteral(" Error:\r") + QString::fromUtf8(e.what()));
        } catch (...) {
            logError(QStringLiteral("Exception Error:\rAn unexpected error occurred."));
        }
    }

    CheckerDone.store(true, std::memory_order_release);
}

bool isNumericVersion(const QString &version)
{
    QString digits = version;
    digits.remove(QLatin1Char('.'));
    qsizetype i = 0;
    if (i < digits.size() && (digits.at(i) == QLatin1Char('-') || digits.at(i) == QLatin1Char('+')))
        ++i;
    if (i == digits.size())
        return false;
    for (qsizetype j = i; j < digits.size(); ++j)
        if (digits.at(j) < QLatin1Char('0') || digits.at(j) > QLatin1Char('9'))
            return false;
    bool ok = false;
    digits.toInt(&ok, 10);
    return ok;
}

QUrl downloadLinkTarget(const QString &downloadUrl, const QString &homeUrl)
{
    const QUrl url(downloadUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return url;
    return QUrl(homeUrl);
}

TChecker::TChecker(CheckTarget target)
    : m_target(std::move(target))
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { StopForExit(); });
}

void TChecker::StopForExit(int waitMs)
{
    // Leaves the request's wait at once; a request started after this fails
    // straight away, so the run ends without a reply.
    quit();
    wait(QDeadlineTimer(waitMs));
}

void TChecker::run()
{
    Execute();
}

void TChecker::Execute()
{
    CheckerDone.store(false, std::memory_order_release);
    try {
        runCheck(m_target);
    } catch (...) {
        // The run counter could not be kept: the run ends here and
        // CheckerDone stays false.
    }
}

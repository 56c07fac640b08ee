// The update check's run, and the job that carries it.
#include "online/updatechecker.h"

#include "common/buildconfig.h"
#include "online/httppost.h"
#include "online/requestfields.h"
#include "online/scrambledaddress.h"
#include "userdata/settings.h"

#include <QDate>
#include <QLocale>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <optional>
#include <typeinfo>
#include <utility>

// Everything on the run's path builds its texts per use: a run left
// running at exit must find no static destroyed under it.
namespace {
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

void logEscaped(CheckErrorLog &log, const std::exception &e)
{
    log.add(errorTypeName(e) + QStringLiteral(" Error:\r") + QString::fromUtf8(e.what()));
}

void logUnknown(CheckErrorLog &log)
{
    log.add(QStringLiteral("Exception Error:\rAn unexpected error occurred."));
}

// A guarded read: the value's default on any failure, and without a store.
QString readOrDefault(const Settings *store, TextSetting setting)
{
    if (!store)
        return QString::fromLatin1(setting.defaultValue);
    try {
        return store->read(setting);
    } catch (...) {
        return QString::fromLatin1(setting.defaultValue);
    }
}

int readOrDefault(const Settings *store, IntegerSetting setting)
{
    if (!store)
        return setting.defaultValue;
    try {
        return store->read(setting);
    } catch (...) {
        return setting.defaultValue;
    }
}

// What a run has read before it asks the server.
struct RunState {
    QString guid;
    int runCount = 0;
    QString lastCheckDate;
    int dayCount = 0;
};

// The steps that send the request and use its reply. Anything that escapes
// them is logged by the caller.
void askServer(const CheckTarget &target, const AppIdentity &identity, Settings *store, const RunState &state,
    UpdateCheckResult &result, CheckErrorLog &log)
{
    CheckRequestFields fields;
    fields.appName = identity.title;
    fields.version = identity.version;
    fields.os = osVersionText();
    // A line that cannot be built is left out; the others keep their order.
    try {
        fields.locale = localeCode();
    } catch (...) {
        log.add(QStringLiteral("Error: LocaleName2 problem!"));
    }
    fields.guid = state.guid;
    try {
        fields.runCount = state.runCount;
    } catch (...) {
        log.add(QStringLiteral("Error: HM variable problem!"));
    }
    const QStringList lines = checkRequestLines(fields);

    QString reply;
    try {
        reply = httpPostForm(QStringLiteral("https://") + target.endpoint, lines, target.timeoutMs);
    } catch (const std::exception &secureError) {
        log.add(QStringLiteral("HTTPS Response:\r") + QString::fromUtf8(secureError.what()));
        try {
            reply = httpPostForm(QStringLiteral("http://") + target.endpoint, lines, target.timeoutMs);
            // A reply came in after all: whatever went wrong before no
            // longer counts against it.
            log.clear();
        } catch (const std::exception &plainError) {
            log.add(QStringLiteral("HTTP Response:\r") + QString::fromUtf8(plainError.what()));
        }
    }
    const QStringList replyLines = splitReplyLines(reply);

    if (reply.startsWith(QLatin1String("ERROR")))
        log.add(QStringLiteral("INVALIDSERVERRESPONSE"));
    if (log.isEmpty()) {
        const QString valid = extractTagValue(replyLines.value(3), QStringLiteral("result"));
        if (valid != QLatin1String("0") && valid != QLatin1String("1"))
            log.add(QStringLiteral("INVALIDSERVERRESPONSE"));
    }
    // Any error of the run so far, not only of the reply, leaves it unused.
    if (!log.isEmpty())
        return;

    // Only valid replies count toward the daily limit.
    const int dayCount = state.lastCheckDate == target.today ? state.dayCount + 1 : 1;
    try {
        if (store) {
            store->write(Setting::LastUpdateCheck, target.today);
            store->write(Setting::LastUpdateCheckCount, dayCount);
        }
    } catch (...) {
    }
    try {
        result.latestVersion = extractTagValue(replyLines.value(0), QStringLiteral("version"));
        if (store)
            store->write(Setting::CurrentVersion, result.latestVersion);
    } catch (...) {
    }
    try {
        result.downloadUrl = extractTagValue(replyLines.value(1), QStringLiteral("url"));
        if (store)
            store->write(Setting::CurrentURL, scrambleText(result.downloadUrl));
    } catch (...) {
    }

    // Versions have no order: any other version counts, a lower one too.
    result.updateAvailable = result.latestVersion != identity.version && isNumericVersion(result.latestVersion)
        && (state.lastCheckDate != target.today || dayCount < DailyReplyLimit);
}

// The run; it throws only where the run counter cannot be kept.
void checkForUpdate(const CheckTarget &target, const AppIdentity &identity, const QString &settingsPath,
    UpdateCheckResult &result, CheckErrorLog &log)
{
    RunState state;
    try {
        state.guid = readMachineGuid(target.machineIdPath);
    } catch (...) {
        log.add(QStringLiteral("Error: GUID generate problem!"));
    }

    // Without a store the run goes on: reads give their defaults and writes
    // go nowhere.
    std::optional<Settings> opened;
    try {
        opened = openSettings(settingsPath);
    } catch (...) {
        log.add(QStringLiteral("Error: Registry open problem!"));
    }
    Settings *store = opened ? &*opened : nullptr;

    state.lastCheckDate = readOrDefault(store, Setting::LastUpdateCheck);
    state.dayCount = readOrDefault(store, Setting::LastUpdateCheckCount);
    const QString installedVersion = readOrDefault(store, Setting::InstalledVersion);
    // Read before the run counter, so that a run that ends there still tells
    // the menu and the notice what is stored.
    const QString storedUrl = readOrDefault(store, Setting::CurrentURL);
    result.downloadUrl = storedUrl.isEmpty() ? QString() : unscrambleText(storedUrl);
    result.showUpdates = readOrDefault(store, Setting::ShowUpdate) != 0;

    // Counts the runs of the installed version. Unguarded on purpose: when
    // the store cannot keep the count the run ends here.
    state.runCount = store ? store->read(Setting::HowMany) : Setting::HowMany.defaultValue;
    if (installedVersion != identity.version)
        state.runCount = 0;
    ++state.runCount;
    if (store) {
        store->write(Setting::HowMany, state.runCount);
        store->write(Setting::InstalledVersion, identity.version);
    }

    const bool limitReached = state.lastCheckDate == target.today && state.dayCount >= DailyReplyLimit;
    if (!result.showUpdates || limitReached)
        return;
    try {
        askServer(target, identity, store, state, result, log);
    } catch (const std::exception &e) {
        logEscaped(log, e);
    } catch (...) {
        logUnknown(log);
    }
}
} // namespace

CheckTarget defaultCheckTarget()
{
    CheckTarget target;
    target.endpoint = QString::fromUtf8(BuildConfig::WebHost) + QStringLiteral("/php/check2.php");
    target.today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    return target;
}

UpdateCheckResult runUpdateCheck(const CheckTarget &target, const AppIdentity &identity, const QString &settingsPath)
{
    UpdateCheckResult result;
    CheckErrorLog log;
    try {
        checkForUpdate(target, identity, settingsPath, result, log);
    } catch (const std::exception &e) {
        logEscaped(log, e);
    } catch (...) {
        logUnknown(log);
    }
    result.errorLog = log.text();
    return result;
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

UpdateChecker::UpdateChecker(CheckTarget target, QObject *parent)
    : QObject(parent)
    , m_target(std::move(target))
    , m_identity(appIdentity())
    , m_settingsPath(programSettingsPath())
{
}

// The job, a child, goes with this object and waits for its run then.
UpdateChecker::~UpdateChecker() = default;

void UpdateChecker::start()
{
    if (m_job)
        return;
    // The run may outlive this object: it gets copies of all it reads.
    m_job = new BackgroundJob(
        [target = m_target, identity = m_identity, settingsPath = m_settingsPath](const BackgroundJob::Control &) {
            return QVariant::fromValue(runUpdateCheck(target, identity, settingsPath));
        },
        CheckExitWaitMs, this);
    connect(m_job, &BackgroundJob::finished, this,
        [this](const QVariant &result) { deliver(result.value<UpdateCheckResult>()); });
    // runUpdateCheck() throws nothing; only running out of memory gets here,
    // and the empty result says that no notice is due.
    connect(m_job, &BackgroundJob::failed, this, [this] { deliver(UpdateCheckResult()); });
    m_job->start();
}

void UpdateChecker::deliver(const UpdateCheckResult &result)
{
    m_result = result;
    m_finished = true;
    emit finished(m_result);
}

bool UpdateChecker::stop(int waitMs)
{
    if (!m_job)
        return true;
    // Leaves the request's wait at once; a request started after this fails
    // straight away, so the run ends without a reply.
    m_job->cancel();
    return m_job->wait(waitMs);
}

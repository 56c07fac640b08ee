// The network module's one export.
#include "online/networkmodule.h"

#include "common/errors.h"
#include "online/httppost.h"

#include <QtGlobal>

#include <exception>

extern "C" Q_DECL_EXPORT int tilvaro_network_post_form_v1(
    const QString &url, const QStringList &lines, int timeoutMs, QString &reply, QString &error, int &status)
{
    // Only the matching declaration keeps the name and the type in step.
    [[maybe_unused]] const NetworkPostForm sameType = &tilvaro_network_post_form_v1;
    try {
        reply = httpPostForm(url, lines, timeoutMs);
        return 0;
    } catch (const HttpError &e) {
        error = QString::fromStdString(e.what());
        status = e.status();
    } catch (const std::exception &e) {
        error = QString::fromStdString(e.what());
        status = 0;
    } catch (...) {
        error = QStringLiteral("Unknown failure");
        status = 0;
    }
    return 1;
}

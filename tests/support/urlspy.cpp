// The URL spy registers itself with the desktop services.
#include "urlspy.h"

#include <QDesktopServices>

// Points the desktop services at this object for each of its schemes, and turns refusing on or off
// by registering them again under another method name.
const QStringList UrlSpy::AllSchemes {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
    QStringLiteral("ftp"), QStringLiteral("javascript"), QStringLiteral("mailto")};

UrlSpy::UrlSpy(const QStringList &schemes)
    : m_schemes(schemes)
{
    registerHandlers("open");
}

void UrlSpy::setRefusing(bool refusing)
{
    // Registering a scheme again replaces its handler, so nothing is unset in between.
    registerHandlers(refusing ? "noSuchSlot" : "open");
}

void UrlSpy::registerHandlers(const char *method)
{
    for (const QString &scheme : m_schemes)
        QDesktopServices::setUrlHandler(scheme, this, method);
}

UrlSpy::~UrlSpy()
{
    for (const QString &scheme : m_schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

// The URL spy registers itself with the desktop services.
#include "urlspy.h"

#include <QDesktopServices>

const QStringList UrlSpy::AllSchemes {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
    QStringLiteral("ftp"), QStringLiteral("javascript"), QStringLiteral("mailto")};

UrlSpy::UrlSpy(const QStringList &schemes)
    : m_schemes(schemes)
{
    for (const QString &scheme : m_schemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlSpy::~UrlSpy()
{
    for (const QString &scheme : m_schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

// Catches every address the program hands the desktop to open, for the given
// schemes, while it lives; nothing reaches a browser.
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

class UrlSpy : public QObject {
    Q_OBJECT
public:
    explicit UrlSpy(const QStringList &schemes = AllSchemes);
    ~UrlSpy() override;

    // Web and file addresses, and schemes a crafted link might try.
    static const QStringList AllSchemes;

    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }

private:
    QStringList m_schemes;
};

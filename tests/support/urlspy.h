// Catches every address the program hands the desktop to open, for the given
// schemes, while it lives; nothing reaches a browser. A refusing spy plays a
// desktop with no program for them: the program is told nothing opened.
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

    // Refusing, addresses are not recorded: Qt reports a handler it cannot
    // call as an address not opened (with a warning), and that is the only
    // way a handler can say no.
    void setRefusing(bool refusing);

public slots:
    void open(const QUrl &url) { opened << url; }

private:
    void registerHandlers(const char *method);

    QStringList m_schemes;
};

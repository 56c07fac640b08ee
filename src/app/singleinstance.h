// One window per data folder. A second start of the game on the same data
// folder (the same saved game, the same records) hands its picture to the
// window already open there, which comes to the front, and ends; two
// windows would each resume the same game and overwrite each other's save.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class QSocketNotifier;

// The channel's name for a data folder: per user and per folder.
QByteArray instanceChannelName(const QString &dataFolder);

// A local socket in the abstract namespace (no file to leave behind), spoken
// to only by processes of the same user: both ends check the other's user
// id. Every failure means "no other window": the game then starts as usual.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    enum class Start {
        First, // no window answered: this one opens, and listens if it could
        HandedOver, // the window already open took the picture
    };

    explicit InstanceChannel(QByteArray name, QObject *parent = nullptr);
    ~InstanceChannel() override;

    // Asks a window listening on the name to come forward and open
    // `picture` (an absolute path's bytes), waiting a few seconds at most
    // for its answer. Without one, starts listening itself.
    Start start(const std::optional<QByteArray> &picture);
    bool isListening() const { return m_listener >= 0; }

signals:
    // Another start asked this window to come forward, with its picture when
    // it named one. Emitted from the event loop, once the other start has
    // its answer.
    void activationRequested();
    void pictureHandedOver(const QByteArray &nativePath);

private:
    void acceptOne();

    QByteArray m_name;
    int m_listener = -1;
    QSocketNotifier *m_notifier = nullptr;
};

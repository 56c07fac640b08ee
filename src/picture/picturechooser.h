// The picture chooser: thumbnails of the game's own pictures, of those the
// player played most recently and of the player's Pictures folder, in three
// groups. It opens at once with placeholders; the folder is listed and the
// thumbnails are found in the background (picture/thumbnailcache.h) and
// fill in as they come. A file that has gone, or can't be loaded, is
// marked and can't be chosen.
#pragma once

#include "picture/picturechoice.h"
#include "picture/thumbnailcache.h"

#include <QDialog>
#include <QHash>
#include <QPixmap>

#include <optional>

class BackgroundJob;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;

class PictureChooser : public QDialog {
    Q_OBJECT
public:
    struct Contents {
        QList<ChooserEntry> collection;
        QList<ChooserEntry> recent;
        // The folder listed in the third group; empty: the desktop's
        // Pictures folder (looked up in the background).
        QString picturesFolder;
        PictureGroup group = PictureGroup::Collection; // shown first
        QByteArray selected; // the entry chosen first in that group, if there
        ThumbnailPlace thumbnails {desktopThumbnailFolder()};
    };
    struct Choice {
        QByteArray nativePath;
        PictureGroup group;
    };

    explicit PictureChooser(Contents contents, QWidget *parent = nullptr);
    ~PictureChooser() override;

    // What the player chose; empty unless the window was accepted.
    std::optional<Choice> choice() const { return m_choice; }
    PictureGroup currentGroup() const;
    QListWidget *groupList(PictureGroup group) const;
    // Neither the folder's listing nor any thumbnail is still on its way.
    bool isFilledIn() const;

    // Item data: the file (QByteArray) and whether it is marked (bool).
    static constexpr int PathRole = Qt::UserRole;
    static constexpr int MarkedRole = Qt::UserRole + 1;

signals:
    // Every thumbnail asked for so far has come (or was found missing).
    void filledIn();

private:
    // A page of the window: `label`, when asked for, is a line over the list.
    QListWidget *addGroup(const QString &name, const char *objectName, QLabel **label);
    QListWidgetItem *addEntry(QListWidget *list, const ChooserEntry &entry);
    void listFolder(const QString &folder);
    void folderListed(const QString &folder, const QList<QByteArray> &files);
    void showThumbnail(const ThumbnailOutcome &outcome);
    void updatePlayButton();
    void choose(QListWidgetItem *item);
    QPixmap framed(const QImage &thumbnail) const;

    Contents m_contents;
    QTabWidget *m_tabs = nullptr;
    QListWidget *m_lists[3] = {};
    QLabel *m_folderLabel = nullptr;
    QPushButton *m_playButton = nullptr;
    ThumbnailLoader *m_loader = nullptr;
    BackgroundJob *m_folderJob = nullptr;
    QHash<QByteArray, QList<QListWidgetItem *>> m_items;
    QPixmap m_placeholder;
    QPixmap m_markedIcon;
    int m_iconSide = 128;
    std::optional<Choice> m_choice;
};

// The picture chooser's window.
#include "picture/picturechooser.h"

#include "common/backgroundjob.h"
#include "common/guarded.h"
#include "localization/languagetexts.h"
#include "picture/desktopplaces.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Builds a dialog with a tab and a list for each picture group, then fills it in as results
// arrive. The constructor adds the collection and recent entries with placeholder icons, requests
// their thumbnails and starts a background job that lists the folder; folderListed() adds that
// job's files and requests theirs. Each outcome comes back by path and finds its items through
// m_items, where it becomes an icon or a mark. A marked item disables Play and is refused by
// choose(), which otherwise stores the choice and accepts the dialog.
constexpr int IconSide = 128;
const QSize GridSize(156, 184);

QString markText(ThumbnailOutcome::State state)
{
    // Meant for outcomes other than Ready: whatever is not Missing gets the second text.
    return state == ThumbnailOutcome::State::Missing ? translateText(QStringLiteral("Not found"))
                                                     : translateText(QStringLiteral("Can't be loaded"));
}
} // namespace

PictureChooser::PictureChooser(Contents contents, QWidget *parent)
    : QDialog(parent)
    , m_contents(std::move(contents))
{
    setObjectName(QStringLiteral("pictureChooser"));
    setWindowTitle(translateText(QStringLiteral("Choose Picture")));
    // Thumbnails as sharp as the screen shows them.
    const qreal ratio = parent ? parent->devicePixelRatioF() : devicePixelRatioF();
    // Has to be settled before the loader is made from m_contents.thumbnails further down.
    if (ratio > 1)
        m_contents.thumbnails.size = ThumbnailSize::Large;
    m_iconSide = IconSide;

    // Sized in device pixels but painted in logical ones: at a ratio of 1.5 it is 192 pixels wide
    // and still drawn on as 128. framed() copies both values from here.
    m_placeholder = QPixmap(QSize(IconSide, IconSide) * ratio);
    m_placeholder.setDevicePixelRatio(ratio);
    m_placeholder.fill(Qt::transparent);
    {
        // The braces end the painter before the pixmap is copied into m_markedIcon.
        QPainter painter(&m_placeholder);
        painter.fillRect(QRect(8, 8, IconSide - 16, IconSide - 16), QColor(0xe4, 0xe4, 0xe4));
    }
    // The copy detaches when it is painted on, so the placeholder itself stays without the cross.
    m_markedIcon = m_placeholder;
    {
        QPainter painter(&m_markedIcon);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xb0, 0x30, 0x30), 6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPoint(44, 44), QPoint(84, 84));
        painter.drawLine(QPoint(84, 44), QPoint(44, 84));
    }

    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pictureGroups"));
    layout->addWidget(m_tabs);
    // The groups are added in the order of PictureGroup's values, so a tab's index is also its
    // group's number and its place in m_lists. setCurrentIndex() below and currentGroup() rely on
    // this.
    m_lists[int(PictureGroup::Collection)]
        = addGroup(translateText(QStringLiteral("The Game's Pictures")), "collectionList", nullptr);
    QLabel *recentLabel = nullptr;
    m_lists[int(PictureGroup::Recent)] = addGroup(translateText(QStringLiteral("Recent")), "recentList", &recentLabel);
    recentLabel->setText(translateText(QStringLiteral("The pictures you play will be shown here.")));
    recentLabel->setVisible(m_contents.recent.isEmpty());
    m_lists[int(PictureGroup::Folder)]
        = addGroup(translateText(QStringLiteral("Pictures Folder")), "folderList", &m_folderLabel);
    m_folderLabel->setObjectName(QStringLiteral("folderLabel"));
    m_folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Its text depends on what the folder holds, so folderListed() fills and shows it.
    m_folderLabel->hide();

    auto *buttons = new QDialogButtonBox(this);
    m_playButton = buttons->addButton(translateText(QStringLiteral("Play")), QDialogButtonBox::AcceptRole);
    m_playButton->setObjectName(QStringLiteral("playButton"));
    QPushButton *cancel = buttons->addButton(translateText(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Enter in a list plays its picture (the list's own activation); no
    // button takes Enter besides, or a picture would be played twice.
    for (QPushButton *button : {m_playButton, cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(m_playButton, &QPushButton::clicked, this, guarded([this] {
        // The list may have no current item; choose() ignores null.
        if (QListWidget *list = groupList(currentGroup()))
            choose(list->currentItem());
    }));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);

    m_loader = new ThumbnailLoader(m_contents.thumbnails, this);
    connect(m_loader, &ThumbnailLoader::thumbnailReady, this,
        [this](const ThumbnailOutcome &outcome) { runGuarded([&] { showThumbnail(outcome); }); });
    // The loader can run out of work while the folder is still being listed; isFilledIn() holds
    // the signal back then, and folderListed() makes up for it.
    connect(m_loader, &ThumbnailLoader::idle, this, [this] {
        if (isFilledIn())
            emit filledIn();
    });

    // Entries go into m_items before their thumbnails are requested, because showThumbnail() drops
    // outcomes for paths it does not know.
    for (const ChooserEntry &entry : std::as_const(m_contents.collection))
        addEntry(m_lists[int(PictureGroup::Collection)], entry);
    for (const ChooserEntry &entry : std::as_const(m_contents.recent))
        addEntry(m_lists[int(PictureGroup::Recent)], entry);
    m_tabs->setCurrentIndex(int(m_contents.group));
    // The group in view first.
    QList<QByteArray> first, later;
    // With Recent in view, its paths go to first and the collection's to later; with Folder in
    // view, first stays empty.
    for (PictureGroup group : {PictureGroup::Collection, PictureGroup::Recent}) {
        QListWidget *list = groupList(group);
        for (int i = 0; i < list->count(); ++i)
            (group == m_contents.group ? first : later).append(list->item(i)->data(PathRole).toByteArray());
    }
    m_loader->request(first);
    m_loader->request(later);

    for (PictureGroup group : {PictureGroup::Collection, PictureGroup::Recent, PictureGroup::Folder}) {
        QListWidget *list = groupList(group);
        connect(list, &QListWidget::currentItemChanged, this, [this] { updatePlayButton(); });
        connect(list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { runGuarded([&] { choose(item); }); });
    }
    // Connected after the opening tab was set, so that change does not run this; the first row,
    // focus and button state are set explicitly below.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        updatePlayButton();
        if (QListWidget *list = groupList(currentGroup()))
            list->setFocus(Qt::TabFocusReason);
    });
    QListWidget *shown = groupList(m_contents.group);
    // Row 0 is the fallback when no path equals the selected one; among equal paths the last row
    // wins.
    shown->setCurrentRow(0);
    for (int i = 0; i < shown->count(); ++i)
        if (shown->item(i)->data(PathRole).toByteArray() == m_contents.selected)
            shown->setCurrentRow(i);
    shown->setFocus(Qt::OtherFocusReason);
    updatePlayButton();

    listFolder(m_contents.picturesFolder);
    // Room for about four columns and three rows: 156 * 4 + 60 = 684 wide, 184 * 3 + 90 = 642
    // high.
    resize(GridSize.width() * 4 + 60, GridSize.height() * 3 + 90);
}

// folderListed() sets m_folderJob to null, so there is a job to cancel only while its result is
// still due.
PictureChooser::~PictureChooser()
{
    // Jobs still running end by themselves; their results go nowhere.
    if (m_folderJob)
        m_folderJob->cancel();
}

QListWidget *PictureChooser::addGroup(const QString &name, const char *objectName, QLabel **label)
{
    auto *page = new QWidget(m_tabs);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    if (label) {
        // A line over the thumbnails: where they come from, or why there
        // are none.
        *label = new QLabel(page);
        (*label)->setWordWrap(true);
        (*label)->setContentsMargins(4, 4, 4, 4);
        column->addWidget(*label);
    }
    auto *list = new QListWidget(page);
    list->setObjectName(QString::fromLatin1(objectName));
    list->setAccessibleName(name);
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(IconSide, IconSide));
    list->setGridSize(GridSize);
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setWordWrap(true);
    list->setTextElideMode(Qt::ElideMiddle);
    // Thousands of pictures lay out in no time when all items are alike.
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    column->addWidget(list, 1);
    // Appends the tab, so the order of the addGroup() calls decides the tab indexes.
    m_tabs->addTab(page, name);
    return list;
}

QListWidgetItem *PictureChooser::addEntry(QListWidget *list, const ChooserEntry &entry)
{
    const QString text = entry.detail.isEmpty() ? entry.title : entry.title + QLatin1Char('\n') + entry.detail;
    // Passing the list appends the item and makes the list its owner. m_items keeps plain
    // pointers, so an item removed from its list would have to leave m_items as well.
    auto *item = new QListWidgetItem(m_placeholder, text, list);
    // Room for the title, its line and a mark, whatever the first item
    // holds: the list takes every item's size from it.
    item->setSizeHint(GridSize - QSize(8, 8));
    item->setData(PathRole, entry.nativePath);
    item->setData(MarkedRole, false);
    item->setToolTip(QFile::decodeName(entry.nativePath));
    // Read out as one phrase: a title "Harbour" with the detail "4 × 4, won" becomes "Harbour, 4 ×
    // 4, won".
    item->setData(Qt::AccessibleTextRole, QString(text).replace(QLatin1Char('\n'), QStringLiteral(", ")));
    // The same file can be both in the collection and among the recent ones, so a path maps to a
    // list of items and one outcome updates them all.
    m_items[entry.nativePath].append(item);
    return item;
}

void PictureChooser::listFolder(const QString &folder)
{
    // The work captures the folder by value and uses nothing of the window, which belongs to the
    // GUI thread.
    m_folderJob = new BackgroundJob(
        [folder](const BackgroundJob::Control &) {
            // The desktop's Pictures folder as the Open dialog finds it.
            const QString home = QDir::homePath();
            const QString listed = folder.isEmpty() ? picturesFolder(home, userConfigFolder(home)) : folder;
            // The resolved path travels with the files, since the label needs it when folder was
            // empty.
            return QVariant::fromValue(qMakePair(listed, listPictureFolder(listed)));
        },
        JobExitWaitMs, this);
    connect(m_folderJob, &BackgroundJob::finished, this, [this](const QVariant &result) {
        const auto listed = result.value<QPair<QString, QList<QByteArray>>>();
        runGuarded([&] { folderListed(listed.first, listed.second); });
    });
    // A failure counts as a listing without files, so m_folderJob is still cleared and
    // isFilledIn() can become true.
    connect(m_folderJob, &BackgroundJob::failed, this, [this] { runGuarded([&] { folderListed(QString(), {}); }); });
    m_folderJob->start();
}

void PictureChooser::folderListed(const QString &folder, const QList<QByteArray> &files)
{
    // This runs from the job's own signal, so the job must not be deleted on the spot. The pointer
    // is cleared at once because isFilledIn() takes null to mean that the listing is done.
    m_folderJob->deleteLater();
    m_folderJob = nullptr;
    QListWidget *list = groupList(PictureGroup::Folder);
    m_folderLabel->setText(files.isEmpty() ? translateText(QStringLiteral("No pictures in %1")).arg(folder) : folder);
    m_folderLabel->show();
    // Painting is held back so that a long folder is drawn once rather than item by item.
    list->setUpdatesEnabled(false);
    for (const QByteArray &path : files)
        addEntry(list, ChooserEntry {path, QFileInfo(QFile::decodeName(path)).fileName(), QString()});
    list->setUpdatesEnabled(true);
    if (list->count() > 0 && !list->currentItem())
        list->setCurrentRow(0);
    updatePlayButton();
    m_loader->request(files);
    // If the loader went idle before the listing ended and the request gave it nothing to do,
    // filledIn() has to come from here.
    if (isFilledIn())
        emit filledIn();
}

QPixmap PictureChooser::framed(const QImage &thumbnail) const
{
    // Every icon the same square, the picture centred in it, so the grid
    // stays even whatever the pictures' shapes.
    QPixmap icon(m_placeholder.size());
    icon.setDevicePixelRatio(m_placeholder.devicePixelRatio());
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 256 x 128 thumbnail becomes 128 x 64 and is placed 32 down from the top; a smaller one is
    // enlarged to fit.
    const QSize fitted = thumbnail.size().scaled(QSize(m_iconSide, m_iconSide), Qt::KeepAspectRatio);
    const QRect target(QPoint((m_iconSide - fitted.width()) / 2, (m_iconSide - fitted.height()) / 2), fitted);
    painter.drawImage(target, thumbnail);
    return icon;
}

void PictureChooser::showThumbnail(const ThumbnailOutcome &outcome)
{
    const auto found = m_items.constFind(outcome.nativePath);
    if (found == m_items.constEnd())
        return;
    const bool ready = outcome.state == ThumbnailOutcome::State::Ready;
    const QPixmap icon = ready ? framed(outcome.image) : m_markedIcon;
    for (QListWidgetItem *item : *found) {
        item->setIcon(icon);
        // The role is checked so that a second failed outcome for the same path does not append
        // the mark again.
        if (!ready && !item->data(MarkedRole).toBool()) {
            item->setData(MarkedRole, true);
            const QString mark = markText(outcome.state);
            item->setText(item->text() + QLatin1Char('\n') + mark);
            // Only the colour is greyed: the item can still become current, which is why
            // updatePlayButton() and choose() test MarkedRole.
            item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
            item->setData(
                Qt::AccessibleTextRole, item->data(Qt::AccessibleTextRole).toString() + QStringLiteral(", ") + mark);
        }
    }
    // The current item may just have been marked, which does not emit currentItemChanged.
    updatePlayButton();
}

PictureGroup PictureChooser::currentGroup() const
{
    // The clamp keeps the cast within the enum, even for the -1 of a tab widget without tabs.
    return PictureGroup(std::clamp(m_tabs->currentIndex(), 0, 2));
}

QListWidget *PictureChooser::groupList(PictureGroup group) const
{
    return m_lists[int(group)];
}

bool PictureChooser::isFilledIn() const
{
    return !m_folderJob && m_loader->isIdle();
}

void PictureChooser::updatePlayButton()
{
    const QListWidgetItem *item = groupList(currentGroup())->currentItem();
    m_playButton->setEnabled(item && !item->data(MarkedRole).toBool());
}

void PictureChooser::choose(QListWidgetItem *item)
{
    // Activating an item in the list gets here without the Play button, so its disabled state is
    // no protection and the mark is tested again.
    if (!item || item->data(MarkedRole).toBool())
        return;
    // Stored before accept(), so that whoever reacts to the acceptance already finds the choice.
    m_choice = Choice {item->data(PathRole).toByteArray(), currentGroup()};
    accept();
}

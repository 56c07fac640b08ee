// The recent pictures, their file, and their keeper.
#include "userdata/recentpictures.h"

#include "common/errors.h"
#include "game/decimal.h"
#include "localization/languagetexts.h"
#include "picture/pictureformat.h"
#include "userdata/bestresults.h"
#include "userdata/filewriter.h"
#include "userdata/userfiles.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace {
// Turns the remembered picture choices into line-based text and back, and keeps the copy in memory
// in step with the file. The disk work is queued on the FileWriter: the keeper's constructor
// queues the read, and readBack() takes the result on the owner's thread. Until then edits are
// applied to m_choices and also recorded in m_early, to be made again on what was read; afterwards
// an edit is followed by write(), which queues the whole text. filePlayed() and pastePlayed() set
// m_current, by which gameStarted() and gameWon() find the entry to update.
const QLatin1String Header("Tilvaro recent pictures");
// 24 paths of at most 4 KB each, percent-encoded: anything far larger is
// not our file.
constexpr qint64 MaxFileBytes = 512 * 1024;

struct GroupName {
    PictureGroup group;
    QLatin1String name;
};
// Writing and reading both go through this table, so a group needs a row here to survive a
// restart; without one no group line is written and the next read leaves the default, Collection.
constexpr GroupName GroupNames[] = {
    {PictureGroup::Collection, QLatin1String("collection")},
    {PictureGroup::Recent, QLatin1String("recent")},
    {PictureGroup::Folder, QLatin1String("folder")},
};

QString pathText(const QByteArray &nativePath)
{
    // '/' stays readable; everything else that could break the line (or
    // the file's UTF-8) is encoded.
    return QString::fromLatin1(nativePath.toPercentEncoding("/"));
}

// Undoes pathText(). The result must start with '/', and an encoded zero byte ("%00") is refused,
// because no file path can hold one.
std::optional<QByteArray> pathFromText(const QString &text)
{
    // Only what pathText() writes: printable ASCII, no spaces.
    for (const QChar c : text)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return std::nullopt;
    const QByteArray path = QByteArray::fromPercentEncoding(text.toLatin1());
    if (path.isEmpty() || !path.startsWith('/') || path.contains('\0'))
        return std::nullopt;
    return path;
}

// Keeps a collection name to a single file in one folder: a separator, "." or ".." would lead
// elsewhere.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..");
}
} // namespace

// Only the win is carried over from the earlier entry; the size is the one just played. With 24
// entries, a new file makes 25 and the last one is returned, while a file already listed leaves 24
// and nothing drops off.
QList<RecentPicture> putFirst(QList<RecentPicture> &recent, const RecentPicture &played)
{
    RecentPicture entry = played;
    for (qsizetype i = 0; i < recent.size(); ++i) {
        if (recent[i].nativePath == played.nativePath) {
            entry.won = entry.won || recent[i].won;
            recent.removeAt(i);
            break;
        }
    }
    recent.prepend(entry);
    QList<RecentPicture> dropped;
    while (recent.size() > RecentPicturesMax)
        dropped.append(recent.takeLast());
    return dropped;
}

QString pictureChoicesToText(const PictureChoices &choices)
{
    QString text = QStringLiteral("%1 %2\n").arg(Header).arg(RecentPicturesVersion);
    for (const GroupName &g : GroupNames)
        if (g.group == choices.lastGroup)
            text += QStringLiteral("group %1\n").arg(g.name);
    // An empty name gets no line, since the reader would refuse it.
    if (!choices.collectionPicture.isEmpty())
        text += QStringLiteral("collection %1\n").arg(pathText(choices.collectionPicture.toUtf8()));
    // The path is filled in last: its escapes, such as "%20", would otherwise be taken for place
    // markers by a later arg().
    for (const RecentPicture &picture : choices.recent)
        text += QStringLiteral("picture %1 %2 %3 %4\n")
                    .arg(picture.size.columns)
                    .arg(picture.size.rows)
                    .arg(picture.won ? QStringLiteral("won") : QStringLiteral("-"))
                    .arg(pathText(picture.nativePath));
    return text;
}

std::optional<PictureChoices> pictureChoicesFromText(const QString &text, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<PictureChoices> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Blank lines are forgiven only at the end; one in the middle splits into a single empty word
    // and fails as not understood. The first line is kept even when blank, for the header check.
    QStringList lines = splitTextLines(text);
    while (lines.size() > 1 && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty() || !lines[0].startsWith(Header + QLatin1Char(' ')))
        return fail(QStringLiteral("not a recent pictures file"));
    const auto version = parseDecimal(lines[0].mid(Header.size() + 1), 1, 1000000);
    if (!version)
        return fail(QStringLiteral("not a recent pictures file"));
    // Another version is told apart from a foreign file, so that the message can name the number
    // found.
    if (*version != RecentPicturesVersion)
        return fail(QStringLiteral("format version %1 is not known").arg(*version));

    PictureChoices choices;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList words = lines[i].split(QLatin1Char(' '));
        const auto bad = [&] { return fail(QStringLiteral("line %1 is not understood").arg(i + 1)); };
        if (words.size() == 2 && words[0] == QLatin1String("group")) {
            bool known = false;
            for (const GroupName &g : GroupNames)
                if (words[1] == g.name) {
                    choices.lastGroup = g.group;
                    known = true;
                }
            if (!known)
                return bad();
        } else if (words.size() == 2 && words[0] == QLatin1String("collection")) {
            // pathFromText() insists on a leading '/', so one is put before the name and taken off
            // again: "balloons.png" is checked as "/balloons.png". An empty name passes as "/" and
            // is then refused by isPlainFileName().
            const std::optional<QByteArray> name = pathFromText(QLatin1Char('/') + words[1]);
            if (!name || !isPlainFileName(QString::fromUtf8(name->mid(1))))
                return bad();
            choices.collectionPicture = QString::fromUtf8(name->mid(1));
        } else if (words.size() == 5 && words[0] == QLatin1String("picture")) {
            const auto columns = parseDecimal(words[1], MinBoardCount, MaxBoardCount);
            const auto rows = parseDecimal(words[2], MinBoardCount, MaxBoardCount);
            const bool won = words[3] == QLatin1String("won");
            const std::optional<QByteArray> path = pathFromText(words[4]);
            if (!columns || !rows || (!won && words[3] != QLatin1String("-")) || !path)
                return bad();
            // The entries are appended without putFirst(), so the limit is kept here: a 25th
            // picture refuses the whole text.
            if (choices.recent.size() == RecentPicturesMax)
                return fail(QStringLiteral("more than %1 pictures").arg(RecentPicturesMax));
            choices.recent.append(RecentPicture {*path, BoardSize {*columns, *rows}, won});
        } else {
            return bad();
        }
    }
    if (error)
        error->clear();
    return choices;
}

QList<ChooserEntry> recentEntries(const QList<RecentPicture> &recent, const QString &dataFolder)
{
    // Compared as native bytes, like the stored paths. The folder ends in '/', so a neighbour such
    // as "pasted-old/" does not match.
    const QByteArray pasted = QFile::encodeName(pastedPicturesFolder(dataFolder));
    QList<ChooserEntry> entries;
    for (const RecentPicture &picture : recent) {
        const QString title = picture.nativePath.startsWith(pasted)
            ? translateText(QStringLiteral("Pasted picture"))
            : QFileInfo(QFile::decodeName(picture.nativePath)).fileName();
        QString detail = boardSizeText(picture.size);
        if (picture.won)
            detail += QStringLiteral(", ") + translateText(QStringLiteral("won"));
        entries.append(ChooserEntry {picture.nativePath, title, detail});
    }
    return entries;
}

// The name is appended as it is, so `dataFolder` must already end in '/'.
QString pictureChoicesPath(const QString &dataFolder)
{
    return dataFolder + QStringLiteral("recent-pictures.txt");
}

QString pastedPicturesFolder(const QString &dataFolder)
{
    return dataFolder + QStringLiteral("pasted/");
}

LoadedPictureChoices loadPictureChoices(const QString &path, const QDateTime &now)
{
    LoadedPictureChoices loaded;
    std::optional<PictureChoices> choices;
    try {
        // A missing file returns the defaults with nothing set aside. A DecodeError leaves
        // `choices` empty, just as text that can't be parsed does, and both end in setFileAside();
        // other exceptions pass to the caller.
        const std::optional<QByteArray> bytes = readSmallFile(path, MaxFileBytes);
        if (!bytes)
            return loaded;
        choices = pictureChoicesFromText(QString::fromUtf8(*bytes));
    } catch (const DecodeError &) {
        // Too large, a folder, unreadable: set aside below.
    }
    if (choices)
        loaded.choices = std::move(*choices);
    else
        loaded.setAsidePath = setFileAside(path, now);
    return loaded;
}

// Lets the result travel from the writer's thread to readBack() inside a QVariant.
Q_DECLARE_METATYPE(LoadedPictureChoices)

RecentPicturesKeeper::RecentPicturesKeeper(const QString &dataFolder, FileWriter &writer, QObject *parent)
    : QObject(parent)
    , m_dataFolder(dataFolder)
    , m_writer(writer)
{
    const QString path = pictureChoicesPath(dataFolder);
    // The "#read" suffix gives the read a key of its own. Under the key of a later write it could
    // be dropped from the queue, its Done would not be called, and m_read would stay false.
    m_writer.enqueue(
        path + QStringLiteral("#read"),
        [path] { return QVariant::fromValue(loadPictureChoices(path, QDateTime::currentDateTime())); },
        // The keeper may be gone (its window closed) before the read is back.
        [self = QPointer<RecentPicturesKeeper>(this)](const QVariant &result, const QString &failure) {
            if (self)
                self->readBack(result, failure);
        });
}

void RecentPicturesKeeper::readBack(const QVariant &result, const QString &failure)
{
    m_read = true;
    if (failure.isEmpty()) {
        const auto loaded = result.value<LoadedPictureChoices>();
        m_choices = loaded.choices;
        if (!loaded.setAsidePath.isEmpty())
            emit setAside(loaded.setAsidePath);
    }
    // What the player did meanwhile, made again on what was read.
    const auto early = std::exchange(m_early, {});
    // Replayed in the order they were made, because the assignment above replaced the copy they
    // had first been applied to.
    for (const auto &edit : early)
        edit(m_choices);
    // Without early edits the file already holds these choices, so nothing is written.
    if (!early.isEmpty())
        write({});
    emit changed();
}

void RecentPicturesKeeper::change(const std::function<void(PictureChoices &)> &edit)
{
    // Applied at once so that the window sees it, but not written yet: a write now would replace
    // the file with choices that lack what it holds.
    if (!m_read)
        m_early.append(edit);
    edit(m_choices);
    // The edits passed to change() alter fields and remove no entry, so there are no dropped
    // pictures to hand on.
    if (m_read)
        write({});
    emit changed();
}

void RecentPicturesKeeper::write(const QList<RecentPicture> &dropped)
{
    m_writer.writeFile(pictureChoicesPath(m_dataFolder), pictureChoicesToText(m_choices).toUtf8());
    // A pasted picture that fell off the list can never come back: its
    // copy goes.
    const QByteArray pasted = QFile::encodeName(pastedPicturesFolder(m_dataFolder));
    // The removal is queued under the key pastePlayed() used, so a copy still waiting to be
    // written is dropped instead of being written and then deleted. Files outside the pasted
    // folder are the player's own and stay.
    for (const RecentPicture &gone : dropped) {
        if (!gone.nativePath.startsWith(pasted))
            continue;
        const QString path = QFile::decodeName(gone.nativePath);
        m_writer.enqueue(path, [path] {
            removeFileIfPresent(path);
            return QVariant();
        });
    }
}

void RecentPicturesKeeper::filePlayed(const QByteArray &nativePath, BoardSize size)
{
    m_current = nativePath;
    QList<RecentPicture> dropped;
    const RecentPicture entry {nativePath, size, false};
    // Does not go through change(), because write() needs the entries that putFirst() returns. The
    // entry says "not won", yet an earlier win of the same file survives in putFirst().
    if (!m_read)
        m_early.append([entry](PictureChoices &choices) { putFirst(choices.recent, entry); });
    dropped = putFirst(m_choices.recent, entry);
    if (m_read)
        write(dropped);
    emit changed();
}

void RecentPicturesKeeper::pastePlayed(const QByteArray &encoded, const QImage &image, BoardSize size)
{
    // A name of its own for every paste, in the order they came.
    const QString folder = pastedPicturesFolder(m_dataFolder);
    // Named for what it holds, so that other programs open it too.
    QString suffix = QStringLiteral("png");
    // Only the leading bytes are examined, and std::min keeps first() within a shorter array. An
    // unrecognised signature keeps "png", which is also what the task encodes when there are no
    // bytes.
    switch (
        sniffPictureFormat(QByteArrayView(encoded).first(std::min<qsizetype>(encoded.size(), PictureSignatureSize)))) {
    case PictureFormat::Jpeg: suffix = QStringLiteral("jpg"); break;
    case PictureFormat::Gif: suffix = QStringLiteral("gif"); break;
    case PictureFormat::Bmp: suffix = QStringLiteral("bmp"); break;
    case PictureFormat::Png:
    case PictureFormat::None: break;
    }
    // The counter separates two pastes within one millisecond; the first paste of a keeper might
    // be "pasted-20270104-101010-123-1.png".
    const QString path = folder
        + QStringLiteral("pasted-%1-%2.%3")
              .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")))
              .arg(++m_pastes)
              .arg(suffix);
    // Everything is captured by value, since the task runs on the writer's thread after this call
    // may have returned; encoding the image there keeps that work off the window's thread.
    m_writer.enqueue(path, [folder, path, encoded, image] {
        makeFolderIfMissing(folder);
        if (!encoded.isEmpty()) {
            writeFileAtomically(path, encoded);
        } else {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (!QImageWriter(&buffer, "png").write(image))
                throw OsError(0, "the pasted picture could not be encoded");
            writeFileAtomically(path, png);
        }
        return QVariant();
    });
    // Called after the copy is queued, so the writer makes the picture's file before a list that
    // names it.
    filePlayed(QFile::encodeName(path), size);
}

void RecentPicturesKeeper::otherPicturePlayed()
{
    m_current.clear();
}

void RecentPicturesKeeper::gameStarted(BoardSize size)
{
    if (m_current.isEmpty())
        return;
    // Copied for the edit, which may be replayed after the read, when m_current may already name
    // another picture.
    const QByteArray current = m_current;
    change([current, size](PictureChoices &choices) {
        for (RecentPicture &picture : choices.recent)
            if (picture.nativePath == current)
                picture.size = size;
    });
}

void RecentPicturesKeeper::gameWon(BoardSize size)
{
    if (m_current.isEmpty())
        return;
    const QByteArray current = m_current;
    change([current, size](PictureChoices &choices) {
        for (RecentPicture &picture : choices.recent)
            if (picture.nativePath == current) {
                // The size is stored with the win, so the entry shows the board that was won;
                // gameStarted() later changes the size alone and leaves the win.
                picture.size = size;
                picture.won = true;
            }
    });
}

void RecentPicturesKeeper::setLastGroup(PictureGroup group)
{
    if (m_choices.lastGroup != group)
        change([group](PictureChoices &choices) { choices.lastGroup = group; });
}

void RecentPicturesKeeper::setCollectionPicture(const QString &fileName)
{
    if (m_choices.collectionPicture != fileName)
        change([fileName](PictureChoices &choices) { choices.collectionPicture = fileName; });
}

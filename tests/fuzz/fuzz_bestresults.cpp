// Fuzz target: the best-results file with any content, loaded as after a
// win, a new result recorded, saved and loaded again.
#include "fuzzsupport.h"

#include "common/errors.h"
#include "userdata/bestresults.h"

#include <QDateTime>
#include <QDir>

using fuzz::require;

// Sends one input through the whole life of a results file: load, check, turn to text and back,
// record, save, reload. The fuzzer calls the first function once and the second over and over in
// the same process, so each input builds its own folder and uses a fixed time. A broken promise
// aborts through require or fail, which keeps the input; returning 0 means that all of them held.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startQt<QCoreApplication>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString folder = fuzz::scratchPath(QStringLiteral("data/"));
    // A file set aside for an earlier input would still lie here, so the folder is emptied; mkpath
    // must follow, because writeFile creates no folders.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString path = bestResultsPath(folder);
    fuzz::writeFile(path, fuzz::bytesOf(data, size));

    // A fixed moment, not the real clock, so that a kept input replays the same way.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    LoadedBestResults loaded;
    try {
        loaded = loadBestResults(path, now);
    } catch (const OsError &e) {
        fuzz::fail("a results file in a writable folder is read or set aside", QString::fromUtf8(e.what()));
    }
    if (!loaded.setAsidePath.isEmpty()) {
        require(loaded.results.empty(), "a file set aside gives no results");
        require(!QFileInfo::exists(path) && QFileInfo::exists(loaded.setAsidePath), "a file set aside is kept");
    }
    for (const auto &[key, best] : loaded.results) {
        const BoardSize boardSize = key.size;
        require(boardSize.columns >= 2 && boardSize.columns <= 10 && boardSize.rows >= 2 && boardSize.rows <= 10,
            "every size is a board the game deals");
        require(best.time.date.isValid() && best.moves.date.isValid(), "every record has its day");
    }
    const QString text = bestResultsToText(loaded.results);
    const std::optional<BestResults> again = bestResultsFromText(text);
    // The optional is tested first, since comparing through an empty one would be undefined.
    require(again && *again == loaded.results, "results read back from their own text", text);

    // A win on top of whatever was read, and the file the game then writes
    // reads back to what it holds.
    BestResults results = loaded.results;
    recordResult(results, RecordKind {GameKind::Slide, false}, BoardSize {4, 4}, 37, 22, now.date());
    try {
        saveBestResults(path, results);
        const LoadedBestResults reloaded = loadBestResults(path, now);
        // Compared with the results after recordResult, not with what was first loaded.
        require(reloaded.setAsidePath.isEmpty() && reloaded.results == results, "saved results load unchanged",
            bestResultsToText(results));
    } catch (const OsError &e) {
        fuzz::fail("results are saved in a writable folder", QString::fromUtf8(e.what()));
    }
    return 0;
}

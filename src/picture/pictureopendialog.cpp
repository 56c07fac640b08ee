// The Open dialog and its preview.
#include "picture/pictureopendialog.h"

#include "common/backgroundjob.h"
#include "common/guarded.h"
#include "localization/languagetexts.h"
#include "picture/desktopplaces.h"
#include "picture/picture.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

#include <cmath>
#include <utility>

namespace {
constexpr QSize DialogSize(760, 480);
} // namespace

PictureOpenDialog::PictureOpenDialog(QWidget *parent, const QStringList &nameFilters)
    : QFileDialog(parent, translateText(QStringLiteral("Open")))
{
    setObjectName(QStringLiteral("pictureOpenDialog"));
    // Set first: Qt builds its own dialog's widgets here, and the preview
    // goes into their layout.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setNameFilters(nameFilters);
    if (!nameFilters.isEmpty())
        selectNameFilter(nameFilters.first());

    previewLabel = new QLabel(this);
    previewLabel->setObjectName(QStringLiteral("previewLabel"));
    previewLabel->setFixedSize(PreviewSide, PreviewSide);
    previewLabel->setAlignment(Qt::AlignCenter);
    previewLabel->setFrameShape(QFrame::StyledPanel);
    // Beside the file list: the row of the folder tree and the list, in a
    // column of its own.
    if (auto *grid = qobject_cast<QGridLayout *>(layout())) {
        int row = 1;
        if (QWidget *lists = findChild<QWidget *>(QStringLiteral("splitter"))) {
            int column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(grid->indexOf(lists), &row, &column, &rowSpan, &columnSpan);
        }
        grid->addWidget(previewLabel, row, grid->columnCount(), Qt::AlignTop);
    }
    // The desktop's places beside the list, and the Pictures folder to
    // start in (the caller opens the folder the player chose last instead).
    const QString home = QDir::homePath();
    const QString config = userConfigFolder(home);
    setSidebarUrls(pictureDialogPlaces(home, config));
    setDirectory(picturesFolder(home, config));
    connect(this, &QFileDialog::currentChanged, this,
        [this](const QString &path) { runGuarded([&] { showPreview(path); }); });
    resize(DialogSize);
}

void PictureOpenDialog::showPreview(const QString &path)
{
    previewLabel->clear();
    // Only the file under the cursor counts: the decode of the one before
    // stops at its next read, and its picture is never shown.
    if (m_preview) {
        m_preview->cancel();
        delete std::exchange(m_preview, nullptr);
    }
    if (!QFileInfo(path).isFile())
        return;
    const qreal ratio = previewLabel->devicePixelRatioF();
    const int side = int(std::lround((PreviewSide - 2 * previewLabel->frameWidth()) * ratio));
    // Decoded away from the window's thread, within the preview's time: a
    // crafted file must not freeze the dialog.
    m_preview = new BackgroundJob(
        [path, side](const BackgroundJob::Control &control) {
            try {
                return QVariant::fromValue(decodePicturePreview(
                    path, QSize(side, side), {PreviewTimeLimitMs, [&control] { return control.isCancelled(); }}));
            } catch (const DecodeError &) {
                // A file that does not load shows no preview; choosing it says why.
                return QVariant();
            }
        },
        JobExitWaitMs, this);
    connect(m_preview, &BackgroundJob::finished, this, [this, ratio](const QVariant &result) {
        runGuarded([&] {
            std::exchange(m_preview, nullptr)->deleteLater();
            const QImage image = result.value<QImage>();
            if (!image.isNull()) {
                QPixmap preview = QPixmap::fromImage(image);
                preview.setDevicePixelRatio(ratio);
                previewLabel->setPixmap(preview);
            }
            emit previewFinished();
        });
    });
    connect(m_preview, &BackgroundJob::failed, this, [this](const std::exception_ptr &) {
        runGuarded([&] {
            std::exchange(m_preview, nullptr)->deleteLater();
            emit previewFinished();
        });
    });
    m_preview->start();
}

QStringList PictureOpenDialog::pictureFilters()
{
    // Only the names are translated; the patterns are what the dialog matches.
    const auto filter = [](const QString &name, const char *patterns) {
        return name + QStringLiteral(" (") + QLatin1String(patterns) + QLatin1Char(')');
    };
    return {
        filter(translateText(QStringLiteral("All")), "*.gif *.png *.jpg *.jpeg *.bmp"),
        filter(translateText(QStringLiteral("GIF Image")), "*.gif"),
        filter(translateText(QStringLiteral("Portable Network Graphics")), "*.png"),
        filter(translateText(QStringLiteral("JPEG Image File")), "*.jpg"),
        filter(translateText(QStringLiteral("JPEG Image File")), "*.jpeg"),
        filter(translateText(QStringLiteral("Bitmaps")), "*.bmp"),
    };
}

// The Open dialog for pictures: Qt's own file dialog with a preview of the
// picture under the cursor beside the file list.
#pragma once

#include <QFileDialog>

class QLabel;
class BackgroundJob;

class PictureOpenDialog : public QFileDialog {
    Q_OBJECT
public:
    // The preview's side, in pixels at 96 dpi.
    static constexpr int PreviewSide = 160;

    // Titled "Open", choosing one existing file through `nameFilters`, the
    // first of them selected. Always Qt's own dialog, on every desktop: the
    // desktops' choosers have no room for the preview, and some match the
    // filters' patterns case-sensitively, which would hide PHOTO.JPG. Qt's
    // dialog matches them in any case.
    // It opens in the desktop's Pictures folder, with the Pictures, Desktop,
    // Downloads and home folders and the GTK bookmarks beside the list.
    PictureOpenDialog(QWidget *parent, const QStringList &nameFilters);

    // GIF, PNG, JPEG and BMP pictures, all of them first: the filter list
    // the game opens pictures with. Only the names are translated.
    static QStringList pictureFilters();

    // Shows a small picture of `path` in the preview, or nothing when it is
    // no picture that loads (a folder, another kind of file, a damaged one).
    // Returns at once with the preview empty: the picture is decoded on a
    // thread of its own, and previewFinished() follows, unless another
    // file's preview was asked for meanwhile.
    void showPreview(const QString &path);
    // Whether a preview is still being decoded.
    bool isPreviewing() const { return m_preview != nullptr; }

    QLabel *previewLabel = nullptr;

signals:
    void previewFinished();

private:
    BackgroundJob *m_preview = nullptr;
};

// The board's quick stretch draws what QPainter's nearest-pixel drawImage
// draws, pixel for pixel: growing and shrinking, whole pictures and parts
// at fractional places, clipped, partly off the device, at device pixel
// ratio 1 and 2, with the AVX2 code and without.
#include "board/fastscale.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace {
// Every pixel different from its neighbours, so that a pixel taken from
// the wrong column or row shows.
QImage noise(QSize size, quint32 seed, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xff000000 | random.generate();
    }
    return image;
}

struct Drawing {
    QImage device;
    bool straight = false;
};

// `picture` part `source` drawn over `target` of a noisy device of
// `deviceSize` logical pixels at `ratio`, clipped to `clip` unless empty:
// by drawStretched() or by QPainter::drawImage.
Drawing draw(bool quick, const QImage &picture, const QRectF &target, const QRectF &source, QSize deviceSize, int ratio,
    const QRect &clip, QImage::Format format)
{
    Drawing drawing {noise(deviceSize * ratio, 7, format)};
    drawing.device.setDevicePixelRatio(ratio);
    QPainter painter(&drawing.device);
    if (!clip.isEmpty())
        painter.setClipRect(clip);
    if (quick)
        drawing.straight = drawStretched(painter, target, picture, source);
    else
        painter.drawImage(target, picture, source);
    return drawing;
}
// Paints a picture stretched over most of itself as the board does: each
// rectangle of the repaint in turn, clipped to it; a repaint of one
// rectangle left to the window's own clip.
class StretchedPicture : public QWidget {
public:
    StretchedPicture(bool quick, QWidget *parent)
        : QWidget(parent)
        , m_quick(quick)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QImage picture;
    int straightPaints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        const QRectF target(3, 5, width() - 9, height() - 11);
        for (const QRect &area : event->region()) {
            if (event->region().rectCount() > 1)
                painter.setClipRect(area);
            painter.fillRect(area, Qt::darkCyan);
            if (m_quick)
                straightPaints += drawStretched(painter, target, picture, QRectF(picture.rect())) ? 1 : 0;
            else
                painter.drawImage(target, picture, QRectF(picture.rect()));
        }
    }

private:
    bool m_quick;
};

// A window holding the picture at an offset, below a plain strip.
struct PictureWindow {
    explicit PictureWindow(bool quick)
        : picture(new StretchedPicture(quick, &window))
    {
        window.resize(360, 330);
        picture->setGeometry(17, 11, 300, 280);
        picture->picture = noise(QSize(217, 203), 3);
        window.show();
    }
    QImage onScreen() const { return window.screen()->grabWindow(window.winId()).toImage(); }
    QWidget window;
    StretchedPicture *picture;
};
} // namespace

class TestFastScale : public QObject {
    Q_OBJECT
private slots:
    void drawsWhatDrawImageDraws_data();
    void drawsWhatDrawImageDraws();
    void plainCodeDrawsTheSame_data();
    void plainCodeDrawsTheSame();
    void leftToDrawImageWhereItBlends();
    void widgetRepaintsDrawTheSame();
};

void TestFastScale::drawsWhatDrawImageDraws_data()
{
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<QRectF>("target");
    QTest::addColumn<QRectF>("source"); // empty: the whole picture
    QTest::addColumn<QSize>("deviceSize");
    QTest::addColumn<QRect>("clip");
    QTest::addColumn<int>("format");

    const int rgb = QImage::Format_RGB32;
    const int premultiplied = QImage::Format_ARGB32_Premultiplied;
    // A window dragged larger and smaller, the board picture kept at the
    // size the drag began from.
    QTest::newRow("dragged larger") << QSize(500, 500) << QRectF(50, 20, 746, 746) << QRectF() << QSize(840, 800)
                                    << QRect() << rgb;
    QTest::newRow("dragged smaller") << QSize(740, 740) << QRectF(0, 10, 503, 503) << QRectF() << QSize(600, 600)
                                     << QRect() << rgb;
    QTest::newRow("one pixel larger") << QSize(333, 333) << QRectF(1, 2, 334, 334) << QRectF() << QSize(340, 340)
                                      << QRect() << rgb;
    QTest::newRow("to less than half") << QSize(900, 700) << QRectF(3, 4, 301, 222) << QRectF() << QSize(320, 240)
                                       << QRect() << rgb;
    QTest::newRow("to three times") << QSize(37, 41) << QRectF(0, 0, 111, 123) << QRectF() << QSize(120, 130) << QRect()
                                    << rgb;
    QTest::newRow("premultiplied device")
        << QSize(500, 500) << QRectF(5, 5, 611, 611) << QRectF() << QSize(640, 640) << QRect() << premultiplied;
    // Repaints of part of the view.
    QTest::newRow("clipped to a strip") << QSize(500, 500) << QRectF(0, 0, 620, 620) << QRectF() << QSize(620, 620)
                                        << QRect(0, 301, 620, 17) << rgb;
    QTest::newRow("clipped to a corner") << QSize(740, 740) << QRectF(0, 0, 555, 555) << QRectF() << QSize(600, 600)
                                         << QRect(417, 9, 140, 250) << rgb;
    QTest::newRow("partly off the device")
        << QSize(300, 300) << QRectF(-37, 250, 420, 420) << QRectF() << QSize(350, 400) << QRect() << rgb;
    // A tile: part of the picture, at fractional places, as the board's
    // scale puts it.
    QTest::newRow("tile") << QSize(640, 640) << QRectF(127.3, 63.65, 63.65, 63.65) << QRectF(160.0, 80.0, 80.0, 80.0)
                          << QSize(400, 400) << QRect() << rgb;
    QTest::newRow("tile grown, clipped") << QSize(500, 500) << QRectF(210.7, 140.45, 70.25, 70.25)
                                         << QRectF(150.5, 100.25, 50.125, 50.125) << QSize(400, 400)
                                         << QRect(200, 150, 60, 100) << rgb;
    QTest::newRow("last tile") << QSize(600, 600) << QRectF(351.9, 351.9, 117.3, 117.3)
                               << QRectF(450.0, 450.0, 150.0, 150.0) << QSize(470, 470) << QRect() << rgb;
}

void TestFastScale::drawsWhatDrawImageDraws()
{
    QFETCH(QSize, pictureSize);
    QFETCH(QRectF, target);
    QFETCH(QRectF, source);
    QFETCH(QSize, deviceSize);
    QFETCH(QRect, clip);
    QFETCH(int, format);
    for (const int ratio : {1, 2}) {
        // The picture as the board holds it: made for the ratio.
        QImage picture = noise(pictureSize * ratio, 3);
        picture.setDevicePixelRatio(ratio);
        const QRectF part
            = source.isEmpty() ? QRectF(picture.rect()) : QRectF(source.topLeft() * ratio, source.size() * ratio);
        const auto imageFormat = QImage::Format(format);
        const Drawing quick = draw(true, picture, target, part, deviceSize, ratio, clip, imageFormat);
        const Drawing byQt = draw(false, picture, target, part, deviceSize, ratio, clip, imageFormat);
        QVERIFY2(quick.straight, qPrintable(QStringLiteral("ratio %1").arg(ratio)));
        QVERIFY2(quick.device == byQt.device, qPrintable(QStringLiteral("ratio %1").arg(ratio)));
    }
}

void TestFastScale::plainCodeDrawsTheSame_data()
{
    drawsWhatDrawImageDraws_data();
}

void TestFastScale::plainCodeDrawsTheSame()
{
    QFETCH(QSize, pictureSize);
    QFETCH(QRectF, target);
    QFETCH(QRectF, source);
    QFETCH(QSize, deviceSize);
    QFETCH(QRect, clip);
    QFETCH(int, format);
    const QImage picture = noise(pictureSize, 3);
    const QRectF part = source.isEmpty() ? QRectF(picture.rect()) : source;
    const QRect pixelsClip = clip.isEmpty() ? QRect(QPoint(0, 0), deviceSize) : clip;
    QImage fastest = noise(deviceSize, 7, QImage::Format(format));
    QImage plain = fastest;
    plain.detach();
    stretchNearest(fastest, target, picture, part, pixelsClip, StretchCode::Fastest);
    stretchNearest(plain, target, picture, part, pixelsClip, StretchCode::Plain);
    QVERIFY(plain == fastest);
    if (!hasFastStretch())
        QSKIP("no AVX2 on this CPU: both ran the plain code");
}

// Drawn with a half opacity, a picture is blended with what is beneath:
// Qt does that.
void TestFastScale::leftToDrawImageWhereItBlends()
{
    const QImage picture = noise(QSize(100, 100), 3);
    QImage quick = noise(QSize(150, 150), 7);
    QImage byQt = quick;
    byQt.detach();
    for (QImage *device : {&quick, &byQt}) {
        QPainter painter(device);
        painter.setOpacity(0.5);
        if (device == &quick)
            QVERIFY(!drawStretched(painter, QRectF(0, 0, 131, 131), picture, QRectF(picture.rect())));
        else
            painter.drawImage(QRectF(0, 0, 131, 131), picture, QRectF(picture.rect()));
    }
    QVERIFY(quick == byQt);
}

// In a widget, drawn into the window's backing store at the widget's
// place, within the part being repainted, as drawImage draws it there: a
// full paint, repaints of two rectangles and of one with other pictures,
// a resize.
void TestFastScale::widgetRepaintsDrawTheSame()
{
    PictureWindow quick(true);
    PictureWindow byQt(false);
    QVERIFY(QTest::qWaitForWindowExposed(&quick.window));
    QVERIFY(QTest::qWaitForWindowExposed(&byQt.window));
    QTRY_VERIFY(quick.picture->straightPaints > 0);
    QTRY_COMPARE(quick.onScreen(), byQt.onScreen());

    const QRegion twoRects = QRegion(10, 12, 50, 40) + QRegion(140, 120, 83, 91);
    for (PictureWindow *each : {&quick, &byQt}) {
        each->picture->picture = noise(QSize(231, 199), 5);
        each->picture->update(twoRects);
    }
    const int before = quick.picture->straightPaints;
    QTRY_COMPARE(quick.picture->straightPaints, before + 2);
    QTRY_COMPARE(quick.onScreen(), byQt.onScreen());

    for (PictureWindow *each : {&quick, &byQt}) {
        each->picture->picture = noise(QSize(190, 260), 9);
        each->picture->update(77, 31, 101, 57);
    }
    QTRY_COMPARE(quick.picture->straightPaints, before + 3);
    QTRY_COMPARE(quick.onScreen(), byQt.onScreen());

    for (PictureWindow *each : {&quick, &byQt})
        each->picture->resize(317, 301);
    QTRY_VERIFY(quick.picture->straightPaints > before + 3);
    QTRY_COMPARE(quick.onScreen(), byQt.onScreen());
}

QTEST_MAIN(TestFastScale)
#include "tst_fastscale.moc"

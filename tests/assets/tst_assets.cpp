// Every picture the windows ask for is in the resources, at its size.
#include <QIcon>
#include <QImage>
#include <QTest>

class TestAssets : public QObject {
    Q_OBJECT
private slots:
    void picture_data();
    void picture();
    void crispAtDoubleDensity_data();
    void crispAtDoubleDensity();
};

void TestAssets::picture_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");

    const QSize menu(16, 16);
    for (const char *name : {"exit", "help", "flag", "feedback", "about", "envelope", "close"}) {
        const QString path = QStringLiteral(":/icons/%1.png").arg(QLatin1String(name));
        QTest::newRow(qPrintable(path)) << path << menu;
        const QString path2x = QStringLiteral(":/icons/%1@2x.png").arg(QLatin1String(name));
        QTest::newRow(qPrintable(path2x)) << path2x << menu * 2;
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString path = QStringLiteral(":/icons/appicon-%1.png").arg(size);
        QTest::newRow(qPrintable(path)) << path << QSize(size, size);
    }
    // The language list's pictures, in list order: a neutral flag, the
    // small English one, then the others at 48 x 48.
    const char *flags[] = {"xx", "flag", "de", "fr", "tr", "al", "sa", "bg", "cn", "tw", "cz", "nl", "fi", "gr", "il",
        "hu", "it", "jp", "kr", "ir", "pl", "br", "pt", "ru", "si", "es", "se", "ua", "us"};
    QCOMPARE(std::size(flags), size_t(29));
    for (const char *name : flags) {
        const QString path = QStringLiteral(":/flags/%1.png").arg(QLatin1String(name));
        QTest::newRow(qPrintable(path)) << path << (qstrcmp(name, "flag") == 0 ? QSize(16, 16) : QSize(48, 48));
    }
    QTest::newRow("smile") << QStringLiteral(":/faces/smile.png") << QSize(32, 32);
    QTest::newRow("frown") << QStringLiteral(":/faces/frown.png") << QSize(32, 32);
    QTest::newRow("arrow") << QStringLiteral(":/about/arrow.png") << QSize(128, 128);
    QTest::newRow("logo") << QStringLiteral(":/about/logo.png") << QSize(688, 210);
}

void TestAssets::picture()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path + QStringLiteral(" is missing or unreadable")));
    QCOMPARE(image.size(), size);
    // Icons are drawn over the window's colours: they need a transparent
    // background, not a white box.
    QVERIFY(image.hasAlphaChannel());
}

void TestAssets::crispAtDoubleDensity_data()
{
    QTest::addColumn<QString>("path");
    for (const char *name : {"exit", "help", "flag", "feedback", "about", "envelope", "close"})
        QTest::newRow(name) << QStringLiteral(":/icons/%1.png").arg(QLatin1String(name));
}

// A menu on a screen of device pixel ratio 2 gets the 32-pixel picture, not
// the 16-pixel one blown up. (QIcon looks for the @2x file at the ratio the
// application runs at, so main() below runs this test at ratio 2.)
void TestAssets::crispAtDoubleDensity()
{
    QFETCH(QString, path);
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    const QIcon icon(path);
    const QPixmap pixmap = icon.pixmap(QSize(16, 16));
    QCOMPARE(pixmap.size(), QSize(32, 32));
    const QString twice = QString(path).replace(QStringLiteral(".png"), QStringLiteral("@2x.png"));
    QCOMPARE(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
        QImage(twice).convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

int main(int argc, char *argv[])
{
    qputenv("QT_SCALE_FACTOR", "2");
    QGuiApplication app(argc, argv);
    TestAssets test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_assets.moc"

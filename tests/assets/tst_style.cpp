// The "Sapphire Kamri" look: applied whole, readable, and coloured as drawn.
#include "app/style.h"
#include "common/appearance.h"

#include <QApplication>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStyle>
#include <QTest>

#include <cmath>

class TestStyle : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fusionWithSheet();
    void textContrast_data();
    void textContrast();
    void barsDrawnDark();
    void buttonsStandOut();
    void buttonLabelsKeepInside_data();
    void buttonLabelsKeepInside();
    void buttonTextAsPainted_data();
    void buttonTextAsPainted();
    void darkVariantRecolours();
};

Q_DECLARE_METATYPE(StyleVariant)

void TestStyle::initTestCase()
{
    // A sheet Qt cannot parse is only reported as a warning: make it fail.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("(?i)style ?sheet")));
    applySapphireKamri(*qApp);
}

void TestStyle::fusionWithSheet()
{
    const QString sheet = qApp->styleSheet();
    QVERIFY(sheet.contains(QStringLiteral("QMenuBar")));
    // With a sheet set, the application's style is Qt's sheet wrapper; the
    // style beneath shows once the sheet is taken away.
    qApp->setStyleSheet(QString());
    // Fusion, under the proxy that lays right-to-left button labels out.
    const auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
    const QByteArray base = proxy && proxy->baseStyle() ? proxy->baseStyle()->metaObject()->className() : "";
    qApp->setStyleSheet(sheet);
    QCOMPARE(base, QByteArray("QFusionStyle"));
    // The windows are sapphire, not the default grey.
    const QColor window = QApplication::palette().color(QPalette::Window);
    QVERIFY(window.blue() > window.red() + 40);
    QVERIFY(window.lightness() < 80);
}

void TestStyle::textContrast_data()
{
    QTest::addColumn<StyleVariant>("variant");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("text");
    QTest::addColumn<int>("background");

    // Every pair of text and background that the palette and the style
    // sheet draw together; the menu bar, menus, status and progress bars
    // put window text on the dark role.
    const struct {
        const char *name;
        QPalette::ColorRole text, background;
    } pairs[] = {
        {"window text", QPalette::WindowText, QPalette::Window},
        {"button text", QPalette::ButtonText, QPalette::Button},
        {"edit text", QPalette::Text, QPalette::Base},
        {"alternate rows", QPalette::Text, QPalette::AlternateBase},
        {"selection", QPalette::HighlightedText, QPalette::Highlight},
        {"bars and menus", QPalette::WindowText, QPalette::Dark},
        {"tool tips", QPalette::ToolTipText, QPalette::ToolTipBase},
        {"links", QPalette::Link, QPalette::Window},
        {"visited links", QPalette::LinkVisited, QPalette::Window},
        {"placeholder", QPalette::PlaceholderText, QPalette::Base},
    };
    for (StyleVariant variant : {StyleVariant::Light, StyleVariant::Dark})
        for (const auto &pair : pairs)
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                QTest::addRow("%s, %s, %s", variant == StyleVariant::Dark ? "dark" : "light", pair.name,
                    group == QPalette::Active ? "active" : "inactive")
                    << variant << int(group) << int(pair.text) << int(pair.background);
}

void TestStyle::textContrast()
{
    QFETCH(StyleVariant, variant);
    QFETCH(int, group);
    QFETCH(int, text);
    QFETCH(int, background);
    const QPalette palette = sapphireKamriPalette(variant);
    const QColor fg = palette.color(QPalette::ColorGroup(group), QPalette::ColorRole(text));
    const QColor bg = palette.color(QPalette::ColorGroup(group), QPalette::ColorRole(background));
    const double ratio = contrastRatio(fg, bg);
    QVERIFY2(
        ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1").arg(fg.name(), bg.name()).arg(ratio, 0, 'f', 2)));
}

// The sheet takes its colours from the palette: the bars come out in the
// dark role, so the contrast checked above is the one on screen.
void TestStyle::barsDrawnDark()
{
    const QColor dark = QApplication::palette().color(QPalette::Dark);
    QStatusBar status;
    status.resize(200, 20);
    const QImage statusImage = status.grab().toImage();
    QCOMPARE(statusImage.pixelColor(100, 10), dark);

    QMenuBar menuBar;
    menuBar.resize(200, 24);
    const QImage menuImage = menuBar.grab().toImage();
    QCOMPARE(menuImage.pixelColor(150, 10), dark);
}

// Fusion draws buttons from the button role; they must differ visibly from
// the window they sit on.
void TestStyle::buttonsStandOut()
{
    const QPalette palette = QApplication::palette();
    QPushButton button(QStringLiteral("Start Game"));
    button.resize(107, 28);
    const QImage image = button.grab().toImage();
    const QColor face = image.pixelColor(5, 14);
    const QColor window = palette.color(QPalette::Window);
    QVERIFY2(std::abs(face.lightness() - window.lightness()) >= 15,
        qPrintable(QStringLiteral("button face %1 on window %2").arg(face.name(), window.name())));
}

void TestStyle::buttonLabelsKeepInside_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<QString>("text");
    QTest::newRow("Yes, left to right") << Qt::LeftToRight << QStringLiteral("Yes");
    QTest::newRow("Yes in Arabic") << Qt::RightToLeft << QStringLiteral("\u0646\u0639\u0645");
    QTest::newRow("No in Arabic") << Qt::RightToLeft << QStringLiteral("\u0644\u0627");
    QTest::newRow("OK in Arabic") << Qt::RightToLeft << QStringLiteral("\u0645\u0648\u0627\u0641\u0642");
}

// A message box's button as desktops draw it, with an icon: the text keeps
// inside the padding and clear of the icon, whichever way the label reads.
void TestStyle::buttonLabelsKeepInside()
{
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(QString, text);
    QPixmap icon(16, 16);
    const QColor iconColour(255, 0, 255);
    icon.fill(iconColour);
    // Set for the whole program, as the language does at start.
    QGuiApplication::setLayoutDirection(direction);
    const auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    const auto draw = [&](const QString &label, bool withIcon) {
        QPushButton button(label);
        if (withIcon)
            button.setIcon(QIcon(icon));
        button.setFixedSize(80, 23);
        return button.grab().toImage();
    };
    const QImage plain = draw(QString(), false);
    const QImage labelled = draw(text, true);
    // The icon's columns, and the text's: where the button differs from an
    // empty one other than in the icon's colour.
    int iconLeft = -1, iconRight = -1, textLeft = -1, textRight = -1;
    for (int x = 0; x < labelled.width(); ++x) {
        bool iconHere = false, textHere = false;
        for (int y = 0; y < labelled.height(); ++y) {
            if (labelled.pixelColor(x, y) == iconColour)
                iconHere = true;
            else if (labelled.pixel(x, y) != plain.pixel(x, y))
                textHere = true;
        }
        if (iconHere) {
            iconLeft = iconLeft < 0 ? x : iconLeft;
            iconRight = x;
        } else if (textHere) {
            textLeft = textLeft < 0 ? x : textLeft;
            textRight = x;
        }
    }
    QVERIFY(iconLeft >= 0 && textLeft >= 0);
    constexpr int Inside = 4; // the frame and a little room
    QVERIFY2(textLeft >= Inside && textRight < labelled.width() - Inside,
        qPrintable(
            QStringLiteral("text in columns %1 to %2 of %3").arg(textLeft).arg(textRight).arg(labelled.width())));
    // Beside the icon, not over it: the text before it from the right.
    if (direction == Qt::RightToLeft)
        QVERIFY2(
            textRight < iconLeft, qPrintable(QStringLiteral("text to %1, icon from %2").arg(textRight).arg(iconLeft)));
    else
        QVERIFY2(
            textLeft > iconRight, qPrintable(QStringLiteral("text from %1, icon to %2").arg(textLeft).arg(iconRight)));
}

// Fusion paints a button's face lighter than the palette's button colour
// (a gradient, lighter again under the pointer), so the contrast that
// counts is the one between the painted text and the lightest painted face.
void TestStyle::buttonTextAsPainted_data()
{
    QTest::addColumn<StyleVariant>("variant");
    QTest::addColumn<bool>("underMouse");
    QTest::addColumn<bool>("isDefault");
    for (StyleVariant variant : {StyleVariant::Light, StyleVariant::Dark}) {
        const char *name = variant == StyleVariant::Dark ? "dark" : "light";
        QTest::addRow("%s, at rest", name) << variant << false << false;
        QTest::addRow("%s, under the pointer", name) << variant << true << false;
        QTest::addRow("%s, default button", name) << variant << false << true;
    }
}

void TestStyle::buttonTextAsPainted()
{
    QFETCH(StyleVariant, variant);
    QFETCH(bool, underMouse);
    QFETCH(bool, isDefault);
    applySapphireKamri(*qApp, variant);
    const auto restore = qScopeGuard([] { applySapphireKamri(*qApp); });
    const auto painted = [&](const QString &text) {
        QPushButton button(text);
        button.setFont(QFont(QStringLiteral("Tahoma"), 8));
        button.setDefault(isDefault);
        button.setAttribute(Qt::WA_UnderMouse, underMouse);
        button.resize(107, 28);
        return button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage bare = painted(QString());
    const QImage labelled = painted(QStringLiteral("Load Picture..."));
    // The face within the frame: its lightest pixel.
    const QRect face = bare.rect().adjusted(3, 3, -3, -3);
    QColor lightestFace = bare.pixelColor(face.topLeft());
    for (int y = face.top(); y <= face.bottom(); ++y)
        for (int x = face.left(); x <= face.right(); ++x)
            if (bare.pixelColor(x, y).lightness() > lightestFace.lightness())
                lightestFace = bare.pixelColor(x, y);
    // The text as painted: the pixel that differs most from the face beneath.
    double best = 1;
    QColor text;
    for (int y = face.top(); y <= face.bottom(); ++y)
        for (int x = face.left(); x <= face.right(); ++x)
            if (const double ratio = contrastRatio(labelled.pixelColor(x, y), bare.pixelColor(x, y)); ratio > best) {
                best = ratio;
                text = labelled.pixelColor(x, y);
            }
    QVERIFY(text.isValid());
    const double ratio = contrastRatio(text, lightestFace);
    QVERIFY2(ratio >= ReadableContrast,
        qPrintable(QStringLiteral("%1 on %2: %3:1").arg(text.name(), lightestFace.name()).arg(ratio, 0, 'f', 2)));
}

// Switched while windows are open, the variant recolours them, bars and
// menus included, and switching back restores the usual look.
void TestStyle::darkVariantRecolours()
{
    QStatusBar status;
    status.resize(200, 20);
    const QColor usual = status.grab().toImage().pixelColor(100, 10);
    applySapphireKamri(*qApp, StyleVariant::Dark);
    const QColor dark = status.grab().toImage().pixelColor(100, 10);
    QCOMPARE(dark, sapphireKamriPalette(StyleVariant::Dark).color(QPalette::Dark));
    QVERIFY(dark.lightness() < usual.lightness());
    const QColor window = QApplication::palette().color(QPalette::Window);
    QVERIFY(window.lightness() < 40);
    QVERIFY(window.blue() > window.red());
    applySapphireKamri(*qApp, StyleVariant::Light);
    QCOMPARE(status.grab().toImage().pixelColor(100, 10), usual);
}

QTEST_MAIN(TestStyle)
#include "tst_style.moc"

// The About window: texts, pictures, the rain on screen, links and menu
// commands, the licence file, dragging, closing and the Info menu.
#include "about/aboutwindow.h"
#include "app/mainwindow.h"
#include "app/style.h"
#include "common/appidentity.h"
#include "common/buildconfig.h"
#include "common/windowhelpers.h"
#include "localization/languagetexts.h"
#include "modalcloser.h"
#include "startup/versioninfo.h"
#include "urlspy.h"
#include "windowparts.h"

#include <QAccessible>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

namespace {

// Press on the control at `local`, move in two steps by `delta`, release.
void drag(QWidget *control, QPoint local, Qt::MouseButton button, QPoint delta)
{
    const QPoint global = control->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(control, &press);
    for (const QPoint step : {delta / 2, delta}) {
        QMouseEvent move(QEvent::MouseMove, local + step, global + step, Qt::NoButton, button, Qt::NoModifier);
        QApplication::sendEvent(control, &move);
    }
    QMouseEvent release(
        QEvent::MouseButtonRelease, local + delta, global + delta, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &release);
}

// Pixels of the picture, outside `hole` (in device-independent pixels), whose
// green clearly stands out.
int greenPixels(const QImage &image, QRect hole)
{
    const qreal ratio = image.devicePixelRatio();
    hole = QRect(hole.topLeft() * ratio, hole.size() * ratio);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (hole.contains(x, y))
                continue;
            const QColor c = image.pixelColor(x, y);
            if (c.green() > 40 && c.green() > c.red() && c.green() > c.blue())
                ++n;
        }
    return n;
}
} // namespace

class TestAboutWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void textsAndLayout();
    void translatedCaptionKeepsTheName();
    void picturesFollowDensity();
    void rainShowsInTheMarginsAndSurvivesRepaints();
    void linksAndMenuCommands_data();
    void linksAndMenuCommands();
    void siteLinkWithoutTheMouse_data();
    void siteLinkWithoutTheMouse();
    void refusedAddressIsShownToCopy_data() { linksAndMenuCommands_data(); }
    void refusedAddressIsShownToCopy();
    void missingLicenceSaysSo();
    void dragging_data();
    void dragging();
    void closing_data();
    void closing();
    void aboutMenuItemShowsItModally();
    void infoMenuClosingClickDoesNotReopen();

private:
    AboutWindow *shownWindow(TickSource ticks = steadyTicks);

    std::uint32_t m_now = 0; // the clock of a window that reads the test's ticks

    UrlSpy m_spy;
    std::unique_ptr<MainWindow> m_form;
    QPointer<AboutWindow> m_window;
};

void TestAboutWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"));
    applySapphireKamri(*qApp);
    // The main window reads the names and version from this executable's
    // version note; its update check stays off.
    setAppIdentity(readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()));
    m_form = std::make_unique<MainWindow>(std::nullopt);
}

void TestAboutWindow::init()
{
    m_spy.opened.clear();
}

void TestAboutWindow::cleanup()
{
    delete m_window;
    setLanguageCatalog({});
}

void TestAboutWindow::cleanupTestCase()
{
    m_form.reset();
}

AboutWindow *TestAboutWindow::shownWindow(TickSource ticks)
{
    m_window = new AboutWindow(m_form.get(), std::move(ticks));
    m_window->show();
    m_window->activateWindow();
    if (!QTest::qWaitForWindowActive(m_window))
        return nullptr;
    return m_window;
}

void TestAboutWindow::textsAndLayout()
{
    m_window = new AboutWindow(m_form.get());
    AboutWindow *window = m_window;
    QCOMPARE(window->windowTitle(), QStringLiteral("About Tilvaro"));
    QCOMPARE(window->versionLabel->text(), QStringLiteral("Tilvaro 1.0"));
    QCOMPARE(window->okButton->text(), QStringLiteral("OK"));
    QCOMPARE(window->infoButton->text(), QStringLiteral("Info"));
    QVERIFY(!window->infoButton->icon().isNull());
    QCOMPARE(window->acknowledgementsAction->text(), QStringLiteral("Acknowledgements..."));
    QCOMPARE(window->uninstallAction->text(), QStringLiteral("How to uninstall..."));
    QCOMPARE(window->licenseAction->text(), QStringLiteral("License..."));
    QCOMPARE(window->infoMenu->actions(),
        (QList<QAction *> {window->acknowledgementsAction, window->uninstallAction, window->licenseAction}));
    QCOMPARE(window->homeLink->text(), QString::fromUtf8(BuildConfig::WebHost));
    QCOMPARE(window->homeLink->toolTip(), QString::fromUtf8(BuildConfig::HomeUrl));
    QVERIFY(window->homeLink->font().underline());
    QCOMPARE(window->homeLink->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    QCOMPARE(window->versionLabel->palette().color(QPalette::WindowText), QColor(Qt::white));

    // A fixed tool window with only a close button, black, centred.
    const Qt::WindowFlags flags = window->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags.testFlags(Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint));
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(window->size(), QSize(446, 374));
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(window->geometry().center(), m_form->screen()->geometry().center());
    QCOMPARE(window->contentPanel->geometry(), QRect(48, 42, 350, 291));
    QCOMPARE(window->logoLabel->size(), QSize(344, 105));
    QCOMPARE(window->iconLabel->geometry(), QRect(10, 123, 32, 32));
    QVERIFY(!window->iconLabel->pixmap().isNull());
    QCOMPARE(window->okButton->geometry(), QRect(49, 224, 122, 33));
    QCOMPARE(window->infoButton->geometry(), QRect(177, 224, 122, 33));
    // The link sits at the bottom of the panel, inside its border.
    QVERIFY(window->homeLink->geometry().bottom() < window->contentPanel->height() - 1);
    QVERIFY(window->homeLink->geometry().top() > window->okButton->geometry().bottom());

    // The rain: an 8 x 12 grid over the window, two drops per column, a
    // tick every 50 ms.
    const CharacterRain &rain = window->rain();
    QCOMPARE(rain.alphabet, QStringLiteral("tbx"));
    QCOMPARE(rain.grid.columns, 446 / 8);
    QCOMPARE(rain.grid.rows, 374 / 12);
    QCOMPARE(rain.drops.size(), std::size_t(2 * rain.grid.columns));
    QCOMPARE(rain.frame, 0);
    QVERIFY(window->rainTimer->isActive());
    QCOMPARE(window->rainTimer->interval(), 50);
}

void TestAboutWindow::translatedCaptionKeepsTheName()
{
    LanguageCatalog german;
    german.activeLanguage = QStringLiteral("Deutsch");
    german.texts = QStringList {
        QString::fromUtf8("{About %s}Über %s"), QStringLiteral("{OK}Gut"), QString::fromUtf8("{License...}Lizenz...")};
    setLanguageCatalog(german);
    m_window = new AboutWindow(m_form.get());
    QCOMPARE(m_window->windowTitle(), QString::fromUtf8("Über Tilvaro"));
    QCOMPARE(m_window->okButton->text(), QStringLiteral("Gut"));
    QCOMPARE(m_window->infoButton->text(), QStringLiteral("Info"));
    QCOMPARE(m_window->licenseAction->text(), QStringLiteral("Lizenz..."));
    // Names and versions are never looked up.
    QCOMPARE(m_window->versionLabel->text(), QStringLiteral("Tilvaro 1.0"));
}

void TestAboutWindow::picturesFollowDensity()
{
    AboutWindow *window = shownWindow();
    QVERIFY(window);
    const qreal ratio = window->devicePixelRatioF();
    const QPixmap logo = window->logoLabel->pixmap();
    QCOMPARE(logo.devicePixelRatio(), ratio);
    QCOMPARE(logo.size(), (QSizeF(344, 105) * ratio).toSize());
    QCOMPARE(window->iconLabel->pixmap().size(), (QSizeF(32, 32) * ratio).toSize());
    QCOMPARE(window->rainSurface().size(), (QSizeF(446, 374) * ratio).toSize());
    QCOMPARE(window->rainSurface().devicePixelRatio(), ratio);

    // Made from the large source: at a ratio of 2 the logo is the source's
    // own pixels; at 1 it is the source halved, not a blur of a smaller copy.
    const QImage source(QStringLiteral(":/about/logo.png"));
    QCOMPARE(source.size(), QSize(688, 210));
    if (ratio == 2) {
        QImage expected = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        expected.setDevicePixelRatio(2);
        QCOMPARE(logo.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
    }

    const qint64 before = logo.cacheKey();
    window->followDensity();
    QVERIFY(window->logoLabel->pixmap().cacheKey() != before);
    QCOMPARE(window->logoLabel->pixmap().size(), logo.size());
}

void TestAboutWindow::rainShowsInTheMarginsAndSurvivesRepaints()
{
    // The test gives the ticks: the timer stops before the window shows, or
    // a slow start (under the sanitizers) lets it draw drops first.
    m_window = new AboutWindow(m_form.get());
    AboutWindow *window = m_window;
    window->rainTimer->stop();
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(!window->rainTimer->isActive());
    const QRect panel = window->contentPanel->geometry();
    QCOMPARE(greenPixels(window->grab().toImage(), panel), 0);

    const int firstFrame = window->rain().frame;
    for (int tick = 0; tick < 60; ++tick)
        window->stepRain();
    QCOMPARE(window->rain().frame, firstFrame + 60);
    QApplication::processEvents();

    const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int rain = greenPixels(shown, panel);
    QVERIFY2(rain > 500, qPrintable(QString::number(rain)));
    // The panel stays in front: no rain on its black face beside the logo.
    const QImage panelFace = window->contentPanel->grab(QRect(10, 170, 300, 40)).toImage();
    QCOMPARE(greenPixels(panelFace, QRect()), 0);

    // A repaint shows the same rain; it does not wipe it.
    window->repaint();
    QCOMPARE(window->grab().toImage().convertToFormat(QImage::Format_RGB32), shown);

    // A resize notification clears the rain and seeds it anew on the same
    // grid; the frames go on.
    QResizeEvent resize(window->size(), window->size());
    QApplication::sendEvent(window, &resize);
    QCOMPARE(window->rain().grid.columns, 446 / 8);
    QCOMPARE(window->rain().drops.size(), std::size_t(2 * (446 / 8)));
    QCOMPARE(window->rain().frame, firstFrame + 60);
    QCOMPARE(greenPixels(window->grab().toImage(), panel), 0);
}

void TestAboutWindow::linksAndMenuCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QUrl>("opened");

    QTest::newRow("site link") << "homeLink" << QUrl(QString::fromUtf8(BuildConfig::HomeUrl));
    QTest::newRow("Acknowledgements...") << "acknowledgementsAction" << QUrl(QString::fromUtf8(BuildConfig::ThanksUrl));
    QTest::newRow("How to uninstall...") << "uninstallAction" << QUrl(QString::fromUtf8(BuildConfig::UninstallUrl));
    QTest::newRow("License...") << "licenseAction" << QUrl::fromLocalFile(AboutWindow::licensePath());
}

void TestAboutWindow::linksAndMenuCommands()
{
    QFETCH(QString, command);
    QFETCH(QUrl, opened);

    // The licence sits beside this executable, which the high-density run
    // shares; only the two licence tests touch it.
    const auto removeLicence = qScopeGuard([] { QFile::remove(AboutWindow::licensePath()); });
    QFile licence(AboutWindow::licensePath());
    QVERIFY(licence.open(QIODevice::WriteOnly));
    licence.write("Terms.\n");
    licence.close();

    AboutWindow *window = shownWindow();
    QVERIFY(window);
    if (command == QLatin1String("homeLink")) {
        QTest::mouseClick(window->homeLink, Qt::RightButton);
        QVERIFY(m_spy.opened.isEmpty());
        QTest::mouseClick(window->homeLink, Qt::LeftButton);
    } else {
        window->findChild<QAction *>(command)->trigger();
    }
    QTRY_COMPARE(m_spy.opened, QList<QUrl> {opened});
    QVERIFY(window->isVisible());
}

void TestAboutWindow::siteLinkWithoutTheMouse_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Tab, then Enter") << "Return";
    QTest::newRow("Tab, then Space") << "Space";
    QTest::newRow("pressed by an assistive tool") << "press";
}

void TestAboutWindow::siteLinkWithoutTheMouse()
{
    QFETCH(QString, way);
    AboutWindow *window = shownWindow();
    QVERIFY(window);
    QAccessibleInterface *link = QAccessible::queryAccessibleInterface(window->homeLink);
    QCOMPARE(link->role(), QAccessible::Link);
    QCOMPARE(link->text(QAccessible::Name), window->homeLink->text());
    if (way == QLatin1String("press")) {
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->okButton->setFocus(Qt::OtherFocusReason);
        for (int tabs = 0; tabs < 5 && !window->homeLink->hasFocus(); ++tabs)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(window->homeLink->hasFocus());
        QTest::keyClick(window->homeLink, Qt::Key_A); // no key of a link's
        QVERIFY(m_spy.opened.isEmpty());
        QTest::keyClick(window->homeLink, way == QLatin1String("Space") ? Qt::Key_Space : Qt::Key_Return);
    }
    QTRY_COMPARE(m_spy.opened, QList<QUrl> {QUrl(QString::fromUtf8(BuildConfig::HomeUrl))});
    QVERIFY(window->isVisible());
}

void TestAboutWindow::refusedAddressIsShownToCopy()
{
    QFETCH(QString, command);
    QFETCH(QUrl, opened);
    const auto removeLicence = qScopeGuard([] { QFile::remove(AboutWindow::licensePath()); });
    QFile licence(AboutWindow::licensePath());
    QVERIFY(licence.open(QIODevice::WriteOnly));
    licence.write("The licence's own words.\n");
    licence.close();

    // No program on this desktop takes the address: the player is told,
    // with the address to copy, and the window stays. The licence, a file
    // of the game's own, is shown in the game's reading window instead.
    m_spy.setRefusing(true);
    const auto acceptAgain = qScopeGuard([this] { m_spy.setRefusing(false); });
    AboutWindow *window = shownWindow();
    QVERIFY(window);
    if (opened.isLocalFile()) {
        QString shown;
        QString title;
        QTimer reader;
        QObject::connect(&reader, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != QLatin1String("documentWindow"))
                return;
            title = modal->windowTitle();
            shown = modal->findChild<QTextBrowser *>(QStringLiteral("documentText"))->toPlainText();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        reader.start(10);
        window->findChild<QAction *>(command)->trigger();
        QTRY_COMPARE(shown, QStringLiteral("The licence's own words.\n"));
        QCOMPARE(title, QStringLiteral("License"));
        QVERIFY(window->isVisible());
        return;
    }
    ModalCloser closer;
    if (command == QLatin1String("homeLink"))
        QTest::mouseClick(window->homeLink, Qt::LeftButton);
    else
        window->findChild<QAction *>(command)->trigger();
    QTRY_COMPARE(closer.seen.size(), 1);
    const QString address = opened.isLocalFile() ? opened.toLocalFile() : opened.toString();
    QCOMPARE(closer.seen[0].text, QStringLiteral("No program could open this address:\n") + address);
    QCOMPARE(closer.seen[0].title, QStringLiteral("Failure"));
    QCOMPARE(closer.seen[0].icon, QMessageBox::Warning);
    QVERIFY(closer.seen[0].selectable);
    QVERIFY(window->isVisible());
}

void TestAboutWindow::missingLicenceSaysSo()
{
    QFile::remove(AboutWindow::licensePath());
    AboutWindow *window = shownWindow();
    QVERIFY(window);
    QVERIFY(!QFile::exists(AboutWindow::licensePath()));
    ModalCloser closer;
    window->showLicense();
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].title, QStringLiteral("License"));
    QCOMPARE(closer.seen[0].text, QStringLiteral("File not found!"));
    QCOMPARE(closer.seen[0].icon, QMessageBox::Critical);
    QVERIFY(m_spy.opened.isEmpty());
    QVERIFY(window->isVisible());

    // A folder of that name is no licence either.
    QVERIFY(QDir().mkdir(AboutWindow::licensePath()));
    const auto removeFolder = qScopeGuard([] { QDir().rmdir(AboutWindow::licensePath()); });
    window->showLicense();
    QCOMPARE(closer.seen.size(), 2);
    QVERIFY(m_spy.opened.isEmpty());
}

void TestAboutWindow::dragging_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("moves");

    QTest::newRow("by the rain") << "AboutWindow" << Qt::LeftButton << true;
    QTest::newRow("by the panel") << "contentPanel" << Qt::LeftButton << true;
    QTest::newRow("by the logo") << "logoLabel" << Qt::LeftButton << true;
    QTest::newRow("by the icon") << "iconLabel" << Qt::LeftButton << true;
    QTest::newRow("by the name") << "versionLabel" << Qt::LeftButton << true;
    QTest::newRow("middle button") << "logoLabel" << Qt::MiddleButton << true;
    QTest::newRow("right button on the rain") << "AboutWindow" << Qt::RightButton << false;
    QTest::newRow("right button on the logo") << "logoLabel" << Qt::RightButton << false;
    QTest::newRow("the link does not drag") << "homeLink" << Qt::MiddleButton << false;
}

void TestAboutWindow::dragging()
{
    QFETCH(QString, control);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, moves);

    AboutWindow *window = shownWindow();
    QVERIFY(window);
    QWidget *w = control == window->objectName() ? window : window->findChild<QWidget *>(control);
    QVERIFY(w);
    // The window's own background is grabbed in a margin, beside the panel.
    const QPoint at = w == window ? QPoint(20, 20) : w->rect().center();
    const QPoint start = window->pos();
    const QPoint delta(-30, 24);
    drag(w, at, button, delta);
    QCOMPARE(window->pos(), moves ? start + delta : start);
    // Released: the pointer moving on leaves the window where it is.
    QMouseEvent later(
        QEvent::MouseMove, at, w->mapToGlobal(at) + QPoint(40, 40), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &later);
    QCOMPARE(window->pos(), moves ? start + delta : start);
    QVERIFY(m_spy.opened.isEmpty());
}

void TestAboutWindow::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("OK button") << "ok";
    QTest::newRow("Escape on OK") << "escape ok";
    QTest::newRow("Escape on Info") << "escape info";
    QTest::newRow("title bar close") << "close";
}

void TestAboutWindow::closing()
{
    QFETCH(QString, how);

    AboutWindow *window = shownWindow();
    QVERIFY(window);
    if (how == QLatin1String("ok")) {
        QTest::mouseClick(window->okButton, Qt::LeftButton);
    } else if (how == QLatin1String("escape ok")) {
        window->okButton->setFocus();
        QTest::keyClick(window->okButton, Qt::Key_Escape);
    } else if (how == QLatin1String("escape info")) {
        window->infoButton->setFocus();
        QTest::keyClick(window->infoButton, Qt::Key_Escape);
    } else {
        window->close();
    }
    QVERIFY(!window->isVisible());
    // Freed with its timer.
    QTRY_VERIFY(!m_window);
}

void TestAboutWindow::aboutMenuItemShowsItModally()
{
    QString title;
    bool modal = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *window = qobject_cast<AboutWindow *>(QApplication::activeModalWidget())) {
            title = window->windowTitle();
            modal = window->isModal();
            QTest::keyClick(window->okButton, Qt::Key_Escape);
        }
    });
    poll.start(10);
    part<QAction>(*m_form, "aboutAction")->trigger();
    QCOMPARE(title, QStringLiteral("About Tilvaro"));
    QVERIFY(modal);
    // exec() has returned: the window is gone already.
    QVERIFY(m_form->findChildren<AboutWindow *>().isEmpty());
}

void TestAboutWindow::infoMenuClosingClickDoesNotReopen()
{
    // Close to the wrap of the tick counter, which the rule must survive.
    m_now = 0xFFFFFFC0u;
    AboutWindow *window = shownWindow([this] { return m_now; });
    QVERIFY(window);
    QMenu *menu = window->infoMenu;
    int showings = 0;
    connect(menu, &QMenu::aboutToShow, this, [&] { ++showings; });

    // Note where the open menu stands, then close it the way a click beside
    // it does.
    QPoint menuAt;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QApplication::activePopupWidget() != menu)
            return;
        menuAt = menu->pos();
        menu->close();
    });
    poll.start(10);
    QTest::mouseClick(window->infoButton, Qt::LeftButton); // returns once the menu has closed
    QCOMPARE(showings, 1);
    QCOMPARE(menuAt, window->infoButton->mapToGlobal(QPoint(0, window->infoButton->height())));

    // That click landed on the button: within 100 ms it only closes the menu.
    m_now += 99;
    QTest::mouseClick(window->infoButton, Qt::LeftButton);
    QCOMPARE(showings, 1);
    QVERIFY(!QApplication::activePopupWidget());

    // The next click opens it again, however soon it comes.
    QTest::mouseClick(window->infoButton, Qt::LeftButton);
    QCOMPARE(showings, 2);

    // A click 100 ms after the menu closed is a click of its own.
    m_now += 100;
    QTest::mouseClick(window->infoButton, Qt::LeftButton);
    QCOMPARE(showings, 3);
}

QTEST_MAIN(TestAboutWindow)
#include "tst_aboutwindow.moc"

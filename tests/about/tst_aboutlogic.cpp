// The About window's menu reopen rule and caption template.
#include "about/aboutlogic.h"

#include <QTest>

// Table-driven checks of two free functions that work on plain values. Qt Test calls each _data
// slot first, then runs the slot of the matching name once per row, where QFETCH reads the columns
// by name.
class TestAboutLogic : public QObject {
    Q_OBJECT
private slots:
    void popupReopenRule_data();
    void popupReopenRule();
    void fillTemplate_data();
    void fillTemplate();
};

void TestAboutLogic::popupReopenRule_data()
{
    QTest::addColumn<quint32>("closedAt");
    QTest::addColumn<quint32>("now");
    QTest::addColumn<bool>("justClosed");

    QTest::newRow("same tick") << 1000u << 1000u << true;
    QTest::newRow("99 ms later") << 1000u << 1099u << true;
    // The limit is exclusive: a gap of exactly 100 ms no longer counts as just closed.
    QTest::newRow("100 ms later") << 1000u << 1100u << false;
    // Unsigned subtraction survives the wrap: 0x10 - 0xFFFFFFF0 is 0x20, or 32.
    QTest::newRow("counter wrapped, 32 ms") << 0xFFFFFFF0u << 0x10u << true;
    QTest::newRow("counter wrapped, 112 ms") << 0xFFFFFFF0u << 0x60u << false;
    // The gap of 3999999995 would turn negative as a signed 32-bit number and pass for a short
    // one.
    QTest::newRow("long ago") << 5u << 4000000000u << false;
}

void TestAboutLogic::popupReopenRule()
{
    QFETCH(quint32, closedAt);
    QFETCH(quint32, now);
    QFETCH(bool, justClosed);
    QCOMPARE(popupClosedJustNow(closedAt, now), justClosed);
}

void TestAboutLogic::fillTemplate_data()
{
    QTest::addColumn<QString>("textTemplate");
    QTest::addColumn<QString>("filled");

    QTest::newRow("English") << "About %s"
                             << "About Tilvaro";
    QTest::newRow("translated") << QString::fromUtf8("Über %s") << QString::fromUtf8("Über Tilvaro");
    QTest::newRow("name first") << "%s - Info"
                                << "Tilvaro - Info";
    QTest::newRow("no placeholder") << "About"
                                    << "About";
}

void TestAboutLogic::fillTemplate()
{
    QFETCH(QString, textTemplate);
    QFETCH(QString, filled);
    // The leading :: reaches the free function; inside the class the plain name finds the slot,
    // which takes no arguments.
    QCOMPARE(::fillTemplate(textTemplate, QStringLiteral("Tilvaro")), filled);
}

QTEST_APPLESS_MAIN(TestAboutLogic)
#include "tst_aboutlogic.moc"

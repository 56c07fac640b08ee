// Request identity fields, tagged reply lines, reply validity and the run
// error log.
#include "common/errors.h"
#include "online/requestfields.h"
#include "userdata/settingsstore.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Table-driven tests: each _data slot fills rows that QtTest feeds one at a time to the slot of
// the same name. Many slots are named like the function they test, so calls inside the class need
// a leading ::, otherwise the name would find the slot itself.
class TestRequestFields : public QObject {
    Q_OBJECT

private slots:
    void md5Hex_data();
    void md5Hex();
    void extractTagValue_data();
    void extractTagValue();
    void splitReplyLines_data();
    void splitReplyLines();
    void replyValidity_data();
    void replyValidity();
    void errorLog();
    void localeCode_data();
    void localeCode();
    void machineGuid();
    void machineGuidFromFile_data();
    void machineGuidFromFile();
    void osVersionText_data();
    void osVersionText();
    void checkRequestLines();
};

void TestRequestFields::md5Hex_data()
{
    // The digests are in capitals, and the comparison is case-sensitive.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");

    QTest::newRow("empty") << QString() << "D41D8CD98F00B204E9800998ECF8427E";
    QTest::newRow("abc") << "abc"
                         << "900150983CD24FB0D6963F7D28E17F72";
    QTest::newRow("title") << "Tambrix - Tilvaro"
                           << "CDA3AF7BE7FA8B244BC146B7A46341EC";
    // Characters above 127 are replaced by a question mark before hashing, so this row and the
    // next have the same digest. Different titles can therefore share one digest.
    QTest::newRow("above 127 becomes ?") << QStringLiteral("Zoë") << "0A2F3E47D23DCE308F395DBCC0330F8E";
    QTest::newRow("same as a literal ?") << "Zo?"
                                         << "0A2F3E47D23DCE308F395DBCC0330F8E";
    // The emoji lies outside the 16-bit range and is stored as two units, so it is hashed as two
    // question marks.
    QTest::newRow("one ? per UTF-16 unit") << QStringLiteral("😀") << "EA03FCB8C47822BCE772CF6C07D0EBBB";
    // 127 is the last ASCII value, so this row sits just past the boundary of the replacement.
    QTest::newRow("128 itself") << QString(QLatin1Char('a')) + QChar(0x80) + QLatin1Char('b')
                                << "0166D849F21A9D699D896EA2A79A375F";
}

void TestRequestFields::md5Hex()
{
    QFETCH(QString, text);
    QFETCH(QString, digest);
    QCOMPARE(::md5Hex(text), digest);
}

void TestRequestFields::extractTagValue_data()
{
    // The line must be the opening tag, the value and the closing tag with nothing around them. An
    // empty result can mean no match or an empty value; a caller cannot tell the two apart.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("value");

    QTest::newRow("version") << "<version>2.1</version>"
                             << "version"
                             << "2.1";
    // Only the requested name is lowered, not the line. VERSION therefore finds a lower-case tag,
    // while the next row's capital tags in the line are not found.
    QTest::newRow("tag name asked in capitals") << "<version>2.1</version>"
                                                << "VERSION"
                                                << "2.1";
    QTest::newRow("tags written in capitals") << "<VERSION>2.1</VERSION>"
                                              << "version"
                                              << "";
    QTest::newRow("nothing between") << "<version></version>"
                                     << "version"
                                     << "";
    QTest::newRow("space before") << " <version>2.1</version>"
                                  << "version"
                                  << "";
    QTest::newRow("space after") << "<version>2.1</version> "
                                 << "version"
                                 << "";
    QTest::newRow("inner spaces kept") << "<version> 2.1 </version>"
                                       << "version"
                                       << " 2.1 ";
    QTest::newRow("other closing tag") << "<version>2.1</url>"
                                       << "version"
                                       << "";
    // The value is returned as written: inner tags do not end it and entities are not decoded.
    QTest::newRow("markup inside kept") << "<url>https://x/?a=<b>&amp;</url>"
                                        << "url"
                                        << "https://x/?a=<b>&amp;";
    QTest::newRow("opening only") << "<a>"
                                  << "a"
                                  << "";
    // The line has 6 characters, but the two tags need 7. The length has to be checked before
    // cutting out the middle, or the tags would overlap.
    QTest::newRow("shorter than both tags") << "<a></a"
                                            << "a"
                                            << "";
    QTest::newRow("empty line") << ""
                                << "version"
                                << "";
    QTest::newRow("empty tag") << "<>x</>"
                               << ""
                               << "";
    // Lowering by Unicode rules would look for a small ä and miss this line.
    QTest::newRow("only A to Z are lowered") << QStringLiteral("<Ä>x</Ä>") << QStringLiteral("Ä") << "x";
    // About a million characters (1 << 20 is 1048576), all of them the start of a possible tag;
    // the answer must still be empty.
    QTest::newRow("huge untagged line") << QString(1 << 20, QLatin1Char('<')) << "version"
                                        << "";
}

void TestRequestFields::extractTagValue()
{
    QFETCH(QString, line);
    QFETCH(QString, tag);
    QFETCH(QString, value);
    QCOMPARE(::extractTagValue(line, tag), value);
}

void TestRequestFields::splitReplyLines_data()
{
    // CR LF together, a lone CR and a lone LF each end a line. An end after the last line adds no
    // empty line, so "a\nb\n" gives two lines, not three.
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("CR LF") << "a\r\nb" << QStringList {u"a"_s, u"b"_s};
    QTest::newRow("LF with a final end") << "a\nb\n" << QStringList {u"a"_s, u"b"_s};
    QTest::newRow("CR") << "a\rb" << QStringList {u"a"_s, u"b"_s};
    QTest::newRow("blank line kept") << "a\r\n\r\nb" << QStringList {u"a"_s, u""_s, u"b"_s};
    // Only CR followed by LF is a pair. In this order each one ends a line, which leaves an empty
    // line between a and b.
    QTest::newRow("LF then CR is two ends") << "a\n\rb" << QStringList {u"a"_s, u""_s, u"b"_s};
    // No text gives no lines at all, while a single line end in the next row gives one empty line.
    QTest::newRow("empty") << "" << QStringList {};
    QTest::newRow("one line end") << "\n" << QStringList {u""_s};
    QTest::newRow("no line end") << "abc" << QStringList {u"abc"_s};
}

void TestRequestFields::splitReplyLines()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, lines);
    QCOMPARE(::splitReplyLines(reply), lines);
}

void TestRequestFields::replyValidity_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("valid");

    // Three lines, the last one ended, so whatever a row appends begins the fourth line, where the
    // result is expected.
    const QString head = QStringLiteral("<version>2.1</version>\r\n<url>https://x/</url>\r\nnews\r\n");
    QTest::newRow("result 1") << head + u"<result>1</result>"_s << true;
    // A result of 0 is as valid as 1, and lines after the fourth do no harm.
    QTest::newRow("result 0, more lines") << head + u"<result>0</result>\r\nextra\r\n"_s << true;
    QTest::newRow("LF only") << QString(head).replace(u"\r\n"_s, u"\n"_s) + u"<result>1</result>"_s << true;
    QTest::newRow("CR only") << QString(head).replace(u"\r\n"_s, u"\r"_s) + u"<result>1</result>"_s << true;
    QTest::newRow("three lines") << head << false;
    QTest::newRow("result 2") << head + u"<result>2</result>"_s << false;
    QTest::newRow("result empty") << head + u"<result></result>"_s << false;
    QTest::newRow("result tag in capitals") << head + u"<RESULT>1</RESULT>"_s << false;
    // The version line has 22 characters plus CR LF, so mid(24) removes exactly that line and the
    // ERROR line takes its place. The result stays on line four, which leaves the beginning as the
    // only reason to reject the reply.
    QTest::newRow("begins with ERROR") << u"ERROR: no such product\r\n"_s + head.mid(24) + u"<result>1</result>"_s
                                       << false;
    QTest::newRow("ERROR glued to a valid reply") << u"ERROR"_s + head + u"<result>1</result>"_s << false;
    // The blank third line counts, so the result is again on line four. The first line has no
    // version tag, yet the reply is valid: the check does not ask for one.
    QTest::newRow("lower-case error is no error") << "error\r\n<url></url>\r\n\r\n<result>1</result>" << true;
    QTest::newRow("empty") << "" << false;
    // The length is given because the text contains a zero byte, which would otherwise end it
    // after two characters.
    QTest::newRow("binary") << QString::fromLatin1("\x01\xff\x00\x7f", 4) << false;
    QTest::newRow("huge without line ends") << QString(1 << 20, QLatin1Char('x')) << false;
}

void TestRequestFields::replyValidity()
{
    QFETCH(QString, reply);
    QFETCH(bool, valid);
    QCOMPARE(isValidCheckReply(reply), valid);
}

void TestRequestFields::errorLog()
{
    CheckErrorLog log;
    QVERIFY(log.isEmpty());

    // Messages made up only of spaces and control characters are dropped, so they neither make the
    // log non-empty nor add a separator.
    log.add(QStringLiteral("   "));
    log.add(QString());
    log.add(QStringLiteral("\r\n\t\x01 "));
    QVERIFY(log.isEmpty());
    QVERIFY(log.text().isEmpty());

    log.add(QStringLiteral(" Error: MD5 generate problem! "));
    QVERIFY(!log.isEmpty());
    QCOMPARE(log.text(), QStringLiteral(" Error: MD5 generate problem! ")); // stored untrimmed
    log.add(QStringLiteral("HTTPS Response:\rtimed out"));
    // Two CRs stand between messages and none after the last. The single CR inside the second
    // message is part of its own text.
    QCOMPARE(log.text(), QStringLiteral(" Error: MD5 generate problem! \r\rHTTPS Response:\rtimed out"));
    // A non-breaking space is more than a space: it is a message.
    log.add(QString(QChar(0xa0)));
    QVERIFY(log.text().endsWith(QStringLiteral("\r\r") + QChar(0xa0)));

    log.clear();
    QVERIFY(log.isEmpty());
    QVERIFY(log.text().isEmpty());
}

void TestRequestFields::localeCode_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("code");

    // Language and territory are joined by a hyphen, where Qt's own locale names use an
    // underscore.
    QTest::newRow("German in Germany") << QLocale(QLocale::German, QLocale::Germany) << "de-DE";
    QTest::newRow("English in Britain") << QLocale(QStringLiteral("en_GB")) << "en-GB";
    QTest::newRow("Portuguese in Brazil") << QLocale(QStringLiteral("pt_BR")) << "pt-BR";
    QTest::newRow("script is not part of it") << QLocale(QStringLiteral("sr_Latn_RS")) << "sr-RS";
    QTest::newRow("Chinese in Taiwan") << QLocale(QStringLiteral("zh_TW")) << "zh-TW";
    // The C locale names no real language or country, so a fixed code stands in for it; the POSIX
    // name leads to the same locale.
    QTest::newRow("C locale") << QLocale::c() << "xx";
    QTest::newRow("POSIX name") << QLocale(QStringLiteral("POSIX")) << "xx";
}

void TestRequestFields::localeCode()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, code);
    QCOMPARE(::localeCode(locale), code);

    // The call without an argument uses this machine's locale, so only the form can be checked.
    // Besides two capitals, the territory may be a three-digit area number, as in es-419.
    static const QRegularExpression shape(QStringLiteral("^([a-z]{2,3}-[A-Z]{2}|[a-z]{2,3}-\\d{3}|xx)$"));
    QVERIFY2(shape.match(::localeCode()).hasMatch(), qPrintable(::localeCode()));
}

void TestRequestFields::machineGuid()
{
    // 32 hex digits and a line end, the way a machine-id file holds them.
    const QByteArray id("4f3c2b1a0e9d8c7b6a5f4e3d2c1b0a99\n");
    const QString guid = machineGuidFromId(id);
    // The layout of a random (version 4) UUID: the third group starts with 4 and the fourth with
    // 8, 9, a or b.
    static const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QVERIFY2(shape.match(guid).hasMatch(), qPrintable(guid));

    // Stable for the same machine however the file is written...
    QCOMPARE(machineGuidFromId("4F3C2B1A0E9D8C7B6A5F4E3D2C1B0A99"), guid);
    // ...different for another machine...
    QVERIFY(machineGuidFromId("4f3c2b1a0e9d8c7b6a5f4e3d2c1b0a98") != guid);
    // ...and never the machine id itself or a piece of it.
    const QString bare = guid.toLower().remove(QLatin1Char('-'));
    // The first and last eight digits of the id are searched for with the hyphens removed, so that
    // a piece running across two groups would be found as well.
    QVERIFY(!bare.contains(QStringLiteral("4f3c2b1a")));
    QVERIFY(!bare.contains(QStringLiteral("2c1b0a99")));
}

void TestRequestFields::machineGuidFromFile_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<QString>("outcome"); // "guid", "empty" or "throws"

    // A null array means that no file is written, while the empty but non-null one further down
    // creates a file of zero bytes. The outcomes differ: a missing file is accepted and gives an
    // empty text, an empty file is an error.
    QTest::newRow("missing file") << QByteArray() << "empty";
    QTest::newRow("normal file") << QByteArray("0123456789abcdef0123456789abcdef\n") << "guid";
    QTest::newRow("uninitialized") << QByteArray("uninitialized\n") << "throws";
    QTest::newRow("empty file") << QByteArray("") << "throws";
    // 16 digits, half of what a machine id has.
    QTest::newRow("too short") << QByteArray("0123456789abcdef") << "throws";
    // Starts with a zero byte, so without the explicit length the array would be empty and repeat
    // the row above.
    QTest::newRow("binary") << QByteArray("\x00\xff\x01\x02", 4) << "throws";
}

void TestRequestFields::machineGuidFromFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, outcome);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("machine-id"));
    if (!content.isNull()) {
        // Declared inside this block so that its destructor flushes and closes it before
        // readMachineGuid() opens the same path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    if (outcome == QLatin1String("throws")) {
        QVERIFY_THROWS_EXCEPTION(DecodeError, readMachineGuid(path));
    } else if (outcome == QLatin1String("empty")) {
        QCOMPARE(readMachineGuid(path), QString());
    } else {
        // Compared with the direct conversion of the same bytes, so reading from a file may add
        // nothing of its own.
        QCOMPARE(readMachineGuid(path), machineGuidFromId(content));
    }
}

void TestRequestFields::osVersionText_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("kernel");
    QTest::addColumn<QString>("arch");
    QTest::addColumn<QString>("text");

    // The first two kernel numbers become the version and the third the build. What follows the
    // third number is ignored: 6.1.0-18-amd64 gives 6.1 and build 0, not 18.
    QTest::newRow("Debian on x86_64") << "Debian GNU/Linux 12 (bookworm)"
                                      << "6.1.0-18-amd64"
                                      << "x86_64"
                                      << "Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)";
    QTest::newRow("arm64") << "Fedora Linux 40"
                           << "6.8.9-300.fc40.aarch64"
                           << "arm64"
                           << "Fedora Linux 40 (Version 6.8, Build 9, 64-bit Edition)";
    // A missing third number counts as 0.
    QTest::newRow("32-bit, two numbers") << "Alpine Linux v3.19"
                                         << "5.10"
                                         << "i386"
                                         << "Alpine Linux v3.19 (Version 5.10, Build 0, 32-bit Edition)";
    // Reading stops at the first part that is not a number. The minor number becomes 0, and the 1
    // after it is not taken as the build.
    QTest::newRow("a dot and no number") << "Arch Linux"
                                         << "6.a.1"
                                         << "x86_64"
                                         << "Arch Linux (Version 6.0, Build 0, 64-bit Edition)";
    // U+0665 is the Arabic-Indic digit five. Unicode calls it a digit, but only 0 to 9 count here,
    // so even the major number is 0 and the .1 is not reached.
    QTest::newRow("non-ASCII digits count as none") << "Linux" << QString::fromUtf8("\u0665.1") << "x86_64"
                                                    << "Linux (Version 0.0, Build 0, 64-bit Edition)";
    // An empty product name is replaced by Linux, so the text does not begin with the bracket.
    QTest::newRow("no name, no numbers") << ""
                                         << "unknown"
                                         << "arm"
                                         << "Linux (Version 0.0, Build 0, 32-bit Edition)";
}

void TestRequestFields::osVersionText()
{
    QFETCH(QString, product);
    QFETCH(QString, kernel);
    QFETCH(QString, arch);
    QFETCH(QString, text);
    QCOMPARE(::osVersionText(product, kernel, arch), text);

    // The values of the running system differ from machine to machine, so only the ending is
    // matched and the product name is left open.
    static const QRegularExpression shape(
        QStringLiteral(" \\(Version \\d+\\.\\d+, Build \\d+, (64|32)-bit Edition\\)$"));
    QVERIFY2(shape.match(::osVersionText()).hasMatch(), qPrintable(::osVersionText()));
}

void TestRequestFields::checkRequestLines()
{
    CheckRequestFields f;
    f.appName = QStringLiteral("Tambrix - Tilvaro");
    f.version = QStringLiteral("1.0");
    f.os = QStringLiteral("Linux (Version 6.1, Build 0, 64-bit Edition)");
    f.locale = QStringLiteral("de-DE");
    f.guid = QStringLiteral("0b1c");
    f.runCount = 3;
    // The whole list is compared, so the order is fixed too. The keys are not the field names:
    // locale is sent as local and runCount as howmany.
    QCOMPARE(::checkRequestLines(f),
        (QStringList {u"cmd=check"_s, u"appname=Tambrix - Tilvaro"_s, u"version=1.0"_s,
            u"os=Linux (Version 6.1, Build 0, 64-bit Edition)"_s, u"local=de-DE"_s, u"guid=0b1c"_s, u"howmany=3"_s}));

    // Lines that could not be built are left out; the rest keep their order.
    f.locale.reset();
    f.runCount.reset();
    // An emptied guid behaves differently from the two reset fields: its line stays, with nothing
    // after the equals sign. An empty guid is also what readMachineGuid() gives for a missing
    // file.
    f.guid.clear();
    QCOMPARE(::checkRequestLines(f),
        (QStringList {u"cmd=check"_s, u"appname=Tambrix - Tilvaro"_s, u"version=1.0"_s,
            u"os=Linux (Version 6.1, Build 0, 64-bit Edition)"_s, u"guid="_s}));
}

// Runs with a QCoreApplication only; nothing here needs widgets or a display.
QTEST_GUILESS_MAIN(TestRequestFields)
#include "tst_requestfields.moc"

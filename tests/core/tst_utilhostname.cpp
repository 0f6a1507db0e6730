// The host-name rules shared by the device dialog and the device-list import,
// one row per rule and its edges.
#include <CoreUtil.h>

#include <QtTest>

class TstUtilHostName : public QObject
{
    Q_OBJECT

private slots:
    void isValidHostName_data();
    void isValidHostName();
};

void TstUtilHostName::isValidHostName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    const auto row = [](const char *tag, const QString &name, bool valid) {
        QTest::newRow(tag) << name << valid;
    };
    const QString part63(63, QLatin1Char('a'));

    row("dotted", QStringLiteral("cam-1.local"), true);
    row("two words, one space", QStringLiteral("front cam"), true);
    row("one letter", QStringLiteral("a"), true);
    row("one digit", QStringLiteral("7"), true);
    // Letters outside ASCII take two bytes of the (UTF-8) local encoding, one of
    // which reads as a Latin-1 sign.
    row("letter outside ASCII", QStringLiteral("Kamera-Süd.local"), false);
    row("letter outside ASCII at the end", QStringLiteral("caf\u00e9"), false);
    // 1: empty or longer than 255
    row("empty", QString(), false);
    row("255 characters", QStringLiteral("a.").repeated(127) + QLatin1Char('a'), true);
    row("256 characters", QStringLiteral("a.").repeated(127) + QStringLiteral("ab"), false);
    // 2: a part longer than 63
    row("part of 63", part63 + QStringLiteral(".local"), true);
    row("part of 64", part63 + QStringLiteral("a.local"), false);
    // 3: a character the code page cannot hold, or one that is not printable
    row("outside Latin-1", QStringLiteral("cam-東京"), false);
    row("control character", QStringLiteral("cam\tone"), false);
    row("soft hyphen", QStringLiteral("cam\u00ADone"), false);
    // 4: spaces only
    row("spaces only", QStringLiteral("   "), false);
    // 5 and 6: what stands at either end
    row("leading dash", QStringLiteral("-cam"), false);
    row("trailing dash", QStringLiteral("cam-"), false);
    row("leading dot", QStringLiteral(".cam"), false);
    row("trailing dot", QStringLiteral("cam.local."), false);
    row("leading space", QStringLiteral(" cam"), false);
    row("trailing space", QStringLiteral("cam "), false);
    // 7: inside only letters, digits, space, "." and "-"
    row("underscore", QStringLiteral("cam_1"), false);
    row("colon", QStringLiteral("cam:80"), false);
    row("slash", QStringLiteral("cam/1"), false);
    row("bar", QStringLiteral("cam|1"), false);
    row("superscript digit", QStringLiteral("cam\u00B2x"), false);
    // 8: doubled separators
    row("two dashes", QStringLiteral("cam--1"), false);
    row("two spaces", QStringLiteral("front  cam"), false);
    row("two dots", QStringLiteral("cam..local"), false);
    row("dash then dot", QStringLiteral("cam-.local"), true);
}

void TstUtilHostName::isValidHostName()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(CoreUtil::isValidHostName(name), valid);
}

QTEST_GUILESS_MAIN(TstUtilHostName)
#include "tst_utilhostname.moc"

// The long-text comparison's report: where two texts first differ, both
// lengths, and the characters of each around that place, escaped.
#include "LongTextCompare.h"

#include <QtTest>

// Qt Test runs the private slots as tests; report_data() only supplies rows, and report() runs
// once for each.
class TestLongTextCompare : public QObject
{
    Q_OBJECT

private slots:
    void report_data();
    void report();
    void bytes();
    void equalTextsPass();
};

void TestLongTextCompare::report_data()
{
    // The column names and types must match the QFETCH lines in report(), which look them up at
    // run time.
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("message");

    // A hundred equal characters put the difference far enough in for the report to leave out the
    // start of the text.
    const QString a(100, QLatin1Char('a'));
    QTest::newRow("at the start") << "X" + a << "Y" + a
                                  << "texts differ at offset 0 (actual 101 characters, expected 101)\n"
                                     "   Actual   from 0: \"Xaaaaaaaaaaaa\"...\n"
                                     "   Expected from 0: \"Yaaaaaaaaaaaa\"...";
    // The window reaches 12 characters to each side of the difference: 110 - 12 = 98, and dots
    // outside the quotes mark text left out.
    QTest::newRow("in the middle") << a + "0123456789X" + a << a + "0123456789Y" + a
                                   << "texts differ at offset 110 (actual 211 characters, expected 211)\n"
                                      "   Actual   from 98: ...\"aa0123456789Xaaaaaaaaaaaa\"...\n"
                                      "   Expected from 98: ...\"aa0123456789Yaaaaaaaaaaaa\"...";
    QTest::newRow("at the end") << a + "0123456789X" << a + "0123456789Y"
                                << "texts differ at offset 110 (actual 111 characters, expected 111)\n"
                                   "   Actual   from 98: ...\"aa0123456789X\"<end>\n"
                                   "   Expected from 98: ...\"aa0123456789Y\"<end>";
    // The actual text ends where the difference lies, so its window holds just the 12 characters
    // before offset 110, then <end>.
    QTest::newRow("actual cut short") << a + "0123456789" << a + "0123456789...[3 more bytes not shown]"
                                      << "texts differ at offset 110 (actual 110 characters, expected 137)\n"
                                         "   Actual   from 98: ...\"aa0123456789\"<end>\n"
                                         "   Expected from 98: ...\"aa0123456789...[3 more by\"...";
    // Here the text holds a real backslash, x, 0 and 1, four characters; the report doubles the
    // backslash.
    QTest::newRow("actual too long") << a + "\\x01" << a
                                     << "texts differ at offset 100 (actual 104 characters, expected 100)\n"
                                        "   Actual   from 88: ...\"aaaaaaaaaaaa\\\\x01\"<end>\n"
                                        "   Expected from 88: ...\"aaaaaaaaaaaa\"<end>";
    // A real control character gets one backslash and the same four characters as text get two, so
    // the two sides stay distinguishable.
    QTest::newRow("controls escaped")
        << a + QChar(1) + "\r\n\"" + QChar(0x85) + QChar(0x2028) + QChar(0x202e) << a + "\\x01"
        << "texts differ at offset 100 (actual 107 characters, expected 104)\n"
           "   Actual   from 88: ...\"aaaaaaaaaaaa\\x01\\x0d\\x0a\\\"\\x85\\u2028\\u202e\"<end>\n"
           "   Expected from 88: ...\"aaaaaaaaaaaa\\\\x01\"<end>";
}

void TestLongTextCompare::report()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QFETCH(QString, message);
    QCOMPARE(LongText::difference(actual, expected), message);
}

// The first of the two last bytes is equal, so the offset is 20 + 1 = 21. 0xe7 is printable in
// Latin-1 and stays as it is; 0x94 is a control and is escaped.
void TestLongTextCompare::bytes()
{
    // One offset per byte, the bytes shown as Latin-1.
    QCOMPARE(LongText::difference(QByteArray(20, 'x') + "\xe7\x94", QByteArray(20, 'x') + "\xe7\x95"),
             QStringLiteral("texts differ at offset 21 (actual 22 characters, expected 22)\n"
                            "   Actual   from 9: ...\"xxxxxxxxxxx\u00e7\\x94\"<end>\n"
                            "   Expected from 9: ...\"xxxxxxxxxxx\u00e7\\x95\"<end>"));
}

// Equal texts give an empty report, whatever their length or control characters, and so do two
// null strings.
void TestLongTextCompare::equalTextsPass()
{
    const QString text = QString(5000, QLatin1Char('a')) + QChar(1);
    QCOMPARE(LongText::difference(text, text), QString());
    QCOMPARE(LongText::difference(QString(), QString()), QString());
    COMPARE_LONG_TEXT(text, QString(text));
    COMPARE_LONG_TEXT(text.toLatin1(), text.toLatin1());
}

QTEST_GUILESS_MAIN(TestLongTextCompare)
#include "tst_longtextcompare.moc"

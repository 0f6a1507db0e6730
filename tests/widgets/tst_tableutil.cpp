/*
 * Runs the table helpers of TableUtil, and one clearing helper of WidgetUtil, on small tables that
 * are built inside each test and not shown. The checks cover styling, cell items and labels, text
 * measuring and wrapping, and column fitting. The layout comes from the shared appResolution,
 * which has to be set before a helper that depends on it is called. Expected wrapping is worked
 * out from the tooltip font at run time, so the results do not hang on one machine's fonts.
 * Several tests end by passing a null table or widget, which must simply be tolerated.
 */
#include <AppGlobals.h>
#include <PTZDevice.h>
#include <TableUtil.h>
#include <WidgetUtil.h>

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

namespace {
// Gives the text a reader would see: a string Qt would take for rich text is rendered first, and
// other strings come back unchanged. Markup that was set unescaped therefore loses its tags here
// and no longer equals the original name.
QString plainOf(const QString &maybeHtml)
{
    if (!Qt::mightBeRichText(maybeHtml))
        return maybeHtml;
    QTextDocument document;
    document.setHtml(maybeHtml);
    return document.toPlainText();
}

// Measures in the tooltip font, the same one the tests hand to fitTextWidth and wrapText;
// measuring in another font would make the comparisons meaningless.
int advance(const QString &text)
{
    return QFontMetrics(QToolTip::font()).horizontalAdvance(text);
}

// The width in which exactly the first n characters fit.
int widthFor(const QString &text, int n)
{
    return advance(text.left(n));
}
} // namespace

// Qt Test runs the private slots as tests, apart from init, cleanup and those ending in _data,
// which supply the rows for the slot of the same name.
class TestTableUtil : public QObject
{
    Q_OBJECT

private slots:
    void init() { appResolution = 1080; }
    // Runs after a failed check too, so a test that leaves early at 720 does not pass that layout
    // on to the next one.
    void cleanup() { appResolution = 1080; }

    void tableStyleByLayout_data();
    void tableStyleByLayout();
    void cellTextNeedsItem();
    void cellItemIsMadeOnce();
    void labelKinds_data();
    void labelKinds();
    void labelShowsNamesAsText();
    void deviceLabelKinds_data();
    void deviceLabelKinds();
    void cellEnabledReachesInnerWidgets();
    void transparentCheckbox();

    void fitTextWidthCounts();
    void toolTipFitsOrEmpty();
    void toolTipWithoutItem();
    void toolTipWrapsAfterSpaces();
    void toolTipLongWordNotSplit();
    void wrapBreakPoints_data();
    void wrapBreakPoints();
    void toolTipWidthLeavesRoomForScrollBar();
    void toolTipKeepsMarkupAsText();

    void fitColumnsToHeader();
    void fitOneColumn();
    void clearTableKeepsCounts();
};

void TestTableUtil::tableStyleByLayout_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("itemRule");
    // The row holds the tail of the item rule with its closing brace, because the test joins it to
    // a fixed beginning and looks for the whole as one piece, spaces included.
    QTest::newRow("1080") << 1080 << "background-color : #313131;padding-left: 15px;}";
    QTest::newRow("720") << 720 << "background-color : none;padding-left: 9px;}";
}

void TestTableUtil::tableStyleByLayout()
{
    QFETCH(int, resolution);
    QFETCH(QString, itemRule);
    appResolution = resolution;
    QTableWidget table;
    TableUtil::setTableStyle(&table);
    const QString sheet = table.styleSheet();
    QVERIFY(sheet.startsWith(QLatin1String("QTableWidget{color:#FFFFFF; background-color : #313131;}")));
    QVERIFY(
        sheet.contains(QLatin1String("QTableView::item {border-bottom : 1px solid #1a1a1a;    ") + itemRule));
    QVERIFY(sheet.contains(QLatin1String("QTableView::item:selected{ background-color: #004b7d; }")));
    QVERIFY(sheet.endsWith(QLatin1String("QToolTip{background: white;color:black;}")));
    // There is no result to compare; the call only has to return.
    TableUtil::setTableStyle(nullptr);
}

// setCellText changes an existing item and reports false where there is none, rather than making
// one. The colour is optional: a null pointer leaves the foreground as it was, which is why the
// text "again" is still red.
void TestTableUtil::cellTextNeedsItem()
{
    QTableWidget table(2, 2);
    QVERIFY(!TableUtil::setCellText(&table, 0, 0, QStringLiteral("x"), nullptr));
    table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("old")));
    const QColor red(Qt::red);
    QVERIFY(TableUtil::setCellText(&table, 0, 0, QStringLiteral("new"), &red));
    QCOMPARE(table.item(0, 0)->text(), QStringLiteral("new"));
    QCOMPARE(table.item(0, 0)->foreground().color(), red);
    QVERIFY(TableUtil::setCellText(&table, 0, 0, QStringLiteral("again"), nullptr));
    QCOMPARE(table.item(0, 0)->foreground().color(), red);
    QVERIFY(!TableUtil::setCellText(nullptr, 0, 0, QStringLiteral("x"), nullptr));
}

void TestTableUtil::cellItemIsMadeOnce()
{
    QTableWidget table(2, 3);
    auto *kept = new QTableWidgetItem(QStringLiteral("kept"));
    // The table owns the item from here on, so the test must not delete it.
    table.setItem(1, 2, kept);
    // A cell with an item gives it back untouched.
    QCOMPARE(TableUtil::cellItem(&table, 1, 2), kept);
    QCOMPARE(kept->text(), QStringLiteral("kept"));
    // An empty cell gets an empty item, once.
    QVERIFY(!table.item(0, 1));
    QTableWidgetItem *made = TableUtil::cellItem(&table, 0, 1);
    QVERIFY(made);
    QCOMPARE(table.item(0, 1), made);
    QVERIFY(made->text().isEmpty());
    QCOMPARE(TableUtil::cellItem(&table, 0, 1), made);
    QCOMPARE(table.item(0, 0), nullptr);
}

void TestTableUtil::labelKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("sheet");
    QTest::newRow("normal") << 0 << "QLabel{color:white;background-color: rgba(255, 255, 255, 0);}";
    QTest::newRow("conflict") << 1 << "QLabel{color:white;background-color: red;}";
    QTest::newRow("ndi") << 2 << "QLabel{color:rgb(128, 128, 128);background-color: rgba(255, 255, 255, 0);}";
    // Kind 9 has no style of its own and must fall back to the sheet of kind 0.
    QTest::newRow("unknown kinds are normal")
        << 9 << "QLabel{color:white;background-color: rgba(255, 255, 255, 0);}";
}

void TestTableUtil::labelKinds()
{
    QFETCH(int, kind);
    QFETCH(QString, sheet);
    TableUtil util;
    QTableWidget table(2, 2);
    util.setCellLabelText(&table, 1, 1, QStringLiteral("Camera 7"), 12, kind);
    auto *label = qobject_cast<QLabel *>(table.cellWidget(1, 1));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Camera 7"));
    QCOMPARE(label->styleSheet(), sheet);
    // The same label is reused for a new text.
    util.setCellLabelText(&table, 1, 1, QStringLiteral("Camera 8"), 12, 0);
    // Comparing pointers shows that the label was kept, not replaced by an equal one.
    QCOMPARE(table.cellWidget(1, 1), label);
    QCOMPARE(label->text(), QStringLiteral("Camera 8"));
    // No widget, nothing to colour.
    TableUtil::setCellLabelColor(&table, 0, 0, 1);
    QVERIFY(!table.cellWidget(0, 0));
}

void TestTableUtil::labelShowsNamesAsText()
{
    TableUtil util;
    QTableWidget table(1, 1);
    const QString name = QStringLiteral("<h1>Gate</h1><img src=\"x\">");
    util.setCellLabelText(&table, 0, 0, name, 12, 0);
    auto *label = qobject_cast<QLabel *>(table.cellWidget(0, 0));
    QVERIFY(label);
    // text() returns the raw string in any format, so the format is what proves that the tags are
    // not rendered; QLabel's default would detect the markup.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), name);
    // A label put there by someone else is also switched to plain text.
    auto *own = new QLabel;
    // Replaces the earlier label, which the table then disposes of, so label must not be used
    // after this.
    table.setCellWidget(0, 0, own);
    util.setCellLabelText(&table, 0, 0, name, 12, 0);
    QCOMPARE(own->textFormat(), Qt::PlainText);
}

void TestTableUtil::deviceLabelKinds_data()
{
    QTest::addColumn<bool>("conflict");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("kind");
    QTest::newRow("camera") << false << "P110" << 0;
    QTest::newRow("ndi source") << false << "NDI" << 2;
    QTest::newRow("conflict") << true << "P110" << 1;
    // A conflict outranks the NDI model: with both set the kind is 1, not 2.
    QTest::newRow("ndi source in conflict") << true << "NDI" << 1;
}

void TestTableUtil::deviceLabelKinds()
{
    QFETCH(bool, conflict);
    QFETCH(QString, model);
    QFETCH(int, kind);
    PTZDevice device;
    device.isIPConflict = conflict;
    device.cameraModel = model;
    QCOMPARE(TableUtil::deviceLabelKind(device), kind);
    TableUtil util;
    QTableWidget table(1, 1);
    util.setDeviceCellLabel(&table, 0, 0, QStringLiteral("10.0.0.5"), 12, device);
    // Compares with labelSheet instead of literal text; the literal sheets are checked in
    // labelKinds.
    QCOMPARE(table.cellWidget(0, 0)->styleSheet(), TableUtil::labelSheet(kind));
}

void TestTableUtil::cellEnabledReachesInnerWidgets()
{
    QTableWidget table(1, 1);
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    auto *box = new QCheckBox;
    layout->addWidget(box);
    table.setCellWidget(0, 0, cell);
    TableUtil::setCellEnabled(&table, 0, 0, false);
    QVERIFY(!cell->isEnabled());
    // isEnabledTo leaves the cell's own state out, so this holds only if the check box itself was
    // disabled, not merely greyed by its parent.
    QVERIFY(!box->isEnabledTo(cell));
    TableUtil::setCellEnabled(&table, 0, 0, true);
    QVERIFY(box->isEnabled());
    // Row 5 does not exist in this one-row table, so there is no widget to change and the call
    // must do nothing.
    TableUtil::setCellEnabled(&table, 0, 0 + 5, true);
}

void TestTableUtil::transparentCheckbox()
{
    QCheckBox box;
    TableUtil::setTransparentCheckbox(&box);
    QCOMPARE(box.styleSheet(), QStringLiteral("QCheckBox{background-color: transparent;}"));
    TableUtil::setTransparentCheckbox(nullptr);
}

// fitTextWidth returns how many leading characters fit in a width: the whole size when there is
// ample room, and 0 for no width or an empty text.
void TestTableUtil::fitTextWidthCounts()
{
    const QFont font = QToolTip::font();
    const QString text = QStringLiteral("Connection lost");
    QCOMPARE(TableUtil::fitTextWidth(100000, font, text), text.size());
    QCOMPARE(TableUtil::fitTextWidth(0, font, text), 0);
    QCOMPARE(TableUtil::fitTextWidth(100, font, QString()), 0);
    // Short and long texts, widths around every probing step.
    const QString longer = QString(text + QLatin1Char(' ')).repeated(20);
    for (const QString &sample : {text, longer}) {
        // Goes up to 20 pixels past the full text, so the case where everything fits is covered as
        // well.
        for (int width = 1; width < advance(sample) + 20; width += 7) {
            const int n = TableUtil::fitTextWidth(width, font, sample);
            // Together the two checks pin n as the largest count: n characters fit and n + 1 do
            // not. The second is skipped at the full size, where left(n + 1) would be the same
            // text again.
            QVERIFY(advance(sample.left(n)) <= width);
            if (n < sample.size())
                QVERIFY2(advance(sample.left(n + 1)) > width, qPrintable(QString::number(width)));
        }
    }
}

namespace {
// A table whose column 0 is the given width, with one item at (0, 0); short
// enough that no vertical scroll bar shows.
struct ToolTipTable
{
    explicit ToolTipTable(int columnWidth)
    {
        table.setColumnCount(1);
        table.setRowCount(1);
        table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("x")));
        table.resize(columnWidth + 100, 400);
        // The column must exist before its width can be set, so this follows setColumnCount.
        table.setColumnWidth(0, columnWidth);
    }
    QTableWidget table;
};
} // namespace

void TestTableUtil::toolTipFitsOrEmpty()
{
    TableUtil util;
    ToolTipTable t(200);
    QVERIFY(util.setWrappedToolTip(&t.table, 0, 0, QStringLiteral("Short")));
    QCOMPARE(t.table.item(0, 0)->toolTip(), QStringLiteral("Short"));
    // An empty text returns false yet still clears the tooltip set just before.
    QVERIFY(!util.setWrappedToolTip(&t.table, 0, 0, QString()));
    QCOMPARE(t.table.item(0, 0)->toolTip(), QString());
}

// Unlike cellItem, setting a tooltip must not create an item in an empty cell.
void TestTableUtil::toolTipWithoutItem()
{
    TableUtil util;
    QTableWidget table(2, 2);
    QVERIFY(!util.setWrappedToolTip(&table, 1, 1, QStringLiteral("text")));
    QVERIFY(!table.item(1, 1));
    QVERIFY(!util.setWrappedToolTip(nullptr, 0, 0, QStringLiteral("text")));
}

void TestTableUtil::toolTipWrapsAfterSpaces()
{
    TableUtil util;
    ToolTipTable t(130);
    const int width = TableUtil::toolTipWidth(&t.table, 0);
    // With one short row only 15 pixels go, the same amount as the item's left padding in the 1080
    // sheet: 130 - 15 = 115.
    QCOMPARE(width, 130 - 15);
    const QString text =
        QStringLiteral("The camera at the north gate lost its connection and will be tried again soon");
    QVERIFY(advance(text) > width);
    QVERIFY(util.setWrappedToolTip(&t.table, 0, 0, text));
    const QString tip = t.table.item(0, 0)->toolTip();
    const QStringList lines = tip.split(QLatin1Char('\n'));
    QVERIFY(lines.size() > 1);
    QString joined = lines.join(QString());
    // Wrapping only inserts line breaks and drops no spaces, so joining the lines without a
    // separator gives the text back.
    QCOMPARE(joined, text);
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY2(advance(lines.at(i)) <= width, qPrintable(lines.at(i)));
        if (i + 1 < lines.size())
            QVERIFY2(lines.at(i).endsWith(QLatin1Char(' ')), qPrintable(lines.at(i)));
    }
}

// The column leaves 100 - 15 = 85 pixels, far less than the word needs. The word stays whole even
// at its hyphens, which are not break points, and overflows instead.
void TestTableUtil::toolTipLongWordNotSplit()
{
    TableUtil util;
    ToolTipTable t(100);
    const QString word = QStringLiteral("Supercalifragilisticexpialidocious-camera-name");
    QVERIFY(util.setWrappedToolTip(&t.table, 0, 0, word));
    QCOMPARE(t.table.item(0, 0)->toolTip(), word);

    // Inside a sentence the long word gets a line of its own and is not cut.
    const QString sentence = QStringLiteral("at ") + word + QStringLiteral(" now");
    QVERIFY(util.setWrappedToolTip(&t.table, 0, 0, sentence));
    const QStringList lines = t.table.item(0, 0)->toolTip().split(QLatin1Char('\n'));
    QVERIFY(lines.contains(word + QLatin1Char(' ')));
    QCOMPARE(lines.join(QString()), sentence);
}

// The number in each row is how many leading characters the width holds; the test turns it into
// pixels.
void TestTableUtil::wrapBreakPoints_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fitting");
    QTest::addColumn<QString>("wrapped");
    // Five characters, "aaaa,", fit, but the break waits for the space after the comma, so the
    // next line does not begin with a blank.
    QTest::newRow("comma and space break after the space") << "aaaa, bbbb" << 5 << "aaaa, \nbbbb";
    // Only "aaaa?" fits, yet "!" stays with it: a run of marks is not split.
    QTest::newRow("two marks then a letter") << "aaaa?!bbbb" << 5 << "aaaa?!\nbbbb";
    // "aa bb c" fits, so the break goes back to the space before "cc" and the first line keeps six
    // characters.
    QTest::newRow("break back to the last space") << "aa bb cc dd" << 7 << "aa bb \ncc dd";
    // "abc(def)g" fits, and the break falls after the closing bracket, not at the opening one.
    QTest::newRow("bracket") << "abc(def)ghi" << 9 << "abc(def)\nghi";
    QTest::newRow("fullwidth comma") << QString::fromUtf8("相機，已連線") << 4
                                     << QString::fromUtf8("相機，\n已連線");
    QTest::newRow("ideographic stop")
        << QString::fromUtf8("已斷線。請檢查") << 5 << QString::fromUtf8("已斷線。\n請檢查");
    // With nowhere to break, the text comes back whole although only three characters fit.
    QTest::newRow("no break character") << "abcdefghij" << 3 << "abcdefghij";
}

void TestTableUtil::wrapBreakPoints()
{
    QFETCH(QString, text);
    QFETCH(int, fitting);
    QFETCH(QString, wrapped);
    TableUtil util;
    const QFont font = QToolTip::font();
    const int width = widthFor(text, fitting);
    // Confirms the row's premise in the current font before the wrapping is judged.
    QCOMPARE(TableUtil::fitTextWidth(width, font, text), fitting);
    QCOMPARE(util.wrapText(text, width, font), wrapped);
}

void TestTableUtil::toolTipWidthLeavesRoomForScrollBar()
{
    for (int resolution : {1080, 720}) {
        appResolution = resolution;
        QTableWidget table(30, 1);
        table.setColumnWidth(0, 200);
        table.resize(300, 400);
        for (int row = 0; row < 30; ++row)
            table.setRowHeight(row, 30);
        // Thirty rows of 30 pixels make 900 in a table 400 high, so scroll bar room is taken off
        // as well: 200 - 15 - 20 = 165 at 1080, and 200 - 9 - 14 = 177 at 720.
        QCOMPARE(TableUtil::toolTipWidth(&table, 0), resolution == 1080 ? 200 - 15 - 20 : 200 - 9 - 14);
        table.setRowCount(2);
        // Two rows need only 60 pixels, so just the padding is taken off: 185 and 191.
        QCOMPARE(TableUtil::toolTipWidth(&table, 0), resolution == 1080 ? 200 - 15 : 200 - 9);
    }
}

void TestTableUtil::toolTipKeepsMarkupAsText()
{
    TableUtil util;
    ToolTipTable t(300);
    const QString name = QStringLiteral("<b>Hall</b>");
    QVERIFY(util.setWrappedToolTip(&t.table, 0, 0, name));
    QCOMPARE(plainOf(t.table.item(0, 0)->toolTip()), name);
}

// Fitting only widens: column 0 grows from 20 to its header's hint, column 1 keeps its 300, and
// the last column is left to stretch.
void TestTableUtil::fitColumnsToHeader()
{
    QTableWidget table(1, 3);
    table.setHorizontalHeaderLabels(
        {QStringLiteral("A fairly long header title"), QStringLiteral("B"), QStringLiteral("Last")});
    table.setColumnWidth(0, 20);
    table.setColumnWidth(1, 300);
    const int hint0 = table.horizontalHeader()->sectionSizeHint(0);
    QVERIFY(hint0 > 20);
    TableUtil::fitColumnsToHeader(&table);
    QCOMPARE(table.columnWidth(0), hint0);
    QCOMPARE(table.columnWidth(1), 300);
    QVERIFY(table.horizontalHeader()->stretchLastSection());
    TableUtil::fitColumnsToHeader(nullptr);
}

void TestTableUtil::fitOneColumn()
{
    QTableWidget table(1, 1);
    table.setColumnWidth(0, 200);
    // Switched off first, so that the final check shows the helper turning it on.
    table.horizontalHeader()->setStretchLastSection(false);
    // Watch the width the column takes before the header stretches it.
    QList<int> widths;
    // Connected after the width was set to 200, so the first recorded value comes from the helper.
    connect(table.horizontalHeader(), &QHeaderView::sectionResized, this,
            [&widths](int, int, int newSize) { widths << newSize; });
    TableUtil::fitColumnsToHeader(&table);
    // Must come before first(), which may not be called on an empty list.
    QVERIFY(!widths.isEmpty());
    // 15 pixels, or the header's smallest section size when that is larger.
    QCOMPARE(widths.first(), qMax(15, table.horizontalHeader()->minimumSectionSize()));
    QVERIFY(table.horizontalHeader()->stretchLastSection());
}

void TestTableUtil::clearTableKeepsCounts()
{
    QTableWidget table(2, 2);
    table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("a")));
    table.setItem(1, 1, new QTableWidgetItem(QStringLiteral("b")));
    // The table takes ownership of the label; the QPointer turns null once the label is really
    // deleted.
    QPointer<QWidget> cell = new QLabel(QStringLiteral("c"));
    table.setCellWidget(0, 1, cell);
    WidgetUtil::clearTableWidget(&table);
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.columnCount(), 2);
    QVERIFY(!table.item(0, 0));
    QVERIFY(!table.item(1, 1));
    QVERIFY(!table.cellWidget(0, 1));
    // The cell is empty at once, but the widget may be deleted later from the event loop, so this
    // waits for it.
    QTRY_VERIFY(cell.isNull());
    WidgetUtil::clearTableWidget(nullptr);
}

// Creates the application object that widgets and fonts need, then runs the tests.
QTEST_MAIN(TestTableUtil)
#include "tst_tableutil.moc"

/*
 * Runs the scaling tool as a separate process on small forms and checks what it writes and how it
 * exits. Input and output live in one temporary directory shared by the tests, so the slots use
 * different file names. The success tests feed the same form through the tool, once with the
 * default factor and once with an explicit one, and look for exact text fragments in the result.
 * The failure test is driven by a table of inputs and expected exit codes.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "TreePaths.h"

// The build-time tool that writes 720 forms from 1080 forms.
class TestUiScale : public QObject
{
    Q_OBJECT

private slots:
    void scalesSizesAndSheets();
    void otherFactor();
    void refusesBadInput_data();
    void refusesBadInput();

private:
    int run(const QStringList &arguments, QString *errors = nullptr);
    QString writeFile(const QString &name, const QByteArray &content);
    QTemporaryDir dir;
};

namespace {
// One form mixes values that must shrink (geometry, margins, point size, px in the sheet) with
// values that must survive (the 1px border, the maximum width 16777215 that Qt uses for "no
// limit", an index).
const QByteArray Form = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>F</class>
 <widget class="QWidget" name="F">
  <property name="geometry"><rect><x>3</x><y>0</y><width>522</width><height>263</height></rect></property>
  <property name="styleSheet"><string>QWidget{border:1px solid #000;padding:16px 25px;margin:-3px;}</string></property>
  <layout class="QVBoxLayout" name="v">
   <property name="spacing"><number>9</number></property>
   <property name="bottomMargin"><number>40</number></property>
   <item>
    <widget class="QLabel" name="l">
     <property name="maximumSize"><size><width>16777215</width><height>45</height></size></property>
     <property name="font"><font><pointsize>14</pointsize></font></property>
     <property name="text"><string>Keep 12px here? No: 12px in a text is scaled too</string></property>
     <property name="currentIndex"><number>3</number></property>
     <property name="pixmap"><pixmap>:/picture/Picture/dialog_bar.png</pixmap></property>
    </widget>
   </item>
  </layout>
 </widget>
</ui>
)";
} // namespace

// Gives the tool's exit code, or -1 if it could not start, ran over 30 seconds or crashed. In the
// first two cases errors is left untouched.
int TestUiScale::run(const QStringList &arguments, QString *errors)
{
    QProcess process;
    process.start(VANTIRO_UISCALE, arguments);
    if (!process.waitForFinished(30000))
        return -1;
    if (errors)
        *errors = QString::fromLocal8Bit(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The file is closed and flushed when it goes out of scope, so the tool sees the whole content. An
// empty path means it could not be opened.
QString TestUiScale::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}

void TestUiScale::scalesSizesAndSheets()
{
    const QString in = writeFile(QStringLiteral("F.ui"), Form);
    const QString out = dir.filePath(QStringLiteral("F_720p.ui"));
    QCOMPARE(run({in, out}), 0);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Without a factor argument sizes shrink to two thirds and round to the nearest whole: 522
    // gives 348, 263 gives 175.33 and so 175.
    QVERIFY(text.contains(QLatin1String("<x>2</x><y>0</y><width>348</width><height>175</height>")));
    // Sheet lengths round the same way, 16 to 11 and 25 to 17, and keep their sign, -3 to -2. The
    // 1px border must not vanish.
    QVERIFY(text.contains(QLatin1String("border:1px solid #000;padding:11px 17px;margin:-2px;")));
    QVERIFY(text.contains(QLatin1String("<number>6</number>")));
    QVERIFY(text.contains(QLatin1String("<number>27</number>")));
    QVERIFY(text.contains(QLatin1String("<width>16777215</width><height>30</height>")));
    QVERIFY(text.contains(QLatin1String("<pointsize>9</pointsize>")));
    // Indexes and other numbers are not sizes.
    QVERIFY(text.contains(QLatin1String("<number>3</number>")));
    QVERIFY(text.contains(QLatin1String(":/picture720p/Picture_720p/dialog_bar.png")));
    QVERIFY(!text.contains(QLatin1String(":/picture/Picture/")));
    QVERIFY(text.contains(QLatin1String("<widget class=\"QLabel\" name=\"l\">")));
}

void TestUiScale::otherFactor()
{
    const QString in = writeFile(QStringLiteral("G.ui"), Form);
    const QString out = dir.filePath(QStringLiteral("G_half.ui"));
    QCOMPARE(run({in, out, QStringLiteral("0.5")}), 0);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // 263 * 0.5 is 131.5, so this also pins that halves round up.
    QVERIFY(file.readAll().contains("<width>261</width><height>132</height>"));
}

void TestUiScale::refusesBadInput_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("code");
    // Exit code 1 stands for an unreadable form, 2 for a bad argument. The factor rows use the
    // valid form so that the factor alone can cause the refusal.
    QTest::newRow("broken XML") << QByteArray("<ui><widget></ui>") << QStringList() << 1;
    QTest::newRow("bad factor") << Form << QStringList({QStringLiteral("zero")}) << 2;
    QTest::newRow("negative factor") << Form << QStringList({QStringLiteral("-1")}) << 2;
}

void TestUiScale::refusesBadInput()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, extra);
    QFETCH(int, code);
    const QString in = writeFile(QStringLiteral("bad.ui"), content);
    const QString out = dir.filePath(QStringLiteral("bad_720p.ui"));
    QString errors;
    QCOMPARE(run(QStringList({in, out}) + extra, &errors), code);
    QVERIFY(errors.startsWith(QLatin1String("uiscale")) || errors.startsWith(QLatin1String("usage")));
    // No half-written form is left for the build to pick up.
    QVERIFY(!QFile::exists(out));
}

QTEST_GUILESS_MAIN(TestUiScale)
#include "tst_uiscale.moc"

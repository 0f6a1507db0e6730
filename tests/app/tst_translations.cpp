// The shipped translations against the code as it is now: lupdate collects
// every text of Vantiro and Clinova (tr() calls and forms, by class) afresh,
// and each one must come out of the built .qm file translated, with its %N
// markers, in the language's own script. A text that moves to a new class
// (a new context), a new text without a translation and a translation that
// drops a marker all fail here. The English file only corrects source texts
// that read as faults ("Camera Acccount"): each correction must come out of it,
// and every entry must still key on a text of the code, keeping its markers,
// its line breaks and its spaces at either end.
#include <TranslationCatalog.h>

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include "TreePaths.h"

using TranslationCatalog::Message;

namespace {

// Code, forms, the table of kept texts and the English .ts file are read from the source tree, the
// .qm files from the build tree, so the tests look at what the build produced.
const QString SourceDir = TreePaths::source("");
const QString BinaryDir = TreePaths::build("");

// Han characters for Chinese, Hangul syllables for Korean.
bool inScript(const QString &text, const QString &locale)
{
    // One character of the script is enough, so a translation may mix in product names and Latin
    // abbreviations. For zh_TW, 的 (U+7684) lies between 4E00 and 9FFF and settles it. An empty
    // text, or a locale other than these two, gives false.
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (locale == QLatin1String("zh_TW") && u >= 0x4E00 && u <= 0x9FFF)
            return true;
        if (locale == QLatin1String("ko_KR") && u >= 0xAC00 && u <= 0xD7A3)
            return true;
    }
    return false;
}

} // namespace

// initTestCase fills extracted and kept once, and the tests after it just read them. The tests
// come in two kinds: those that go from the code's texts to a .qm file, and those that start from
// the entries of the English .ts file. The last two check the TranslationCatalog rules that the
// others rely on.
class TstTranslations : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    // The keys are spelled "Vantiro" and "Clinova"; value() with another spelling gives an empty
    // list, not an error.
    QMap<QString, QList<Message>> extracted; // program -> messages in the code
    // Source texts that may come out of a translation unchanged.
    QSet<QString> kept;

    // lupdate over the program's folder into a fresh .ts file.
    QList<Message> extract(const QString &program, const QString &folder)
    {
        QStringList files;
        QDirIterator it(SourceDir + QLatin1Char('/') + folder, {"*.cpp", "*.h", "*.ui"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        // QDirIterator promises no order; sorting gives lupdate the same list on each run.
        files.sort();
        QFile list(work.filePath(program + QStringLiteral(".lst")));
        // On failure the result is an empty list, which the size checks in initTestCase turn into
        // a test failure.
        if (!list.open(QIODevice::WriteOnly) || list.write(files.join(QLatin1Char('\n')).toUtf8()) < 0)
            return {};
        // Closing writes out the buffered names, which lupdate, a separate process, could
        // otherwise miss.
        list.close();
        // lupdate merges into a .ts file that already exists, so the path lies in the temporary
        // folder, where no entries of an earlier run can survive.
        const QString ts = work.filePath(program + QStringLiteral(".ts"));
        QProcess lupdate;
        // The file names go in through the "@" list file, which keeps the command line short
        // however many sources there are. LUPDATE_PROGRAM has to be a string literal, as
        // QStringLiteral accepts nothing else.
        lupdate.start(QStringLiteral(LUPDATE_PROGRAM),
                      {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                       QLatin1Char('@') + list.fileName(), QStringLiteral("-ts"), ts});
        // -1 waits without a time limit. A program that could not be started also makes
        // waitForFinished return false, so exitCode() is read after a real run.
        if (!lupdate.waitForFinished(-1) || lupdate.exitCode() != 0) {
            qWarning() << "lupdate failed:" << lupdate.readAllStandardError();
            return {};
        }
        return TranslationCatalog::readTs(ts);
    }

private slots:
    // QtTest runs this before the other tests and skips them all if it fails, so they can take the
    // collected texts for granted.
    void initTestCase()
    {
        QVERIFY(work.isValid());
        kept = TranslationCatalog::keptEnglish(SourceDir + QStringLiteral("/tools/i18n/texts.tsv"));
        // A known entry shows that the table was found and read; with an empty set, each text left
        // in English on purpose would be reported as a fault.
        QVERIFY(kept.contains(QStringLiteral("NDI")));
        extracted.insert(QStringLiteral("Vantiro"),
                         extract(QStringLiteral("Vantiro"), QStringLiteral("vantiro")));
        extracted.insert(QStringLiteral("Clinova"),
                         extract(QStringLiteral("Clinova"), QStringLiteral("clinova")));
        // The collection itself works: the texts of a few classes are there.
        const QList<Message> &vantiro = extracted.value(QStringLiteral("Vantiro"));
        const auto has = [&vantiro](const char *context, const char *source) {
            return std::any_of(vantiro.begin(), vantiro.end(), [&](const Message &m) {
                return m.context == QLatin1String(context) && m.source == QLatin1String(source);
            });
        };
        // A lower bound, not the exact number, so texts can come and go while a collection that
        // broke off early still fails.
        QVERIFY(vantiro.size() > 500);
        QVERIFY(has("StackedWidgetView", "Connecting..."));
        QVERIFY(has("DialogMainPage", "Need administrator permission"));
        QVERIFY(has("DialogMultiFirmwareUpdate", "Auto update")); // from the form
        QVERIFY(extracted.value(QStringLiteral("Clinova")).size() > 50);
    }

    void everyTextTranslated_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("locale");
        for (const char *program : {"Vantiro", "Clinova"})
            for (const char *locale : {"zh_TW", "ko_KR"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(program, locale))) << program << locale;
    }

    void everyTextTranslated()
    {
        QFETCH(QString, program);
        QFETCH(QString, locale);
        QTranslator translator;
        // For "Vantiro" and "ko_KR" this gives vantiro/Vantiro_ko_KR.qm under the build folder:
        // the folder is in lower case, the file name is not.
        const QString qm =
            QStringLiteral("%1/%2/%3_%4.qm").arg(BinaryDir, program.toLower(), program, locale);
        QVERIFY2(translator.load(qm), qPrintable(qm));
        QStringList faults;
        int checked = 0;
        for (const Message &m : extracted.value(program)) {
            if (TranslationCatalog::needsNoTranslation(m.source))
                continue;
            ++checked;
            // The translator is asked directly and not installed, so a missing entry gives an
            // empty string. tr() would fall back to the source text and hide the gap.
            const QString text = translator.translate(m.context.toUtf8(), m.source.toUtf8());
            // Both values go into one arg() call, which replaces the markers in a single pass, so
            // a source such as "%1=[%2]" keeps its own markers in the message.
            const QString where = QStringLiteral("[%1] \"%2\"").arg(m.context, m.source.left(80));
            if (text.isEmpty()) {
                faults << QStringLiteral("no translation: ") + where;
            } else if (text == m.source) {
                // An unchanged text is accepted if the table lists it. The script check is not
                // reached for it, as an English text would fail there.
                if (!kept.contains(m.source))
                    faults << QStringLiteral("left in English: ") + where;
            } else {
                if (TranslationCatalog::placeholders(text) != TranslationCatalog::placeholders(m.source))
                    faults << QStringLiteral("markers differ: ") + where + QStringLiteral(" -> ") + text;
                if (!inScript(text, locale))
                    faults << QStringLiteral("not in the language's script: ") + where +
                                  QStringLiteral(" -> ") + text;
            }
        }
        // Without this, a run that skipped nearly every text would pass with no faults.
        QVERIFY(checked > 50);
        // At most the first 30 faults are printed, but a single one is enough to fail.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 30).join(QLatin1Char('\n'))));
    }

    // The corrections English operators see, by the class that shows them.
    void englishCorrections_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("english");
        // Each row is the class, the text exactly as the code has it, faults included, and the
        // English that must be shown. The source is the lookup key, so correcting a typing error
        // in that column breaks the row. The same source may stand under two classes, as
        // "IPAddress format Error." does, because each context has its own entry.
        const struct
        {
            const char *context;
            const char *source;
            const char *english;
        } rows[] = {
            {"DeviceListTransfer", "Camera Acccount", "Camera Account"},
            {"DialogMultiFirmwareUpdate", "Failed to dowload auto cfg",
             "Could not download the firmware list"},
            {"ForgotPassword", "Enter your e-mail to get a your password",
             "Enter your e-mail to get your password"},
            {"ForgotPasswordForm",
             "<html><head/><body><p><span style=\" color:#bfbfbf;\">Enter your e-mail to get a your "
             "password</span></p></body></html>",
             "<html><head/><body><p><span style=\" color:#bfbfbf;\">Enter your e-mail to get your "
             "password</span></p></body></html>"},
            {"DialogDeviceControlSchedule", "Please at least select one schedule.",
             "Select at least one day."},
            {"DialogModifyDevice", "IPAddress format Error.", "The IP address is not valid."},
            {"DeviceListFile", "IPAddress format Error.", "The IP address is not valid."},
            {"DeviceListTransfer", " Export file successful. \n", " Exported. \n"},
            {"DeviceListTransfer", "%1=[%2]\n", "%1: %2.\n"},
            {"DeviceListTransfer", "Import device", "Devices in the file"},
            {"DeviceListTransfer", "Failed group", "Groups not imported"},
            {"DialogRecordingFile", "Please set recoridng folder!", "Please set the recording folder!"},
            {"DialogNDIGroupEdit", "already exits in the group list.", "already exists in the group list."},
            {"MainPageSetupRequests", "Add group date Fail.", "The group could not be added."},
            {"CgiCmdSession", "Snapshot Success", "Snapshot Saved"},
            {"DialogMainPage", "FW upload success", "FW uploaded"},
            {"DialogMainPage", "FW upload fail", "FW upload failed"},
            {"DialogMainPage", "reboot fail", "reboot failed"},
            {"DialogMainPage", "successed", "succeeded"},
            {"DialogMainPage", "Please close another possible application that is connecting VISCA and restart Vantiro.",
             "Close any other program that may be using VISCA, then restart Vantiro."},
            {"ForgotPassword", "No such E-Mail.", "No account has this e-mail address."},
            {"StackedWidgetSetup", "Are you sure you want to adjust the resolution and reboot the software?",
             "Are you sure you want to adjust the resolution? Vantiro logs out to apply it."},
            {"StackedWidgetSetup", "No Camera Controller Setting!", "The camera controller is not set up."},
            {"StackedWidgetSetup", "Disable Camera Controller.", "The camera controller is switched off."},
            {"StackedWidgetSetup", "Open Camera Controller failed!", "The camera controller could not be opened."},
            {"StackedWidgetSetup", "admin", "Admin"},
            {"StackedWidgetSetup", "user", "User"},
            {"DialogAboutPage", "Changes to This Terms and Conditions", "Changes to These Terms and Conditions"},
        };
        for (const auto &row : rows)
            QTest::newRow(
                qPrintable(QStringLiteral("%1 %2").arg(row.context, QString::fromUtf8(row.source).left(30))))
                << row.context << QString::fromUtf8(row.source) << QString::fromUtf8(row.english);
    }

    void englishCorrections()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, english);
        // The text is one of the code's, in that class.
        const QList<Message> &vantiro = extracted.value(QStringLiteral("Vantiro"));
        // The .qm file would still answer for a text the code has since changed, though no one
        // would see the correction any more. So the pair of class and source must be among the
        // freshly collected texts first.
        QVERIFY(std::any_of(vantiro.begin(), vantiro.end(),
                            [&](const Message &m) { return m.context == context && m.source == source; }));
        QTranslator translator;
        QVERIFY(translator.load(BinaryDir + QStringLiteral("/vantiro/Vantiro_en_US.qm")));
        QCOMPARE(translator.translate(context.toUtf8(), source.toUtf8()), english);
    }

    // The About page's document in English: the heading corrected, every
    // other word as the form has it.
    void aboutPageInEnglish()
    {
        // value() returns a temporary list; binding it to a const reference keeps it alive to the
        // end of the function, which the iterator found below depends on.
        const QList<Message> &vantiro = extracted.value(QStringLiteral("Vantiro"));
        const auto about = std::find_if(vantiro.begin(), vantiro.end(), [](const Message &m) {
            return m.context == QLatin1String("DialogAboutPageForm") && m.source.startsWith(QLatin1String("<html>"));
        });
        QVERIFY(about != vantiro.end());
        QTranslator translator;
        QVERIFY(translator.load(BinaryDir + QStringLiteral("/vantiro/Vantiro_en_US.qm")));
        const QString english = translator.translate("DialogAboutPageForm", about->source.toUtf8());
        // The expected page is made from the form's present text, so edits elsewhere in the
        // document need no change here, but the English entry must follow them.
        QString expected = about->source;
        expected.replace(QLatin1String("<p>Changes to This Terms and Conditions</p>"),
                         QLatin1String("<p>Changes to These Terms and Conditions</p>"));
        // replace() leaves the text as it is when it finds no match. This check shows that the
        // heading was there; otherwise the comparison would accept a page without the correction.
        QVERIFY(expected != about->source);
        QCOMPARE(english, expected);
    }

    // Every text the English file words anew is translated in each language
    // as well, also one that needs no translation by itself (the summary's
    // "%1=[%2]" line, which English shows as "%1: %2."): a language that
    // kept the source's form showed the import result in the old words.
    void englishCorrectionsTranslated_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("zh_TW") << "zh_TW";
        QTest::newRow("ko_KR") << "ko_KR";
    }

    void englishCorrectionsTranslated()
    {
        QFETCH(QString, locale);
        // Only the keys of the English file are used here; the translations looked at come from
        // the .qm file of the row's language.
        const QList<Message> entries = TranslationCatalog::readTs(
            SourceDir + QStringLiteral("/vantiro/app/translations/Vantiro_en_US.ts"));
        QVERIFY(entries.size() > 50);
        QTranslator translator;
        const QString qm = QStringLiteral("%1/vantiro/Vantiro_%2.qm").arg(BinaryDir, locale);
        QVERIFY2(translator.load(qm), qPrintable(qm));
        QStringList faults;
        for (const Message &m : entries) {
            // ID_LANGUAGE is passed over, so a language may leave it out or repeat it.
            if (m.source == QLatin1String("ID_LANGUAGE"))
                continue;
            const QString text = translator.translate(m.context.toUtf8(), m.source.toUtf8());
            // The kept texts get no exemption here, unlike in everyTextTranslated: a text that
            // English words anew must differ from its source in the other languages too.
            if (text.isEmpty() || text == m.source)
                faults << QStringLiteral("[%1] \"%2\"").arg(m.context, m.source.left(80));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Every entry of the English file: a text of the code (a stale key shows
    // nothing), translated, with the source's markers, line breaks and the
    // spaces at its ends.
    void englishFileKeysOnTexts()
    {
        const QList<Message> entries = TranslationCatalog::readTs(
            SourceDir + QStringLiteral("/vantiro/app/translations/Vantiro_en_US.ts"));
        QVERIFY(entries.size() > 50);
        const QList<Message> &vantiro = extracted.value(QStringLiteral("Vantiro"));
        // Context and source are joined by the control character U+001F, so that a different split
        // of the same letters, "ab" + "c" against "a" + "bc", cannot give the same key.
        QSet<QString> live;
        for (const Message &m : vantiro)
            live.insert(m.context + QLatin1Char('\x1f') + m.source);
        // Returns the white space at both ends as a pair. " Exported. \n" gives " " and " \n", the
        // same as its source " Export file successful. \n", so the two match.
        const auto ends = [](const QString &text) {
            int head = 0;
            while (head < text.size() && text.at(head).isSpace())
                ++head;
            int tail = 0;
            // The bound leaves out what head has already counted, so a text of nothing but spaces
            // is counted once: two spaces give head 2 and tail 0.
            while (tail < text.size() - head && text.at(text.size() - 1 - tail).isSpace())
                ++tail;
            return qMakePair(text.left(head), text.right(tail));
        };
        QStringList faults;
        for (const Message &m : entries) {
            const QString where = QStringLiteral("[%1] \"%2\"").arg(m.context, m.source.left(60));
            if (!live.contains(m.context + QLatin1Char('\x1f') + m.source))
                faults << QStringLiteral("not a text of the code: ") + where;
            // An entry still marked unfinished is a fault even if it has a text. The checks are
            // independent, so one entry can add several faults.
            if (!m.finished || m.translation.isEmpty())
                faults << QStringLiteral("no translation: ") + where;
            if (TranslationCatalog::placeholders(m.translation) != TranslationCatalog::placeholders(m.source))
                faults << QStringLiteral("markers differ: ") + where;
            // Counts the breaks in the whole text, as one lost in the middle would not show in the
            // comparison of the ends.
            if (m.translation.count(QLatin1Char('\n')) != m.source.count(QLatin1Char('\n')))
                faults << QStringLiteral("line breaks differ: ") + where;
            if (ends(m.translation) != ends(m.source))
                faults << QStringLiteral("spaces at the ends differ: ") + where;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The placeholders rule itself: a dropped or renumbered marker is caught.
    void placeholderMarkers_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<bool>("same");
        // The order may change, since languages place the values differently; the rows below show
        // that the numbers and how often each occurs may not.
        QTest::newRow("kept") << "A %1 of %2"
                              << "%2 的 %1" << true;
        QTest::newRow("dropped") << "A %1 of %2"
                                 << "%1 的" << false;
        QTest::newRow("renumbered") << "A %1"
                                    << "%2" << false;
        QTest::newRow("doubled") << "%1 and %1"
                                 << "%1" << false;
        QTest::newRow("none") << "Plain"
                              << "純文字" << true;
    }

    void placeholderMarkers()
    {
        QFETCH(QString, source);
        QFETCH(QString, translation);
        QFETCH(bool, same);
        // Compares the outcome of the comparison with the expected one, so the rows with false
        // prove that a difference is noticed.
        QCOMPARE(TranslationCatalog::placeholders(translation) == TranslationCatalog::placeholders(source),
                 same);
    }

    void needsNoTranslation_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("none");
        QTest::newRow("style block") << "QLabel{color:#ffffff;}" << true;
        // Declarations count as style even without a selector and braces, while "Location:" below
        // shows that a colon alone does not make a text style.
        QTest::newRow("declarations") << "color:#FFFFFF;background-color: #282828;" << true;
        QTest::newRow("number") << "15" << true;
        QTest::newRow("arrow") << "↖" << true;
        QTest::newRow("word") << "Off" << false;
        QTest::newRow("label with colon") << "Location:" << false;
        // The space at the end, where the code may append a value, does not stop the text from
        // needing a translation.
        QTest::newRow("sentence") << "Failed to parse " << false;
    }

    void needsNoTranslation()
    {
        QFETCH(QString, source);
        QFETCH(bool, none);
        QCOMPARE(TranslationCatalog::needsNoTranslation(source), none);
    }
};

// No GUI application is needed: QTranslator and QProcess belong to QtCore, so the test runs
// without a display.
QTEST_GUILESS_MAIN(TstTranslations)
#include "tst_translations.moc"

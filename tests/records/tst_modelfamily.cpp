// Camera model families: model -> family -> CGI dialect look-ups for every
// family and for unknown models, and the reader of "SupportModelList.cfg".

#include "CoreUtil.h"
#include "ModelFamilies.h"
#include "SearchCamInfo.h"

#include <QtConcurrent>
#include <QtTest>

using namespace ModelFamilies;

namespace {
// The folder depends on the application and organization names, so the path is only right after
// initTestCase() has set them.
QString cfgPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/SupportModelList.cfg");
}

// The list ends with a null pointer and carries no length. The argument indexes the table
// directly, so it must lie between 0 and FamilyCount - 1.
QStringList builtIn(int family)
{
    QStringList models;
    for (const char *const *m = families[family].models; *m; ++m)
        models << QString::fromLatin1(*m);
    return models;
}

// The codes come in table order, and tests that compare the whole missing list rely on that order.
QStringList allCodes()
{
    QStringList codes;
    for (const Family &f : families)
        codes << QString::fromLatin1(f.platformCode);
    return codes;
}

QString code(int family)
{
    return QString::fromLatin1(families[family].platformCode);
}

SearchCamInfo camera(const QString &model, const QString &ip)
{
    SearchCamInfo info;
    info.model = model;
    info.ipAdr = ip;
    info.mac = QStringLiteral("00:11:22:33:44:%1").arg(ip.section(QLatin1Char('.'), 3));
    info.softVersion = QStringLiteral("2.0");
    return info;
}
} // namespace

// The lists that CoreUtil looks up stay loaded from one parse to the next, across test functions
// too. init() therefore puts the built-in lists back before each test and data row, and cleanup()
// removes the file afterwards. A test in between writes its own file, parses it and then asks for
// families.
class TestModelFamily : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void familyTableIsConsistent();
    void everyBuiltInModel_data();
    void everyBuiltInModel();
    void unknownModels_data();
    void unknownModels();
    void upperCaseFamilyNames();
    void filterKnownModels();
    void parseWithoutFile();
    void parseGoodFile();
    void parseEmptyFile();
    void parsePartialFile();
    void parseSeriesCountAboveSeries();
    void parseAllSeriesEmpty();
    void parseDuplicateCodes();
    void parseTrimsAndSkipsEmptyEntries();
    void parseHugeSeriesCount();
    void parseMalformed_data();
    void parseMalformed();
    void lookUpsWhileParsing();

private:
    // The two helpers are plain private methods, not slots; otherwise QTest would try to run them
    // as tests.
    void writeCfg(const QByteArray &content);
    void resetToBuiltIn();
};

// A failure in this function makes QTest skip the other tests.
void TestModelFamily::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    QCoreApplication::setOrganizationName(QString());
    // The tests overwrite and delete SupportModelList.cfg in the user's data folder, so they
    // refuse to run in an ordinary home directory.
    QVERIFY2(QDir::homePath().contains(QLatin1String("braxel-test")), "must run in the test HOME");
    // Called once, ahead of the first parse in init().
    CoreUtil::initAllSupportListSequence();
}

void TestModelFamily::init()
{
    resetToBuiltIn();
}

void TestModelFamily::cleanup()
{
    // The result is ignored on purpose: several tests write no file, and some have nothing left to
    // remove.
    QFile::remove(cfgPath());
}

void TestModelFamily::writeCfg(const QByteArray &content)
{
    // mkpath() also succeeds when the folder already exists. A failed check in here leaves only
    // this helper, not the test that called it; QTest still records the failure.
    QVERIFY(QDir().mkpath(QFileInfo(cfgPath()).absolutePath()));
    QFile file(cfgPath());
    // Truncating drops the content of an earlier call in the same test. The file is closed when
    // the helper returns, so the parser sees the full text.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
}

// Every family back on its built-in list, whatever an earlier case loaded.
void TestModelFamily::resetToBuiltIn()
{
    // The reset goes through the parser itself: the file names every code and gives each family
    // its built-in names in a single Series_1 line, which replaces whatever was loaded.
    QByteArray text = "[SupportModel]\nModel=" + allCodes().join(QLatin1Char(',')).toLatin1() + "\n";
    for (int f = 0; f < FamilyCount; ++f)
        text += "[" + code(f).toLatin1() +
                "]\nSeriesCnt=1\nSeries_1=" + builtIn(f).join(QLatin1Char(',')).toLatin1() + "\n";
    writeCfg(text);
    // True means that each of the seven families got a list from the file. The null pointer says
    // that no list of missing codes is wanted.
    QVERIFY(CoreUtil::parseSupportModelList(nullptr));
    // The loaded lists stay in memory without the file, and parseWithoutFile() needs it gone.
    QVERIFY(QFile::remove(cfgPath()));
}

void TestModelFamily::familyTableIsConsistent()
{
    QSet<QString> names, codes, models;
    for (int f = 0; f < FamilyCount; ++f) {
        // Position and index must agree, because the family number is used as an array index
        // throughout these tests.
        QCOMPARE(families[f].index, f);
        const QString name = QString::fromLatin1(families[f].name);
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]+_MODEL$")).match(name).hasMatch(),
                 qPrintable(name));
        QVERIFY2(QRegularExpression(QStringLiteral("^[a-z0-9]{4}$")).match(code(f)).hasMatch(),
                 qPrintable(code(f)));
        names << name;
        codes << code(f);
        QVERIFY(!builtIn(f).isEmpty());
        for (const QString &m : builtIn(f)) {
            // Names are compared in upper case because look-ups ignore case. Two names differing
            // only in case would make the family of a model ambiguous.
            QVERIFY2(!models.contains(m.toUpper()), qPrintable(m));
            models << m.toUpper();
        }
    }
    // A set drops duplicates, so a full count shows that no two families share a name; the next
    // line does the same for the codes.
    QCOMPARE(names.size(), FamilyCount);
    QCOMPARE(codes.size(), FamilyCount);
    // The product line's built-in lists hold 7, 12, 27, 4, 27, 2 and 4 names.
    const int sizes[FamilyCount] = {7, 12, 27, 4, 27, 2, 4};
    for (int f = 0; f < FamilyCount; ++f)
        QCOMPARE(builtIn(f).size(), sizes[f]);
    // Other tests expect this name to belong to no family, so it must not turn up in a built-in
    // list.
    QVERIFY(!models.contains(QString::fromLatin1(unknownModelExample)));
    // Family 0 speaks storks, 1 webui, 2..6 cgi-bin, no family: unknown.
    QCOMPARE(int(dialectOfFamily(0)), 0);
    QCOMPARE(int(dialectOfFamily(1)), 1);
    for (int f = 2; f < FamilyCount; ++f)
        QCOMPARE(int(dialectOfFamily(f)), 2);
    // Dialect 3 is the answer for no family at all.
    QCOMPARE(int(dialectOfFamily(NoFamily)), 3);
}

void TestModelFamily::everyBuiltInModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("dialect");

    const int dialects[FamilyCount] = {0, 1, 2, 2, 2, 2, 2};
    // Each model gives two rows, as listed and in lower case, and the first of each family a third
    // one in mixed case. With 83 built-in names that makes 166 + 7 rows, plus the fallback name at
    // the end.
    for (int f = 0; f < FamilyCount; ++f) {
        for (const QString &m : builtIn(f)) {
            QTest::addRow("%s", qPrintable(m)) << m << f << dialects[f];
            QTest::addRow("%s lower", qPrintable(m)) << m.toLower() << f << dialects[f];
        }
        const QString first = builtIn(f).first();
        // Only the first character is raised again: a name like AB-1 becomes Ab-1, which matches
        // neither the listed nor the lower-case spelling.
        QString mixed = first.toLower();
        mixed[0] = mixed[0].toUpper();
        QTest::addRow("%s mixed", qPrintable(first)) << mixed << f << dialects[f];
    }
    // The name a webui camera falls back to must itself be a supported webui model.
    QTest::newRow("webui fallback name") << QStringLiteral("Tracking Camera") << 1 << 1;
}

void TestModelFamily::everyBuiltInModel()
{
    QFETCH(QString, model);
    QTEST(CoreUtil::getModelFamily(model), "family");
    QTEST(CoreUtil::getCgiDialect(model), "dialect");
    QVERIFY(!CoreUtil::isUnsupportedModel(model));
}

void TestModelFamily::unknownModels_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("unsupported");

    // An empty model has no family, yet it does not count as unsupported. A caller asking only
    // isUnsupportedModel() cannot tell it from a known one.
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("empty, not null") << QStringLiteral("") << false;
    QTest::newRow("NDI") << QStringLiteral("NDI") << true;
    QTest::newRow("unknown example") << QString::fromLatin1(unknownModelExample) << true;
    // This row and the next show that the whole name must match: neither the first four characters
    // nor a name with something added will do.
    QTest::newRow("prefix of a model") << builtIn(0).first().left(4) << true;
    QTest::newRow("model with suffix") << builtIn(2).first() + QStringLiteral("X") << true;
    // Codes and family names live in the same table as the models but are not models themselves.
    QTest::newRow("platform code") << code(3) << true;
    QTest::newRow("family name") << QString::fromLatin1(families[4].name) << true;
    // A single space is not treated as empty, so it does count as unsupported.
    QTest::newRow("blank") << QStringLiteral(" ") << true;
}

void TestModelFamily::unknownModels()
{
    QFETCH(QString, model);
    // 7 is one past the last family index, 6.
    QCOMPARE(CoreUtil::getModelFamily(model), 7);
    QCOMPARE(CoreUtil::getCgiDialect(model), 3);
    QTEST(CoreUtil::isUnsupportedModel(model), "unsupported");
}

void TestModelFamily::upperCaseFamilyNames()
{
    // The vector starts with an entry so that the size check below notices appending: replacing
    // gives 7 entries, appending would give 8.
    std::vector<QString> codes{QStringLiteral("stale")};
    CoreUtil::getUpperCaseFamilyNames(codes);
    QCOMPARE(int(codes.size()), FamilyCount);
    for (int f = 0; f < FamilyCount; ++f)
        QCOMPARE(codes[f], code(f).toUpper());
}

void TestModelFamily::filterKnownModels()
{
    SearchCamInfo known = camera(builtIn(0).first(), QStringLiteral("10.0.0.1"));
    known.name = QStringLiteral("front");
    known.write = QStringLiteral("w");
    const SearchCamInfo unknown =
        camera(QString::fromLatin1(unknownModelExample), QStringLiteral("10.0.0.2"));
    const SearchCamInfo lower = camera(builtIn(6).last().toLower(), QStringLiteral("10.0.0.3"));
    const SearchCamInfo empty = camera(QString(), QStringLiteral("10.0.0.4"));
    const SearchCamInfo ndi = camera(QStringLiteral("NDI"), QStringLiteral("10.0.0.5"));
    const SearchCamInfo webui = camera(builtIn(1).first(), QStringLiteral("10.0.0.6"));

    // The kept records must come in the order given: known, lower, webui. The one with the empty
    // model is dropped too, although isUnsupportedModel() says false for it.
    const QList<SearchCamInfo> kept = CoreUtil::filterKnownModels({unknown, known, empty, lower, ndi, webui});
    // The size is checked before the list is indexed below.
    QCOMPARE(kept.size(), 3);
    QVERIFY(kept[0] == known);
    QVERIFY(kept[1] == lower);
    QVERIFY(kept[2] == webui);
    QVERIFY(CoreUtil::filterKnownModels({}).isEmpty());
    QVERIFY(CoreUtil::filterKnownModels({unknown, empty}).isEmpty());
}

void TestModelFamily::parseWithoutFile()
{
    QVERIFY(!QFileInfo::exists(cfgPath()));
    // The entry put in beforehand shows that the parser appends the missing codes in table order
    // and does not clear the caller's list.
    QStringList missing{QStringLiteral("earlier")};
    QVERIFY(!CoreUtil::parseSupportModelList(&missing));
    QCOMPARE(missing, QStringList{QStringLiteral("earlier")} + allCodes());
    QVERIFY(!CoreUtil::parseSupportModelList(nullptr));
    // A failed parse leaves the lists as they were.
    for (int f = 0; f < FamilyCount; ++f)
        QCOMPARE(CoreUtil::getModelFamily(builtIn(f).first()), f);
}

void TestModelFamily::parseGoodFile()
{
    QByteArray text = "[SupportModel]\nModel=" + allCodes().join(QLatin1Char(',')).toLatin1() + "\n";
    // Each family gets two series, so that names from Series_2 must be found as well as those from
    // Series_1.
    for (int f = 0; f < FamilyCount; ++f) {
        const QByteArray c = code(f).toLatin1();
        text +=
            "[" + c + "]\nSeriesCnt=2\nSeries_1=NEW-" + c + "-A,NEW-" + c + "-B\nSeries_2=NEW-" + c + "-C\n";
    }
    writeCfg(text);
    QStringList missing{QStringLiteral("untouched")};
    QVERIFY(CoreUtil::parseSupportModelList(&missing));
    // With nothing missing the caller's list is left alone.
    QCOMPARE(missing, QStringList{QStringLiteral("untouched")});
    for (int f = 0; f < FamilyCount; ++f) {
        // The file says "NEW-", the look-up "new-": names read from the file are matched without
        // regard to case, like the built-in ones.
        for (const char *suffix : {"-A", "-B", "-C"})
            QCOMPARE(CoreUtil::getModelFamily(QStringLiteral("new-%1%2").arg(code(f), QLatin1String(suffix))),
                     f);
        // The file replaced the built-in list.
        QCOMPARE(CoreUtil::getModelFamily(builtIn(f).first()), 7);
        QVERIFY(CoreUtil::isUnsupportedModel(builtIn(f).first()));
    }
    // The dialect follows from the family, so it also holds for models known only from the file.
    QCOMPARE(CoreUtil::getCgiDialect(QStringLiteral("NEW-%1-C").arg(code(1))), 1);
    QCOMPARE(CoreUtil::getCgiDialect(QStringLiteral("NEW-%1-C").arg(code(5))), 2);
}

void TestModelFamily::parseEmptyFile()
{
    writeCfg(QByteArray());
    QStringList missing;
    QVERIFY(!CoreUtil::parseSupportModelList(&missing));
    // An existing file without content has the same result as no file: all codes are missing and
    // the lists stay.
    QCOMPARE(missing, allCodes());
    for (int f = 0; f < FamilyCount; ++f)
        QCOMPARE(CoreUtil::getModelFamily(builtIn(f).last()), f);
}

void TestModelFamily::parsePartialFile()
{
    // Family 1 has no SeriesCnt line and is still read, while family 5 gives its count.
    writeCfg("[SupportModel]\nModel=" + code(1).toLatin1() + "," + code(5).toLatin1() + "\n[" +
             code(1).toLatin1() + "]\nSeries_1=W-1,W-2\n[" + code(5).toLatin1() +
             "]\nSeriesCnt=1\nSeries_1=P-9\n");
    QStringList missing;
    // False means only that some family is missing. The two families in the file have been taken
    // over all the same, as the look-ups below show.
    QVERIFY(!CoreUtil::parseSupportModelList(&missing));
    QCOMPARE(missing, (QStringList{code(0), code(2), code(3), code(4), code(6)}));
    QCOMPARE(CoreUtil::getModelFamily(QStringLiteral("w-2")), 1);
    QCOMPARE(CoreUtil::getModelFamily(QStringLiteral("P-9")), 5);
    // A family named in the file loses its built-in names; the two lists are not merged.
    QCOMPARE(CoreUtil::getModelFamily(builtIn(1).first()), 7);
    QCOMPARE(CoreUtil::getModelFamily(builtIn(5).first()), 7);
    // The other five keep their lists.
    for (int f : {0, 2, 3, 4, 6})
        QCOMPARE(CoreUtil::getModelFamily(builtIn(f).first()), f);
}

void TestModelFamily::parseSeriesCountAboveSeries()
{
    const QByteArray c = code(2).toLatin1();
    // The count promises two series but only the first exists. That is no error for the family
    // itself; the result is false because of the six families the file does not name.
    writeCfg("[SupportModel]\nModel=" + c + "\n[" + c + "]\nSeriesCnt=2\nSeries_1=H-1,H-2\n");
    QStringList missing;
    QVERIFY(!CoreUtil::parseSupportModelList(&missing));
    QVERIFY(!missing.contains(code(2)));
    QCOMPARE(missing.size(), FamilyCount - 1);
    QCOMPARE(CoreUtil::getModelFamily(QStringLiteral("H-1")), 2);
    QCOMPARE(CoreUtil::getModelFamily(QStringLiteral("H-2")), 2);
    QCOMPARE(CoreUtil::getModelFamily(builtIn(2).first()), 7);
}

void TestModelFamily::parseAllSeriesEmpty()
{
    const QByteArray c = code(0).toLatin1();
    const QByteArray d = code(4).toLatin1();
    // An empty value and a value of commas alone both yield no names, so family 0 counts as
    // missing although the file names it. Family 4 in the same file must be unaffected.
    writeCfg("[SupportModel]\nModel=" + c + "," + d + "\n[" + c +
             "]\nSeriesCnt=2\nSeries_1=\nSeries_2=,,\n[" + d + "]\nSeries_1=M-1\n");
    QStringList missing;
    QVERIFY(!CoreUtil::parseSupportModelList(&missing));
    QVERIFY(missing.contains(code(0)));
    QVERIFY(!missing.contains(code(4)));
    QCOMPARE(missing.size(), FamilyCount - 1);
    // The emptied family falls back to its built-in list at the next look-up.
    QCOMPARE(CoreUtil::getModelFamily(builtIn(0).first()), 0);
    QCOMPARE(CoreUtil::getModelFamily(QStringLiteral("M-1")), 4);
}

void TestModelFamily::parseDuplicateCodes()
{
    // Seven entries naming one family are not seven families.
    const QByteArray c = code(3).toLatin1();
    // Seven entries equal FamilyCount, so counting entries in place of distinct families would
    // wrongly report a complete file. Six codes must still be missing.
    writeCfg("[SupportModel]\nModel=" + c + "," + c + "," + c + "," + c + "," + c + "," + c + "," + c +
             "\n[" + c + "]\nSeries_1=F-1\n");
    QStringList missing;
    QVERIFY(!CoreUtil::parseSupportModelList(&missing));
    QCOMPARE(missing.size(), FamilyCount - 1);
    QVERIFY(!missing.contains(code(3)));
    QCOMPARE(CoreUtil::getModelFamily(QStringLiteral("F-1")), 3);
}

void TestModelFamily::parseTrimsAndSkipsEmptyEntries()
{
    const QByteArray c = code(6).toLatin1();
    // The blank entries around the code and between the names are dropped, and the spaces are
    // trimmed. Series_2 does not exist, and the gap must not stop the reading before Series_3.
    writeCfg("[SupportModel]\nModel=, " + c + " ,,\n[" + c +
             "]\nSeriesCnt=3\nSeries_1=S-1 , ,S-2\nSeries_01=S-X\n"
             "Series_3=S-3\n");
    QStringList missing;
    QVERIFY(!CoreUtil::parseSupportModelList(&missing));
    QVERIFY(!missing.contains(code(6)));
    QCOMPARE(CoreUtil::getModelFamily(QStringLiteral("S-1")), 6);
    QCOMPARE(CoreUtil::getModelFamily(QStringLiteral("S-2")), 6);
    QCOMPARE(CoreUtil::getModelFamily(QStringLiteral("S-3")), 6);
    // Only Series_<n> keys count.
    QCOMPARE(CoreUtil::getModelFamily(QStringLiteral("S-X")), 7);
}

void TestModelFamily::parseHugeSeriesCount()
{
    const QByteArray c = code(4).toLatin1();
    // Both existing series lie below the count and must be found, with five numbers missing
    // between them.
    writeCfg("[SupportModel]\nModel=" + c + "\n[" + c +
             "]\nSeriesCnt=2000000000\nSeries_1=M-1\nSeries_7=M-7\n");
    // Only keys that exist are read: a wild count must not stall the start.
    QVERIFY(!CoreUtil::parseSupportModelList(nullptr));
    QCOMPARE(CoreUtil::getModelFamily(QStringLiteral("M-1")), 4);
    QCOMPARE(CoreUtil::getModelFamily(QStringLiteral("M-7")), 4);
}

void TestModelFamily::parseMalformed_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("missingCount");

    QTest::newRow("unclosed group") << QByteArray("[SupportModel\nModel=ks10\n") << FamilyCount;
    // The length is given because the data begins with a null byte, where a plain C string would
    // end.
    QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe[\x01=\x02\n\x7f", 9) << FamilyCount;
    // A family group alone is not enough: its code must be listed under Model in [SupportModel].
    QTest::newRow("no SupportModel group") << QByteArray("[ks10]\nSeries_1=K-1\n") << FamilyCount;
    // Codes are matched by case, so KS10 in capitals is as unknown as zz99.
    QTest::newRow("only unknown codes") << QByteArray("[SupportModel]\nModel=zz99,KS10,"
                                                      "\n[zz99]\nSeries_1=Z-1\n[KS10]\nSeries_1=Z-2\n")
                                        << FamilyCount;
    // A count that is no number is taken as 1, so K-1 is loaded and only six families are missing.
    QTest::newRow("SeriesCnt not a number")
        << QByteArray("[SupportModel]\nModel=" + code(0).toLatin1() + "\n[" + code(0).toLatin1() +
                      "]\nSeriesCnt=abc\nSeries_1=K-1\n")
        << FamilyCount - 1;
    // Zero is a valid number and means no series, so Series_1 is not read and the family is
    // missing as well.
    QTest::newRow("SeriesCnt zero") << QByteArray("[SupportModel]\nModel=" + code(0).toLatin1() + "\n[" +
                                                  code(0).toLatin1() + "]\nSeriesCnt=0\nSeries_1=K-1\n")
                                    << FamilyCount;
}

void TestModelFamily::parseMalformed()
{
    QFETCH(QByteArray, content);
    // A custom list loaded earlier must survive a bad file.
    const QByteArray c = code(2).toLatin1();
    writeCfg("[SupportModel]\nModel=" + c + "\n[" + c + "]\nSeries_1=KEEP-1\n");
    CoreUtil::parseSupportModelList(nullptr);
    // Makes sure the custom list really is in place; otherwise the same check after the bad file
    // would prove nothing.
    QCOMPARE(CoreUtil::getModelFamily(QStringLiteral("KEEP-1")), 2);

    writeCfg(content);
    QStringList missing;
    QVERIFY(!CoreUtil::parseSupportModelList(&missing));
    QTEST(int(missing.size()), "missingCount");
    // The family keeps the list it had before the bad file, not its built-in one.
    QCOMPARE(CoreUtil::getModelFamily(QStringLiteral("KEEP-1")), 2);
    // Z-1 and Z-2 stand under codes that are not recognised, so they must not reach any family.
    QCOMPARE(CoreUtil::getModelFamily(QStringLiteral("Z-1")), 7);
    QCOMPARE(CoreUtil::getModelFamily(QStringLiteral("Z-2")), 7);
    // Family 2 is left out because KEEP-1 has replaced its built-in names.
    for (int f : {0, 1, 3, 4, 5, 6}) {
        const int found = CoreUtil::getModelFamily(builtIn(f).first());
        // Family 0 may have taken K-1 from the file (SeriesCnt fallback to 1).
        QVERIFY(found == f || (f == 0 && found == 7 && CoreUtil::getModelFamily(QStringLiteral("K-1")) == 0));
    }
}

void TestModelFamily::lookUpsWhileParsing()
{
    const QByteArray c = code(0).toLatin1();
    // The two texts switch family 0 between the list ALT-1 and an emptied list, after which the
    // built-in names return.
    const QByteArray custom = "[SupportModel]\nModel=" + c + "\n[" + c + "]\nSeries_1=ALT-1\n";
    const QByteArray empty = "[SupportModel]\nModel=" + c + "\n[" + c + "]\nSeries_1=\n";
    QAtomicInt stop(0);
    QAtomicInt wrong(0);
    auto lookUps = [&]() {
        while (!stop.loadAcquire()) {
            const int f = CoreUtil::getModelFamily(builtIn(0).first());
            const int g = CoreUtil::getModelFamily(QStringLiteral("alt-1"));
            // Depending on the moment, each of the first two names may be found (0) or not (7).
            // They are looked up one after the other, so their combination says nothing. Family 3
            // is not in either file and must be found every time.
            if ((f != 0 && f != 7) || (g != 0 && g != 7) || CoreUtil::getModelFamily(builtIn(3).first()) != 3)
                wrong.fetchAndAddRelaxed(1);
        }
    };
    QList<QFuture<void>> workers;
    // With fewer threads in the pool than workers, a late worker starts after stop is set and ends
    // at once.
    for (int i = 0; i < 3; ++i)
        workers << QtConcurrent::run(lookUps);
    // Even rounds write the emptied list and odd ones the custom list, 30 of each. Only this
    // thread writes and parses.
    for (int round = 0; round < 60; ++round) {
        writeCfg(round % 2 ? custom : empty);
        CoreUtil::parseSupportModelList(nullptr);
    }
    stop.storeRelease(1);
    // The lambda holds stop and wrong by reference, so the workers must end before the function
    // does. They only count mismatches; the verdict is given here on the test thread.
    for (QFuture<void> &w : workers)
        w.waitForFinished();
    QCOMPARE(wrong.loadAcquire(), 0);
}

QTEST_GUILESS_MAIN(TestModelFamily)
#include "tst_modelfamily.moc"

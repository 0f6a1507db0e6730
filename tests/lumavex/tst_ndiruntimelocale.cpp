// NdiRuntime in the languages Vantiro is used in: glibc words a dlopen error
// in the language of the process's messages, and a runtime the loader path
// lacks is still the usual case, no fault, when that is not English.
#include "TestLogCapture.h"

#include <NdiRuntime.h>

#include <QtTest>

#include <cerrno>
#include <clocale>
#include <cstring>

class TstNdiRuntimeLocale : public QObject
{
    Q_OBJECT

private slots:
    void missingRuntimeIsNoFault_data();
    void missingRuntimeIsNoFault();
};

namespace {
// The process's messages in `language` (LANGUAGE; none: English) for the
// scope's life, under the C.UTF-8 locale, which this machine has whatever
// else is installed; the locale and LANGUAGE as they were afterwards.
class MessageLanguage
{
public:
    explicit MessageLanguage(const QByteArray &language)
        : oldLocale(std::setlocale(LC_ALL, nullptr)), hadLanguage(qEnvironmentVariableIsSet("LANGUAGE")),
          oldLanguage(qgetenv("LANGUAGE"))
    {
        if (language.isEmpty())
            qunsetenv("LANGUAGE");
        else
            qputenv("LANGUAGE", language);
        // Also makes gettext forget the texts it translated before.
        set = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
    }
    ~MessageLanguage()
    {
        if (hadLanguage)
            qputenv("LANGUAGE", oldLanguage);
        else
            qunsetenv("LANGUAGE");
        std::setlocale(LC_ALL, oldLocale.constData());
    }
    MessageLanguage(const MessageLanguage &) = delete;
    MessageLanguage &operator=(const MessageLanguage &) = delete;

    bool set = false;

private:
    const QByteArray oldLocale;
    const bool hadLanguage;
    const QByteArray oldLanguage;
};
} // namespace

void TstNdiRuntimeLocale::missingRuntimeIsNoFault_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::newRow("English") << QByteArray();
    QTest::newRow("zh_TW") << QByteArrayLiteral("zh_TW");
    QTest::newRow("ko_KR") << QByteArrayLiteral("ko");
}

void TstNdiRuntimeLocale::missingRuntimeIsNoFault()
{
    QFETCH(QByteArray, language);
    const QLatin1String english("No such file or directory");
    const MessageLanguage scope(language);
    QVERIFY(scope.set);
    const QString missingText = QString::fromLocal8Bit(std::strerror(ENOENT));
    if (!language.isEmpty() && missingText == english)
        QSKIP("glibc has no messages in this language here");
    TestLogCapture capture;
    const NdiRuntime missing(QStringLiteral("libndi.so.9"));
    QVERIFY(!missing.isLoaded());
    const QString line = QStringLiteral("NdiRuntime::NdiRuntime ; libndi.so.9 not used: libndi.so.9: ");
    const QStringList said = capture.matching(line);
    QCOMPARE(said.size(), 1);
    // The reason is worded in the language asked for ...
    QVERIFY2(said.first().endsWith(missingText), qPrintable(said.first()));
    QCOMPARE(said.first().contains(english), language.isEmpty());
    // ... and the missing file is still only a level-7 line.
    QCOMPARE(capture.levelOf(line), 7);
}

QTEST_GUILESS_MAIN(TstNdiRuntimeLocale)
#include "tst_ndiruntimelocale.moc"

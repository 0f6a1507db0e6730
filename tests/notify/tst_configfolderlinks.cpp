// The user's configuration folder (~/.config) open to the operator's group,
// where Qt keeps the settings of the user scope and writes them by their
// paths: the consent to usage data ("Braxel/Vantiro.conf") and the file
// chooser's state, which Qt saves whenever a chooser closes
// ("QtProject.conf"). A member of the group puts a link at "Braxel" leading
// to a folder of theirs whose file says the operator agreed, or a link at
// "QtProject.conf" leading to a file of the operator's elsewhere. The
// consent is then never read from the attacker's file, and the chooser's
// state never written through the link; with the folder private both work as
// before. The operator runs as a uid of its own, the attacker plants as
// another (this program again, in child modes), so the test needs the
// machine's root.
#include "TwoUsersKit.h"

#include <FileChooser.h>
#include <GoogleAnalyticsManager.h>

#include <QApplication>
#include <QFileDialog>
#include <QtTest>

#include <iostream>

using namespace TwoUsersKit;

namespace {
const QByteArray Notes = "the operator's notes\n";
const QByteArray AgreedConsent = "[General]\nUserDataCollectAgree=1\n";

// Child mode of the operator: "consent" says "agree <0|1>"; "chooser" makes
// a file chooser and closes it (Qt saves its state) and says "closed".
int runAsOperator(const QStringList &arguments)
{
    const QString action = arguments.value(0);
    if (action == QLatin1String("consent")) {
        std::cout << "agree " << (GoogleAnalyticsManager::isUserDataCollectAgree() ? 1 : 0) << std::endl;
        return 0;
    }
    if (action == QLatin1String("chooser")) {
        {
            QFileDialog dialog(nullptr, QStringLiteral("Export"), QDir::homePath());
            FileChooser::applyLook(&dialog);
        }
        std::cout << "closed" << std::endl;
        return 0;
    }
    return 2;
}
} // namespace

class TestConfigFolderLinks : public QObject
{
    Q_OBJECT

private slots:
    void qtUserSettingsStayTheOperators_data();
    void qtUserSettingsStayTheOperators();
};

void TestConfigFolderLinks::qtUserSettingsStayTheOperators_data()
{
    // "~" is the operator's HOME, "%" the attacker's own folder (0777)
    // holding "Braxel/Vantiro.conf" with the consent given.
    QTest::addColumn<QString>("configMode");
    QTest::addColumn<QStringList>("link"); // the attacker's: where, to what ("" none)
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("stateFile"); // where the chooser's state is afterwards ("" not checked)
    QTest::newRow("config open to the group, Braxel a link: the consent")
        << "2775" << QStringList{"~/.config/Braxel", "%/Braxel"} << "consent"
        << "agree 0"
        << "";
    QTest::newRow("config open to the group, QtProject.conf a link: the chooser")
        << "2775" << QStringList{"~/.config/QtProject.conf", "~/notes.txt"} << "chooser"
        << "closed"
        << "~/.local/share/Vantiro/QtSettings/QtProject.conf";
    QTest::newRow("config private: the consent given") << "700" << QStringList() << "consent"
                                                       << "agree 1"
                                                       << "";
    QTest::newRow("config private: the chooser") << "700" << QStringList() << "chooser"
                                                 << "closed"
                                                 << "~/.config/QtProject.conf";
}

void TestConfigFolderLinks::qtUserSettingsStayTheOperators()
{
    QFETCH(QString, configMode);
    QFETCH(QStringList, link);
    QFETCH(QString, action);
    QFETCH(QString, said);
    QFETCH(QString, stateFile);
    TWO_USERS_SCENE(scene);
    QVERIFY(scene.makeFolder(QStringLiteral("home/.config"), OperatorUid, configMode.toUInt(nullptr, 8)));
    QVERIFY(scene.makeFile(QStringLiteral("home/notes.txt"), OperatorUid, 0600, Notes));
    QVERIFY(scene.makeFolder(QStringLiteral("theirs/Braxel"), AttackerUid, 0777));
    QVERIFY(scene.makeFile(QStringLiteral("theirs/Braxel/Vantiro.conf"), AttackerUid, 0666, AgreedConsent));
    if (link.isEmpty()) {
        // The operator's own consent.
        QVERIFY(scene.makeFolder(QStringLiteral("home/.config/Braxel"), OperatorUid, 0700));
        QVERIFY(scene.makeFile(QStringLiteral("home/.config/Braxel/Vantiro.conf"), OperatorUid, 0600,
                               AgreedConsent));
    } else {
        QVERIFY(scene.plant({QStringLiteral("link"), link.at(0), link.at(1)}));
    }

    QString output;
    QCOMPARE(scene.runAsOperator({action}, &output), 0);
    // The operator's notes and the attacker's files as they were.
    QCOMPARE(Scene::contents(scene.home() + QStringLiteral("/notes.txt")), Notes);
    QCOMPARE(Scene::contents(scene.path(QStringLiteral("theirs/Braxel/Vantiro.conf"))), AgreedConsent);
    QCOMPARE(QDir(scene.path(QStringLiteral("theirs/Braxel"))).entryList(QDir::Files),
             QStringList{QStringLiteral("Vantiro.conf")});
    QVERIFY2(output.contains(said), qPrintable(output));
    if (!stateFile.isEmpty()) {
        const QFileInfo state(scene.place(stateFile));
        QVERIFY2(state.isFile() && !state.isSymLink(), qPrintable(state.filePath()));
        QCOMPARE(state.ownerId(), OperatorUid);
        QVERIFY(Scene::contents(state.filePath()).contains("[FileDialog]"));
    }
}

int main(int argc, char **argv)
{
    return testMain<TestConfigFolderLinks, QApplication>(argc, argv, runAsOperator);
}

#include "tst_configfolderlinks.moc"

// FolderAcl: which named users and groups an access ACL lets write, read
// from the attribute's bytes (a table of well-formed and broken ones, and
// the bytes setfacl gave on this system's file systems), then the reading of
// a real folder's ACL through descriptors of both kinds CheckedFolder and
// HeldFolder hold, set with setfacl (Debian's acl package).
#include "AclKit.h"

#include <FolderAcl.h>

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Uids and gids no account uses.
constexpr uint OtherUid = 43261;
constexpr uint OtherGid = 43262;

using FolderAcl::Group;
using FolderAcl::GroupObj;
using FolderAcl::Mask;
using FolderAcl::Other;
using FolderAcl::User;
using FolderAcl::UserObj;

struct AclEntry
{
    quint16 tag;
    quint16 rights;
    quint32 id;
};

void appendLe(QByteArray *bytes, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes->append(char((value >> (8 * i)) & 0xff));
}

// The attribute's bytes: version, then each entry.
QByteArray attribute(const QList<AclEntry> &entries, quint32 version = 2)
{
    QByteArray bytes;
    appendLe(&bytes, version, 4);
    for (const AclEntry &entry : entries) {
        appendLe(&bytes, entry.tag, 2);
        appendLe(&bytes, entry.rights, 2);
        appendLe(&bytes, entry.id, 4);
    }
    return bytes;
}

// The entries every ACL has around its named ones: owner rwx, group and
// others nothing, and a mask of `mask` (none when negative).
QList<AclEntry> around(const QList<AclEntry> &named, int mask = 07)
{
    QList<AclEntry> entries{{UserObj, 07, 0xffffffff}};
    entries += named;
    entries << AclEntry{GroupObj, 0, 0xffffffff};
    if (mask >= 0)
        entries << AclEntry{Mask, quint16(mask), 0xffffffff};
    entries << AclEntry{Other, 0, 0xffffffff};
    return entries;
}

// "users a,b; groups c" or "not well formed".
QString described(const FolderAcl::Writers &writers)
{
    if (!writers.wellFormed)
        return QStringLiteral("not well formed");
    QStringList users;
    QStringList groups;
    for (const uint user : writers.users)
        users << QString::number(user);
    for (const uint group : writers.groups)
        groups << QString::number(group);
    return QStringLiteral("users %1; groups %2")
        .arg(users.join(QLatin1Char(',')), groups.join(QLatin1Char(',')));
}
} // namespace

class TstFolderAcl : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void writeProblemOfAFolder_data();
    void writeProblemOfAFolder();
};

void TstFolderAcl::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("writers");

    const QString none = QStringLiteral("users ; groups ");
    const QString broken = QStringLiteral("not well formed");
    QTest::newRow("a named user with write")
        << attribute(around({{User, 07, OtherUid}})) << QStringLiteral("users %1; groups ").arg(OtherUid);
    QTest::newRow("a named group with write")
        << attribute(around({{Group, 06, OtherGid}})) << QStringLiteral("users ; groups %1").arg(OtherGid);
    QTest::newRow("a named user and group, write only")
        << attribute(around({{User, 02, OtherUid}, {Group, 02, OtherGid}}))
        << QStringLiteral("users %1; groups %2").arg(OtherUid).arg(OtherGid);
    QTest::newRow("named entries without write")
        << attribute(around({{User, 05, OtherUid}, {Group, 04, OtherGid}})) << none;
    QTest::newRow("write the mask takes away")
        << attribute(around({{User, 07, OtherUid}, {Group, 07, OtherGid}}, 05)) << none;
    QTest::newRow("the mask alone (the named entries removed again)") << attribute(around({})) << none;
    QTest::newRow("the mask alone, with write") << attribute(around({}, 07)) << none;
    QTest::newRow("no entries") << attribute({}) << none;
    // As setfacl -m u:43241:rwx left it on a 0700 folder here.
    QTest::newRow("setfacl's bytes for a named user")
        << QByteArray::fromHex("0200000001000700ffffffff02000700e9a8000004000000ffffffff10000700ffffffff2000"
                               "0000ffffffff")
        << QStringLiteral("users 43241; groups ");

    const QByteArray whole = attribute(around({{User, 07, OtherUid}}));
    QTest::newRow("empty") << QByteArray() << broken;
    QTest::newRow("the version word cut") << whole.left(3) << broken;
    QTest::newRow("cut in an entry") << whole.left(whole.size() - 3) << broken;
    QTest::newRow("cut one byte short") << whole.left(whole.size() - 1) << broken;
    QTest::newRow("a byte too many") << whole + QByteArray(1, '\0') << broken;
    QTest::newRow("another version") << attribute(around({{User, 07, OtherUid}}), 1) << broken;
    QTest::newRow("an unknown kind of entry") << attribute(around({{0x40, 07, OtherUid}})) << broken;
    QTest::newRow("a right beyond read, write and search")
        << attribute(around({{User, 017, OtherUid}})) << broken;
    QTest::newRow("a named user without a mask") << attribute(around({{User, 07, OtherUid}}, -1)) << broken;
    QTest::newRow("two masks") << attribute(around({{Mask, 07, 0xffffffff}, {User, 07, OtherUid}})) << broken;
}

void TstFolderAcl::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, writers);
    QCOMPARE(described(FolderAcl::parse(bytes)), writers);
}

void TstFolderAcl::writeProblemOfAFolder_data()
{
    QTest::addColumn<QStringList>("setfacl"); // run on the folder, in turn; none: no ACL
    QTest::addColumn<QString>("problem");     // "{}": the folder's path
    QTest::newRow("no ACL") << QStringList() << QString();
    QTest::newRow("a named user with write")
        << QStringList{QStringLiteral("u:%1:rwx").arg(OtherUid)}
        << QStringLiteral("{} may be changed by user %1 through its ACL").arg(OtherUid);
    QTest::newRow("a named group with write")
        << QStringList{QStringLiteral("g:%1:rwx").arg(OtherGid)}
        << QStringLiteral("{} may be changed by the members of group %1 through its ACL").arg(OtherGid);
    QTest::newRow("a named user who may only read")
        << QStringList{QStringLiteral("u:%1:rx").arg(OtherUid)} << QString();
    QTest::newRow("the user himself named with write")
        << QStringList{QStringLiteral("u:%1:rwx").arg(::geteuid())} << QString();
    QTest::newRow("a named user with write, the mask without")
        << QStringList{QStringLiteral("u:%1:rwx").arg(OtherUid), QStringLiteral("m::rx")} << QString();
}

void TstFolderAcl::writeProblemOfAFolder()
{
    QFETCH(QStringList, setfacl);
    QFETCH(QString, problem);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString folder = scratch.filePath(QStringLiteral("f"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QFile::setPermissions(folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    for (const QString &entry : qAsConst(setfacl)) {
        const QString why = AclKit::setAcl({QStringLiteral("-m"), entry, folder});
        if (!AclKit::cannotRun(why, folder).isEmpty())
            QSKIP(qPrintable(AclKit::cannotRun(why, folder)));
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    problem.replace(QLatin1String("{}"), folder);

    // Held for reading, and held without reading rights (O_PATH), as a level
    // one may pass but not list is.
    for (const int kind : {O_RDONLY, O_PATH}) {
        const int fd = ::open(QFile::encodeName(folder).constData(), kind | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const QString said = FolderAcl::writeProblem(fd, folder);
        ::close(fd);
        QCOMPARE(said, problem);
    }
}

QTEST_GUILESS_MAIN(TstFolderAcl)
#include "tst_folderacl.moc"

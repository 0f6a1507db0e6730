// Fuzz target: an imported device-list file, read by both passes of
// DeviceListFile. Checks: every device taken has a port of 1..65535 in digits,
// texts within their lengths, a real IPv4 address or a valid host name (and the
// host-name state that goes with it), a readable MAC or none; every group has
// positive member ids only; every error entry has its form, and the readers
// count one refused line per entry. Then what was read
// is written again and read back, which must give the same records (text
// fields with the line breaks the writer turns into spaces).
#include "CoreUtil.h"
#include "DeviceListFile.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTextStream>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool digitsOnly(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString spaced(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char('|') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return text;
}

QString describe(const PTZDevice &d)
{
    return QStringList{d.cameraName,   d.cameraIP,
                       d.cameraMAC,    d.port,
                       d.loginAccount, d.password,
                       d.remark,       d.cameraModel,
                       d.firmwareVer,  QString::number(d.did),
                       d.hostName,     QString::number(d.hostNameType)}
        .join(QChar(0x1F));
}

struct Read
{
    DeviceList devices;
    QList<PTZGroup> groups;
    QString errors;
    int refused = 0;
};

Read readAll(const QByteArray &bytes)
{
    Read r;
    QBuffer buffer;
    buffer.setData(bytes);
    check(buffer.open(QIODevice::ReadOnly));
    int refusedDevices = -1;
    int refusedGroups = -1;
    check(DeviceListFile::readImportDevices(&buffer, r.devices, r.errors, &refusedDevices));
    check(DeviceListFile::readImportGroups(&buffer, r.groups, r.errors, &refusedGroups));
    check(refusedDevices >= 0 && refusedGroups >= 0);
    r.refused = refusedDevices + refusedGroups;
    return r;
}

void checkDevice(const PTZDevice &d)
{
    check(digitsOnly(d.port));
    const int port = d.port.toInt();
    check(port >= 1 && port <= 65535);
    check(d.cameraName.size() <= DeviceListFile::MaxNameLength);
    for (const QString *text : {&d.loginAccount, &d.password, &d.remark})
        check(text->size() <= DeviceListFile::MaxAccountLength);
    check(d.cameraModel.size() <= DeviceListFile::MaxModelLength);
    check(d.firmwareVer.size() <= DeviceListFile::MaxModelLength);
    check(d.did >= 0);
    check(d.cameraIP.isEmpty() ||
          (CoreUtil::isValidIPv4(d.cameraIP) && CoreUtil::normalizeIP(d.cameraIP) == d.cameraIP));
    static const QRegularExpression mac(QStringLiteral("^[0-9A-F]{2}(:[0-9A-F]{2}){5}$"));
    check(d.cameraMAC.isEmpty() || mac.match(d.cameraMAC).hasMatch());
    if (d.hostName.isEmpty()) {
        check(!d.cameraIP.isEmpty());
        check(d.hostNameType == USE_IP_MODE);
    } else {
        check(CoreUtil::isValidHostName(d.hostName));
        check(d.hostNameType == HOST_NAME_UNKNOWN);
    }
    for (const QString *text : {&d.cameraName, &d.cameraIP, &d.cameraMAC, &d.port, &d.loginAccount,
                                &d.password, &d.remark, &d.cameraModel, &d.firmwareVer})
        check(!text->contains(QLatin1Char('|')) && !text->contains(QLatin1Char('\n')));
}

void checkGroup(const PTZGroup &g)
{
    check(g.gid == 0);
    if (g.ownCamera.isEmpty())
        return;
    for (const QString &id : g.ownCamera.split(QLatin1Char(','))) {
        check(digitsOnly(id) && !id.startsWith(QLatin1Char('0')));
        bool ok = false;
        check(id.toInt(&ok) > 0 && ok);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const Read first = readAll(bytes);
    for (const PTZDevice &d : first.devices)
        checkDevice(d);
    for (const PTZGroup &g : first.groups)
        checkGroup(g);
    static const QRegularExpression entry(QStringLiteral(
        "^(Item=\\[[1-9][0-9]*\\],ErrorMsg=\\[(Data formate Error|Port format Error\\.|Hostname format "
        "Error\\.|"
        "IPAddress format Error\\.|The (camera name|camera account|camera password|remark|camera model|"
        "firmware version) is longer than (32|42|64) characters\\.)\\]|"
        "Group=\\[[0-9]+\\],ErrorMsg=\\[Data formate Error\\])$"));
    QStringList entries = first.errors.split(QLatin1Char('\n'));
    check(entries.takeLast().isEmpty());
    for (const QString &text : entries)
        check(entry.match(text).hasMatch());
    check(entries.size() == first.refused);

    // Written again (UTF-8 with its mark, as an export) and read back.
    QByteArray written("\xEF\xBB\xBF");
    {
        QTextStream stream(&written, QIODevice::Append);
        stream.setCodec("UTF-8");
        DeviceListFile::writeDeviceLines(stream, first.devices);
        DeviceListFile::writeGroupLines(stream, first.groups);
    }
    const Read second = readAll(written);
    check(second.errors.isEmpty());
    check(second.devices.size() == first.devices.size());
    check(second.groups.size() == first.groups.size());
    for (int i = 0; i < first.devices.size(); ++i) {
        PTZDevice expected = first.devices.at(i);
        for (QString *text : {&expected.cameraName, &expected.loginAccount, &expected.password,
                              &expected.remark, &expected.cameraModel, &expected.firmwareVer})
            *text = spaced(*text);
        check(describe(second.devices.at(i)) == describe(expected));
    }
    for (int i = 0; i < first.groups.size(); ++i) {
        check(second.groups.at(i).groupName == first.groups.at(i).groupName);
        check(second.groups.at(i).ownCamera == first.groups.at(i).ownCamera);
    }
    return 0;
}

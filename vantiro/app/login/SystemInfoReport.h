#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the program reports about the machine it runs on: program version,
// operating system, processor, graphics adapter, active IPv4 interfaces, the
// window layout and the languages, as statistics items with their log lines.
class SystemInfoReport
{
public:
    struct Item
    {
        QString key;
        QString value;
        QString logText; // empty: the item is queued without a log line
    };

    // Items in the order they are reported. resolution is the layout (720 or
    // 1080), languageSetting the value of Setting/Language (-1 when unset).
    static QList<Item> collect(int resolution, int languageSetting, int queryTimeoutMs);

    // Output of a query split at line breaks, empty parts dropped, each part
    // trimmed, joined with single blanks.
    static QString joinLines(const QString &output);
    // The processor, graphics adapter and graphics memory of this machine: wmic
    // queries on Windows, /proc and /sys elsewhere.
    static QString processorName(int queryTimeoutMs);
    static QString graphicsAdapter(int queryTimeoutMs);
    static QString graphicsMemory(int queryTimeoutMs);
    // "NetworkInterface%1" items for the interfaces that are up and not the
    // loopback, one per IPv4 address.
    static QList<Item> networkInterfaces();

private:
    static QString runQuery(const QString &commandLine, int timeoutMs);
    static QStringList drmDeviceFolders();
};

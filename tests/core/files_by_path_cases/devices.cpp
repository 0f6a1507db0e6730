// Devices that are no files open for writing without touching a path; a
// class of this code's own that is a QIODevice is judged by what it calls.
// clang-format off: the layout is part of the cases.
#include <QBuffer>
#include <QFile>
#include <QSerialPort>
#include <QTcpSocket>

class Tap : public QIODevice
{
public:
    void start()
    {
        open(QIODevice::WriteOnly);
    }
    qint64 readData(char *, qint64) override { return 0; }
    qint64 writeData(const char *, qint64 n) override { return n; }
};

class Sink : public QFile
{
public:
    void start()
    {
        open(QIODevice::WriteOnly); // expect: QFile::open for writing in Sink::start
    }
};

void devices(QByteArray &bytes, QSerialPort *serialPort, QTcpSocket &socket)
{
    QBuffer buffer(&bytes);
    serialPort->open(QIODevice::ReadWrite);
    buffer.open(QIODevice::WriteOnly);
    QBuffer(&bytes).open(QIODevice::WriteOnly);
    socket.open(QIODevice::ReadWrite);
}

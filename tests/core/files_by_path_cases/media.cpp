// Recordings written by a library that opens the file itself (marks as in
// qt.cpp).
// clang-format off: the layout is part of the cases.
#include <QMediaRecorder>
#include <QUrl>

extern "C" {
#include <libavformat/avio.h>
}

void media(AVIOContext **context, const char *url, int flags, QMediaRecorder &recorder, const QString &path)
{
    avio_open(context, url, AVIO_FLAG_WRITE); // expect: avio_open
    avio_open(context, url, AVIO_FLAG_READ);
    avio_open2(context, url, flags, nullptr, nullptr); // expect: avio_open2
    recorder.setOutputLocation(QUrl::fromLocalFile(path)); // expect: QMediaRecorder::setOutputLocation
}

// A camera's picture is saved at the location given, or by a name of Qt's
// own in the pictures folder when none is given (marks as in qt.cpp).
// clang-format off: the layout is part of the cases.
#include <QCameraImageCapture>

void take(QCameraImageCapture &capture, const QString &path)
{
    capture.capture(path); // expect: QCameraImageCapture::capture in take
    capture.capture(); // expect: QCameraImageCapture::capture
    capture.isReadyForCapture();
    capture.cancelCapture();
}

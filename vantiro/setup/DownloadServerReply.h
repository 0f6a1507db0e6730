#pragma once

#include <QByteArray>
#include <QString>

// What Vantiro takes from the download server's replies, without widgets or
// network: the file name a user manual is saved under, read from the reply's
// Content-Disposition header. (A model list reply is checked whole by
// CoreUtil::checkSupportModelList before it replaces the installed list.)
class DownloadServerReply
{
public:
    // The manual's file name in a Content-Disposition value: the plain
    // filename= parameter, unquoted, without further parameters, base name
    // only; empty when there is none or it is not a plain "*.pdf" name.
    static QString userManualFileName(const QByteArray &contentDisposition);
};

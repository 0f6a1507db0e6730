#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

class PTZDevice;

// The HTTP request of each sender-road kind for a camera: method, path by
// command dialect or model family, and whether it carries the Basic
// authorization header. Also builds the address (only ever the camera's own
// host and port) and the redacted form of a URL for log lines.
class CgiRequestBuilder
{
public:
    enum Method
    {
        Post = 0,
        Get = 1
    };

    // What to do for one request.
    struct Plan
    {
        bool supportedKind = false; // a kind of the sender road
        bool refused = false;       // unsupported model: answer 403, send nothing
        Method method = Get;
        QString pathAndQuery; // empty: the bare address
        bool withAuthorization = false;
        QString builderName; // "CgiSenderHandler::send..." for log lines
    };

    // R is the cache-busting random number appended where a path asks for it.
    static Plan planFor(int cgiType, const PTZDevice &device, quint32 random);

    // "http://" + address + ":" + port + path. The address is taken as a host
    // only, so no text in it can move the request (and its credentials) to
    // another host; an address or port that is not valid gives an invalid URL,
    // which the network layer refuses.
    static QUrl cameraUrl(const PTZDevice &device, const QString &pathAndQuery);
    // "Basic " + Base64 of the local 8-bit account ":" password.
    static QByteArray authorizationValue(const PTZDevice &device);
    // A request to the camera: no proxy credentials, no redirects followed.
    static QNetworkRequest networkRequest(const PTZDevice &device, const Plan &plan);

    // The URL as text with the user-info password and secret query values
    // (Authenticate=, any key holding "password", pwd=, passwd=) replaced by "***".
    static QString redactedUrl(const QUrl &url);
    static QString redactedUrl(const QString &urlText);
};

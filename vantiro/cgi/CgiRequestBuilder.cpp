/*
 * Decides what to ask a camera for a given request kind and turns that decision into a network
 * request. The sender thread first calls planFor, which looks up the command dialect and model
 * family from the camera's model text and returns a Plan. It then hands that Plan with the same
 * device to networkRequest, which adds the address and, where wanted, the Basic header. The Plan
 * has to be checked in between, because unsupported and refused plans carry no path. Nothing about
 * a camera is kept between calls, and the address goes through redactedUrl before the sender logs
 * it.
 */
#include "CgiRequestBuilder.h"

#include "CgiFunctionType.h"
#include "CoreUtil.h"
#include "ModelFamilies.h"
#include "PTZDevice.h"

#include <QRegularExpression>

namespace {

using Plan = CgiRequestBuilder::Plan;

// Sets supportedKind, which is what lets the sender go on with the plan; a default Plan is logged
// and dropped instead.
Plan plan(const char *builder, CgiRequestBuilder::Method method, const QString &path, bool auth)
{
    Plan p;
    p.supportedKind = true;
    p.method = method;
    p.pathAndQuery = path;
    p.withAuthorization = auth;
    p.builderName = QString::fromLatin1(builder);
    return p;
}

// supportedKind stays true so that the sender reaches its test of refused and reports
// ServiceUnavailableError. Were it false, the request would leave the sent record with no error
// signal.
Plan refused(const char *builder)
{
    Plan p;
    p.supportedKind = true;
    p.refused = true;
    p.builderName = QString::fromLatin1(builder);
    return p;
}

// Stream mode, NDI information and frame rate ask storks and webui cameras
// the same question; only the cgi-bin path differs.
Plan avQuestion(const char *builder, int dialect, const QString &cgiBinPath, bool cgiBinAuth,
                const QString &r)
{
    const auto G = CgiRequestBuilder::Get;
    switch (dialect) {
    case ModelFamilies::DialectStorks:
        return plan(builder, G, QStringLiteral("/storks/?cmd=get_av_cfg"), true);
    case ModelFamilies::DialectWebui:
        return plan(builder, G, QStringLiteral("/webui?Get=vdo_enc_stm,3&_=") + r, false);
    case ModelFamilies::DialectCgiBin:
        return plan(builder, G, cgiBinPath, cgiBinAuth);
    default:
        // An unknown dialect is not refused here, unlike for device information or a reset: the
        // empty path asks the bare address, without credentials.
        return plan(builder, G, QString(), false);
    }
}

} // namespace

// Most kinds are chosen by dialect, but the login check goes by family and reboot uses both. A new
// kind needs a case here and a line in the sender's dispatchLine, as the sender drops a kind that
// lacks either.
CgiRequestBuilder::Plan CgiRequestBuilder::planFor(int cgiType, const PTZDevice &device, quint32 random)
{
    const QString r = QString::number(random);
    const int dialect = CoreUtil::getCgiDialect(device.cameraModel);
    const int family = CoreUtil::getModelFamily(device.cameraModel);

    switch (cgiType) {
    case CGI_DEVICE_INFO: {
        const char *b = "CgiSenderHandler::sendGetDeviceInfo";
        switch (dialect) {
        case ModelFamilies::DialectStorks:
            return plan(b, Get, QStringLiteral("/storks/?cmd=get_sys_stat"), true);
        case ModelFamilies::DialectWebui:
            return plan(b, Get,
                        QStringLiteral("/webui?GetString=sys_cam_name,3,1&sys_serial,3,1&sys_fw_version,3,1&"
                                       "net_mac,3,1&_=") +
                            r,
                        false);
        case ModelFamilies::DialectCgiBin:
            return plan(b, Get,
                        QStringLiteral("/cgi-bin?GetString=sys_name&real_ipv4&net_mac&sys_fw_version&_=") + r,
                        true);
        default:
            // No dialect to ask in: answered as an unsupported model.
            return refused(b);
        }
    }
    case CGI_FACTORY_RESET: {
        const char *b = "CgiSenderHandler::sendFactoryReset";
        switch (dialect) {
        case ModelFamilies::DialectStorks:
            return plan(b, Post, QStringLiteral("/storks/?cmd=set_factory_default"), true);
        case ModelFamilies::DialectWebui:
            return plan(b, Get, QStringLiteral("/webui?OnePush=C_DEFAULT&") + r, false);
        case ModelFamilies::DialectCgiBin:
            return plan(b, Get, QStringLiteral("/cgi-bin?OnePush=d"), true);
        default:
            // A bare GET would "succeed" without resetting anything.
            return refused(b);
        }
    }
    case CGI_AUTHENTICATION_QUERY: {
        const char *b = "CgiSenderHandler::sendAuthorizationCGI";
        // Families 0, 3 and 5 have no path, so the credentials travel in the header alone. Family
        // 1 sends the password in the query as well: a&b becomes Authenticate=a%26b.
        switch (family) {
        case 1:
            // Percent-encoded so that a password holding '&', '#' or '%' stays
            // one query value.
            return plan(b, Get,
                        QStringLiteral("/webui?Authenticate=") +
                            QString::fromLatin1(QUrl::toPercentEncoding(device.password)) +
                            QStringLiteral("&_=") + r,
                        true);
        case 2:
        case 4:
        case 6:
            return plan(b, Get, QStringLiteral("/cgi-bin"), true);
        case 0:
        case 3:
        case 5:
            return plan(b, Get, QString(), true);
        default:
            return refused(b);
        }
    }
    case CGI_REBOOT: {
        const char *b = "CgiSenderHandler::sendRebootCGI";
        // Families 0 and 1 are settled before the dialect is looked at, so the cgi-bin command is
        // reached only by other families.
        if (family == 0)
            return plan(b, Get, QStringLiteral("/storks/?cmd=sys_reboot"), true);
        if (family == 1)
            return plan(b, Get, QStringLiteral("/webui?Set=reboot,3,1&1"), true);
        if (dialect == ModelFamilies::DialectCgiBin)
            return plan(b, Get, QStringLiteral("/cgi-bin?OnePush=!"), true);
        return refused(b);
    }
    case CGI_GET_STREAM_MODE:
        return avQuestion("CgiSenderHandler::sendGetStreamMode", dialect,
                          QStringLiteral("/cgi-bin?Get=sys_vdo_mode&_=") + r, true, r);
    case CGI_GET_NDI_INFO:
        return avQuestion("CgiSenderHandler::sendGetNDIInfo", dialect,
                          QStringLiteral("/cgi-bin?GetString=ndi_camera_id&ndi_group&_=") + r, true, r);
    // The cgi-bin path carries no random number here; r is still passed because the webui form of
    // the question ends with it.
    case CGI_GET_FRAME_RATE:
        return avQuestion("CgiSenderHandler::sendGetFrameRate", dialect,
                          QStringLiteral("/cgi-bin?Get=vdo_net_stm_fr,3"), true, r);
    default:
        return Plan();
    }
}

QUrl CgiRequestBuilder::cameraUrl(const PTZDevice &device, const QString &pathAndQuery)
{
    bool portOk = false;
    // Spaces around the number are accepted and base 10 is fixed: " 8080 " gives 8080, while an
    // empty text or "0x50" clears portOk.
    const int port = device.port.trimmed().toInt(&portOk, 10);
    if (device.cameraIP.isEmpty() || !portOk || port < 1 || port > 65535)
        return QUrl();

    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(device.cameraIP, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QUrl();
    url.setPort(port);
    // Path and query are set apart because setPath would encode the '?' as part of the path.
    // "/storks/?cmd=sys_reboot" splits into "/storks/" and "cmd=sys_reboot"; an empty text leaves
    // just host and port.
    const int queryAt = pathAndQuery.indexOf(QLatin1Char('?'));
    if (queryAt < 0) {
        url.setPath(pathAndQuery, QUrl::TolerantMode);
    } else {
        url.setPath(pathAndQuery.left(queryAt), QUrl::TolerantMode);
        // The '?' itself is skipped, since QUrl writes its own. An escape such as %26 stays
        // escaped, which keeps an encoded password in one value.
        url.setQuery(pathAndQuery.mid(queryAt + 1), QUrl::TolerantMode);
    }
    return url.isValid() ? url : QUrl();
}

QByteArray CgiRequestBuilder::authorizationValue(const PTZDevice &device)
{
    // Account "a" with password "b" gives "a:b", sent as "Basic YTpi".
    return QByteArrayLiteral("Basic ") +
           (device.loginAccount + QLatin1Char(':') + device.password).toLocal8Bit().toBase64();
}

QNetworkRequest CgiRequestBuilder::networkRequest(const PTZDevice &device, const Plan &plan)
{
    QNetworkRequest request(cameraUrl(device, plan.pathAndQuery));
    if (plan.withAuthorization)
        request.setRawHeader(QByteArrayLiteral("Authorization"), authorizationValue(device));
    // An empty POST body goes out as a form either way; saying so keeps the
    // network layer from warning on every factory reset.
    if (plan.method == Post)
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
    // The credentials are for this camera only: a redirect is a reply, never followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The redirect rule is set on the request as well as on the sender's manager, so it does not
    // depend on which manager sends it.
    return request;
}

QString CgiRequestBuilder::redactedUrl(const QUrl &url)
{
    QUrl copy = url;
    if (!copy.password().isEmpty())
        copy.setPassword(QStringLiteral("***"));
    // Full encoding keeps an '@', '&' or '#' inside a value escaped, so it cannot end a match
    // early in the text overload, which masks the query values.
    return redactedUrl(copy.toString(QUrl::FullyEncoded));
}

QString CgiRequestBuilder::redactedUrl(const QString &urlText)
{
    // Group 1 keeps the separator and key, and the value is dropped up to the next '&' or '#':
    // "?Authenticate=a%26b&_=7" becomes "?Authenticate=***&_=7". Keys match in any letter case.
    static const QRegularExpression secretValue(
        QStringLiteral("([?&](?:authenticate|[^=&#]*password[^=&#]*|passwd|pass|pwd)=)[^&#]*"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression userInfoPassword(QStringLiteral("(://[^/@:]*:)[^/@]*@"));
    QString text = urlText;
    text.replace(secretValue, QStringLiteral("\\1***"));
    text.replace(userInfoPassword, QStringLiteral("\\1***@"));
    return text;
}

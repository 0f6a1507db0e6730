// What a tile shows before video, without any widget: the status code of a
// camera by power, authorization and stream type, the picture, size, margin
// and text of each code in each layout at both resolutions, and the wait for
// a stream type that turns "no stream" into "Connecting...", and what a tile
// does for its camera (an NDI receiver, a status picture or an RTSP session).
#include <AppGlobals.h>
#include <NdiMessageType.h>
#include <PTZDevice.h>
#include <ViewPageResources.h>
#include <ViewTileStatus.h>

#include <QImage>
#include <QtTest>

namespace {

// Builds a camera record in memory, so that a test row can name just the fields the tile rules
// look at. With the default error code of 0, a state of DEVICE_AUTH_UNKNOW means that the camera
// has not answered yet; a row that needs an answer without a verdict has to pass a code other than
// 0.
PTZDevice camera(int did, int status, int auth, int streamType,
                 const QString &model = QStringLiteral("BX-S800"), int authErrorCode = 0)
{
    PTZDevice device;
    device.did = did;
    device.status = status;
    device.cameraModel = model;
    device.streamStatus = streamType;
    // State and error code go in together because the rules read them as a pair: unknown with code
    // 0 is still waiting, while unknown with code 201 is an answer.
    device.setAuthStatus(auth, authErrorCode);
    return device;
}

} // namespace

// Each test slot with a matching _data slot runs once per row of its table, and a failed check
// ends that row alone. Most rules under test are static and depend on the record, the layout and
// appResolution. The wait for a stream type is the state held in a ViewTileStatus object, so tests
// that involve it build their own object and cannot pass a wait on to one another.
class TstViewTileStatus : public QObject
{
    Q_OBJECT

private slots:
    // The status pictures are in the view's resources.
    void initTestCase() { ViewPageResources::ensure(); }
    // Runs after each row too, also when the row failed. pictures() changes the global
    // appResolution, and without this reset a 720 row would leave its sizes and paths to whatever
    // test comes next.
    void cleanup() { appResolution = 1080; }

    // The code expected from the record alone, with no wait for a stream type, and whether the
    // camera can be viewed. The enum values are cast to int because QtTest compares the type of a
    // value with that of its column, and these columns are int.
    void defaultStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("auth");
        QTest::addColumn<int>("streamType");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("viewable");
        const QString cam = QStringLiteral("BX-S800");
        const QString ndi = QString::fromLatin1(PTZDevice::NdiModel);
        QTest::newRow("off") << 0 << int(DEVICE_AUTH_SUCCESS) << int(DEVICE_STREAM_ONLY) << cam
                             << int(ViewTileStatus::Off) << false;
        // Unavailable is the starting code of a camera that can stream: the tile shows it until
        // video arrives, so it goes together with viewable being true here.
        QTest::newRow("on with a stream") << 1 << int(DEVICE_AUTH_SUCCESS) << int(DEVICE_STREAM_ONLY) << cam
                                          << int(ViewTileStatus::Unavailable) << true;
        QTest::newRow("on over NDI") << 1 << int(DEVICE_AUTH_SUCCESS) << int(DEVICE_STREAM_NDI) << cam
                                     << int(ViewTileStatus::Unavailable) << true;
        // A camera on USB only is on and authorised but has nothing to show over the network,
        // which is why it gets NoStream and not Unavailable.
        QTest::newRow("USB only") << 1 << int(DEVICE_AUTH_SUCCESS) << int(DEVICE_USB_ONLY) << cam
                                  << int(ViewTileStatus::NoStream) << false;
        QTest::newRow("stream type unknown") << 1 << int(DEVICE_AUTH_SUCCESS) << int(DEVICE_STREAM_UNKNOW) << cam
                                             << int(ViewTileStatus::NoStream) << false;
        QTest::newRow("wrong account") << 1 << int(DEVICE_AUTH_FAIL) << int(DEVICE_STREAM_ONLY) << cam
                                       << int(ViewTileStatus::WrongAccount) << false;
        // The record has the unknown state and the default error code 0, so the question is still
        // open. The tile says Connecting and the camera is not viewable yet, although its stream
        // type is known.
        QTest::newRow("authorization not answered yet")
            << 1 << int(DEVICE_AUTH_UNKNOW) << int(DEVICE_STREAM_ONLY) << cam
            << int(ViewTileStatus::Connecting) << false;
        // Both rules would match this record. Power is looked at before the account, so the tile
        // shows Off and not WrongAccount.
        QTest::newRow("off and wrong account") << 0 << int(DEVICE_AUTH_FAIL) << int(DEVICE_STREAM_ONLY) << cam
                                               << int(ViewTileStatus::Off) << false;
        // The model name alone makes a record an NDI source. Status 0, a failed authorization and
        // an unknown stream type would each give another code for a camera, but here the result
        // stays Unavailable.
        QTest::newRow("NDI source, whatever its state")
            << 0 << int(DEVICE_AUTH_FAIL) << int(DEVICE_STREAM_UNKNOW) << ndi << int(ViewTileStatus::Unavailable)
            << false;
    }
    void defaultStatus()
    {
        QFETCH(int, status);
        QFETCH(int, auth);
        QFETCH(int, streamType);
        QFETCH(QString, model);
        QFETCH(int, code);
        QFETCH(bool, viewable);
        // Both functions are static, so this checks the rules with no wait in play; tilePlan()
        // covers the same rules with one.
        QCOMPARE(ViewTileStatus::defaultStatusOf(camera(7, status, auth, streamType, model)), code);
        QCOMPARE(ViewTileStatus::isViewable(camera(7, status, auth, streamType, model)), viewable);
    }

    // Picture, size and margin for a code in a layout. Size follows the layout and the resolution,
    // while the margin also depends on the code, so rows that share a picture can still differ in
    // their margin.
    void pictures_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("margin");
        // The lambda takes code and layout as plain int, so the enum values convert at the call
        // and the rows need no casts of their own.
        const auto row = [](const char *name, int resolution, int code, int layout, const char *path, QSize size,
                            int margin) {
            QTest::newRow(name) << resolution << code << layout << QString::fromLatin1(path) << size << margin;
        };
        row("off, one", 1080, ViewTileStatus::Off, ViewTileStatus::OneLayout, ":/picture/Picture/Offline_1ch.png",
            QSize(1125, 680), 40);
        row("unavailable, four", 1080, ViewTileStatus::Unavailable, ViewTileStatus::FourLayout,
            ":/picture/Picture/streaming_unavailable_4ch.png", QSize(561, 316), 30);
        // The same picture and size as "unavailable, four", but a margin of 25 where that row has
        // 30: NoStream has margins of its own.
        row("no stream, four", 1080, ViewTileStatus::NoStream, ViewTileStatus::FourLayout,
            ":/picture/Picture/streaming_unavailable_4ch.png", QSize(561, 316), 25);
        row("not in split view, sixteen", 1080, ViewTileStatus::NotInSplitView, ViewTileStatus::SixteenLayout,
            ":/picture/Picture/streaming_unavailable_16ch.png", QSize(280, 145), 15);
        row("refused, four", 1080, ViewTileStatus::Refused, ViewTileStatus::FourLayout,
            ":/picture/Picture/streaming_unavailable_4ch.png", QSize(561, 316), 30);
        row("no shared memory, sixteen", 1080, ViewTileStatus::NoSharedMemory, ViewTileStatus::SixteenLayout,
            ":/picture/Picture/streaming_unavailable_16ch.png", QSize(280, 145), 15);
        row("connecting, sixteen", 1080, ViewTileStatus::Connecting, ViewTileStatus::SixteenLayout,
            ":/picture/Picture/connecting_16ch.png", QSize(280, 145), 15);
        // NoStream again has its own margin: 35 in the single layout, where Off has 40.
        row("no stream, one", 1080, ViewTileStatus::NoStream, ViewTileStatus::OneLayout,
            ":/picture/Picture/streaming_unavailable_1ch.png", QSize(1125, 680), 35);
        row("wrong account, one at 720", 720, ViewTileStatus::WrongAccount, ViewTileStatus::OneLayout,
            ":/picture720p/Picture_720p/wrong_acc_pw_1ch.png", QSize(732, 452), 40);
        // Unauthorized shares the wrong-account picture; the two codes differ in their text, as
        // texts_data() shows.
        row("unauthorized, four at 720", 720, ViewTileStatus::Unauthorized, ViewTileStatus::FourLayout,
            ":/picture720p/Picture_720p/wrong_acc_pw_4ch.png", QSize(365, 219), 30);
        row("no stream, sixteen at 720", 720, ViewTileStatus::NoStream, ViewTileStatus::SixteenLayout,
            ":/picture720p/Picture_720p/streaming_unavailable_16ch.png", QSize(102, 57), 10);
        // Video has no status picture, so the path is empty, yet size and margin still answer for
        // the layout: 1125 by 680 and 40, the same as for Off.
        row("video has no picture", 1080, ViewTileStatus::Video, ViewTileStatus::OneLayout, "", QSize(1125, 680),
            40);
        // Layout 3 is outside the three tile layouts. The expected size is a default QSize, which
        // is -1 by -1 and therefore invalid, not a size of 0 by 0; the margin is 0.
        row("the NDI page has none", 1080, ViewTileStatus::Off, 3, "", QSize(), 0);
    }
    void pictures()
    {
        QFETCH(int, resolution);
        QFETCH(int, code);
        QFETCH(int, layout);
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(int, margin);
        // Has to come before the three calls below, since path, size and margin are worked out for
        // the resolution in force at the time of the call.
        appResolution = resolution;
        QCOMPARE(ViewTileStatus::picturePath(code, layout), path);
        QCOMPARE(ViewTileStatus::pictureSize(layout), size);
        QCOMPARE(ViewTileStatus::margin(code, layout), margin);
        // The rows for Video and for layout 3 expect an empty path, so there is no image to load
        // for them.
        if (!path.isEmpty()) {
            // The picture is in the program's resources at the size it is shown.
            const QImage picture(path);
            // QImage reports a missing or unreadable file by being null. Checking that first makes
            // the failure name the path instead of showing a puzzling size of 0 by 0.
            QVERIFY2(!picture.isNull(), qPrintable(path));
            QCOMPARE(picture.size(), size);
        }
    }

    // The wording of each code, compared letter by letter, so a changed text in ViewTileStatus has
    // to be changed here as well.
    void texts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("off") << int(ViewTileStatus::Off) << QStringLiteral("Off");
        QTest::newRow("unavailable") << int(ViewTileStatus::Unavailable) << QStringLiteral("Streaming Unavailable");
        QTest::newRow("connecting") << int(ViewTileStatus::Connecting) << QStringLiteral("Connecting...");
        QTest::newRow("wrong account") << int(ViewTileStatus::WrongAccount)
                                       << QStringLiteral("Incorrect Camera Account or Password");
        QTest::newRow("unauthorized") << int(ViewTileStatus::Unauthorized)
                                      << QStringLiteral("Unauthorized camera account or password");
        QTest::newRow("no stream") << int(ViewTileStatus::NoStream)
                                   << QStringLiteral("Livestream unavailable, incorrect camera video mode");
        QTest::newRow("not in split view") << int(ViewTileStatus::NotInSplitView)
                                           << QStringLiteral("This model is not available for 4 and 16 Split Screen.");
        QTest::newRow("refused") << int(ViewTileStatus::Refused)
                                 << QStringLiteral("Video refused for safety reasons");
        QTest::newRow("no shared memory")
            << int(ViewTileStatus::NoSharedMemory)
            << QStringLiteral("No shared memory left on this computer for the video");
        // Video expects an empty text, as the tile then shows the stream itself. QCOMPARE treats a
        // null and an empty QString as equal, so either one passes.
        QTest::newRow("video") << int(ViewTileStatus::Video) << QString();
        // The number 6 stands for a code without a text. Such a code has to give an empty string,
        // not the text of some other status.
        QTest::newRow("unknown") << 6 << QString();
    }
    void texts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(ViewTileStatus::text(code), text);
    }

    // An NDI receiver's failure shows why where its code says more than that
    // the stream is unavailable.
    void ofNdiFailure_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("status");
        // A plain 0 is used here because a lost link comes without a message type of its own; it
        // ends in the general Unavailable.
        QTest::newRow("link lost") << 0 << int(ViewTileStatus::Unavailable);
        QTest::newRow("no frame") << int(Frame_Type_None) << int(ViewTileStatus::Unavailable);
        QTest::newRow("error frame") << int(Frame_Type_Error) << int(ViewTileStatus::Unavailable);
        QTest::newRow("size change") << int(Video_Size_Change) << int(ViewTileStatus::Unavailable);
        // Refused and NoSharedMemory are the two outcomes in this table that get their own status,
        // because their texts tell the user more than that the stream is missing.
        QTest::newRow("refused") << int(Video_Refused) << int(ViewTileStatus::Refused);
        QTest::newRow("no shared memory") << int(Segment_Unavailable) << int(ViewTileStatus::NoSharedMemory);
        // A code the mapping has no entry for falls back to Unavailable, so a new message type
        // still gives the tile a valid status.
        QTest::newRow("unknown") << 77 << int(ViewTileStatus::Unavailable);
    }
    void ofNdiFailure()
    {
        QFETCH(int, code);
        QFETCH(int, status);
        QCOMPARE(ViewTileStatus::ofNdiFailure(code), status);
    }

    // What a tile does for its camera, in every layout: the rules apply in
    // order (NDI source, power, account, stream type), and the status picture
    // of a tile without a stream waits with the camera's stream type.
    void tilePlan_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("auth");
        QTest::addColumn<int>("streamType");
        QTest::addColumn<QString>("model");
        // Whether the camera is marked as waiting for its stream type before the plan is made. The
        // wait is kept in the ViewTileStatus object and not in the record, hence a column of its
        // own.
        QTest::addColumn<bool>("awaited");
        QTest::addColumn<int>("kind");
        // The status code that goes with the plan, or -1 for the kinds that open a receiver or a
        // session and so have no status picture to draw.
        QTest::addColumn<int>("code");
        using Plan = ViewTileStatus::TilePlan;
        const QString cam = QStringLiteral("BX-S800");
        const QString ndi = QString::fromLatin1(PTZDevice::NdiModel);
        // Takes the kind as Plan::Kind, so that a row cannot swap kind and code unnoticed, and
        // casts it to int just for the column.
        const auto row = [](const char *name, int status, int auth, int streamType, const QString &model,
                            bool awaited, Plan::Kind kind, int code) {
            QTest::newRow(name) << status << auth << streamType << model << awaited << int(kind) << code;
        };
        // Everything that could hold a camera back is set at once: off, refused, type unknown and
        // awaited. The NDI source rule comes first, so none of it counts.
        row("NDI source, off and refused", 0, DEVICE_AUTH_FAIL, DEVICE_STREAM_UNKNOW, ndi, true, Plan::NdiSourceTile,
            -1);
        row("NDI source, on", 1, DEVICE_AUTH_SUCCESS, DEVICE_STREAM_ONLY, ndi, false, Plan::NdiSourceTile, -1);
        row("off, with a stream", 0, DEVICE_AUTH_SUCCESS, DEVICE_STREAM_ONLY, cam, false, Plan::PoweredOffTile,
            ViewTileStatus::Off);
        row("off and refused", 0, DEVICE_AUTH_FAIL, DEVICE_STREAM_ONLY, cam, false, Plan::PoweredOffTile,
            ViewTileStatus::Off);
        // Power is decided before the stream type. A wait that is still running when the camera
        // goes off therefore must not turn Off into Connecting.
        row("off, stream type awaited", 0, DEVICE_AUTH_SUCCESS, DEVICE_STREAM_UNKNOW, cam, true,
            Plan::PoweredOffTile, ViewTileStatus::Off);
        // Status 2 is standby and is planned just like status 0; a value other than 0 is thus not
        // enough to count as on.
        row("standby", 2, DEVICE_AUTH_SUCCESS, DEVICE_STREAM_ONLY, cam, false, Plan::PoweredOffTile,
            ViewTileStatus::Off);
        row("authorization not answered yet", 1, DEVICE_AUTH_UNKNOW, DEVICE_STREAM_ONLY, cam, false,
            Plan::AccountTile, ViewTileStatus::Connecting);
        row("wrong account", 1, DEVICE_AUTH_FAIL, DEVICE_STREAM_ONLY, cam, false, Plan::AccountTile,
            ViewTileStatus::WrongAccount);
        // The account rule comes before the stream type, so the failed log-in shows even while a
        // wait would otherwise give Connecting.
        row("wrong account before the stream type", 1, DEVICE_AUTH_FAIL, DEVICE_STREAM_UNKNOW, cam, true,
            Plan::AccountTile, ViewTileStatus::WrongAccount);
        // AccountTile covers the open question as well as the refusal. USB only would lead to
        // NoStream, but that is not looked at until the camera has authorised the user.
        row("authorization not answered yet, USB only", 1, DEVICE_AUTH_UNKNOW, DEVICE_USB_ONLY, cam, false,
            Plan::AccountTile, ViewTileStatus::Connecting);
        row("stream type unknown", 1, DEVICE_AUTH_SUCCESS, DEVICE_STREAM_UNKNOW, cam, false, Plan::NoStreamTile,
            ViewTileStatus::NoStream);
        // The same record as in the row above, now with a wait: the kind stays NoStreamTile and
        // just the code moves from NoStream to Connecting.
        row("stream type awaited", 1, DEVICE_AUTH_SUCCESS, DEVICE_STREAM_UNKNOW, cam, true, Plan::NoStreamTile,
            ViewTileStatus::Connecting);
        row("USB only", 1, DEVICE_AUTH_SUCCESS, DEVICE_USB_ONLY, cam, false, Plan::NoStreamTile,
            ViewTileStatus::NoStream);
        // USB only is a known type, so there is nothing left to wait for and the code stays
        // NoStream despite the wait.
        row("USB only, awaited", 1, DEVICE_AUTH_SUCCESS, DEVICE_USB_ONLY, cam, true, Plan::NoStreamTile,
            ViewTileStatus::NoStream);
        row("streams over NDI", 1, DEVICE_AUTH_SUCCESS, DEVICE_STREAM_NDI, cam, false, Plan::NdiStreamTile, -1);
        row("streams RTSP", 1, DEVICE_AUTH_SUCCESS, DEVICE_STREAM_ONLY, cam, false, Plan::RtspStreamTile, -1);
        // A camera that streams over both RTSP and USB is opened by RTSP. The wait is set here to
        // show that a known streaming type overrides it.
        row("streams RTSP and USB", 1, DEVICE_AUTH_SUCCESS, DEVICE_STREAM_USB, cam, true, Plan::RtspStreamTile, -1);
        // StatusUpdating is neither 0 nor 1. It has to count as on, otherwise a camera would lose
        // its picture for the length of a firmware update.
        row("updating its firmware is on", PTZDevice::StatusUpdating, DEVICE_AUTH_SUCCESS, DEVICE_STREAM_ONLY, cam,
            false, Plan::RtspStreamTile, -1);
    }
    void tilePlan()
    {
        QFETCH(int, status);
        QFETCH(int, auth);
        QFETCH(int, streamType);
        QFETCH(QString, model);
        QFETCH(bool, awaited);
        QFETCH(int, kind);
        QFETCH(int, code);
        // A new object for each row starts without any waits, which is also why
        // setStreamModeAwaited() below must report a change.
        ViewTileStatus tiles;
        const PTZDevice device = camera(9, status, auth, streamType, model);
        if (awaited)
            QVERIFY(tiles.setStreamModeAwaited(device.did, true));
        const ViewTileStatus::TilePlan plan = tiles.tilePlan(device);
        QCOMPARE(int(plan.kind), kind);
        QCOMPARE(plan.code, code);
        // A camera that is not an NDI source streams exactly when it is viewable.
        const bool streams =
            plan.kind == ViewTileStatus::TilePlan::NdiStreamTile || plan.kind == ViewTileStatus::TilePlan::RtspStreamTile;
        if (!device.isNdiSource())
            QCOMPARE(streams, ViewTileStatus::isViewable(device));
        // Another camera's wait changes nothing.
        ViewTileStatus others;
        // The wait is set for camera 10 while the plan is asked for camera 9, which shows that
        // waits are looked up by the camera's did.
        QVERIFY(others.setStreamModeAwaited(device.did + 1, true));
        const ViewTileStatus::TilePlan unaffected = others.tilePlan(device);
        QCOMPARE(int(unaffected.kind), kind);
        // Connecting has two causes. With NoStreamTile it comes from the wait for the stream type,
        // with AccountTile from the open authorization, so the code alone could not tell which
        // rows depend on the wait.
        const bool streamTypeWait =
            kind == ViewTileStatus::TilePlan::NoStreamTile && code == ViewTileStatus::Connecting;
        // For "stream type awaited" the object without a wait for this camera has to say NoStream.
        // For "authorization not answered yet" it still says Connecting, since that does not hang
        // on a stream type.
        QCOMPARE(unaffected.code, streamTypeWait ? int(ViewTileStatus::NoStream) : code);
    }

    // A camera that is on blames its account only once it answered the
    // authorization question: until an answer is in its record (state
    // unknown, no error code) its tile waits as "Connecting...". Whatever the
    // camera answered stays on the tile until its next answer.
    void authorizationAnswer_data()
    {
        // Here state and error code vary together, because an unknown state has two meanings: no
        // answer so far with code 0, and a failed attempt with another code.
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("auth");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<int>("code");
        const auto row = [](const char *name, int status, int auth, int errorCode, int code) {
            QTest::newRow(name) << status << auth << errorCode << code;
        };
        row("on, not answered yet", 1, DEVICE_AUTH_UNKNOW, 0, ViewTileStatus::Connecting);
        // The state is still unknown, but code 201 shows that the camera has replied. The tile
        // therefore stops waiting and says Unauthorized instead of Connecting.
        row("on, refused as forbidden (403)", 1, DEVICE_AUTH_UNKNOW, 201, ViewTileStatus::Unauthorized);
        row("on, the question timed out", 1, DEVICE_AUTH_UNKNOW, 4, ViewTileStatus::Unauthorized);
        // A state of DEVICE_AUTH_FAIL is an answer by itself, so a code of 0 does not turn it back
        // into a wait.
        row("on, wrong account (401)", 1, DEVICE_AUTH_FAIL, 0, ViewTileStatus::WrongAccount);
        row("on, authorised", 1, DEVICE_AUTH_SUCCESS, 0, ViewTileStatus::Unavailable);
        // An off camera cannot answer, so its unanswered record must not show Connecting for as
        // long as it stays off.
        row("off, not answered yet", 0, DEVICE_AUTH_UNKNOW, 0, ViewTileStatus::Off);
        row("standby, not answered yet", 2, DEVICE_AUTH_UNKNOW, 0, ViewTileStatus::Off);
    }
    void authorizationAnswer()
    {
        QFETCH(int, status);
        QFETCH(int, auth);
        QFETCH(int, errorCode);
        QFETCH(int, code);
        // The stream type is fixed to one that streams, so a Connecting in this test can come from
        // nothing but the open authorization.
        const PTZDevice device =
            camera(11, status, auth, DEVICE_STREAM_ONLY, QStringLiteral("BX-S800"), errorCode);
        QCOMPARE(ViewTileStatus::defaultStatusOf(device), code);
        // Ties the predicate to the code in both directions. It also has to be false for the off
        // and standby rows, whose unanswered records give Off, so it must look at the power state
        // as well.
        QCOMPARE(ViewTileStatus::awaitsAuthorizationAnswer(device), code == ViewTileStatus::Connecting);
        // With no waits set, the object has to agree with the static defaultStatusOf(). Being
        // const, it also shows that asking for a status or a plan changes nothing.
        const ViewTileStatus tiles;
        QCOMPARE(tiles.statusBeforeStream(device), code);
        const ViewTileStatus::TilePlan plan = tiles.tilePlan(device);
        // The other rows are left out because they lead to other kinds: off and standby are
        // powered-off tiles, and an authorised camera gets a stream plan whose code is -1 and not
        // the Unavailable expected above.
        if (status == 1 && auth != DEVICE_AUTH_SUCCESS) {
            QCOMPARE(int(plan.kind), int(ViewTileStatus::TilePlan::AccountTile));
            QCOMPARE(plan.code, code);
        }
        // An NDI source is never asked: its receiver decides.
        const PTZDevice source =
            camera(12, status, auth, DEVICE_STREAM_ONLY, QString::fromLatin1(PTZDevice::NdiModel), errorCode);
        QVERIFY(!ViewTileStatus::awaitsAuthorizationAnswer(source));
    }

    // A tile drawn for one record is drawn again for the other: another
    // state, or the first answer (an error code) while it stays unknown.
    void authorizationDiffers_data()
    {
        // The pair a tile was drawn with and the pair now in the record. The error code counts
        // while the state is unknown on both sides; between two known states it makes no
        // difference.
        QTest::addColumn<int>("shownAuth");
        QTest::addColumn<int>("shownCode");
        QTest::addColumn<int>("auth");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("differs");
        QTest::newRow("same, not answered")
            << int(DEVICE_AUTH_UNKNOW) << 0 << int(DEVICE_AUTH_UNKNOW) << 0 << false;
        QTest::newRow("first answer, forbidden")
            << int(DEVICE_AUTH_UNKNOW) << 0 << int(DEVICE_AUTH_UNKNOW) << 201 << true;
        // Codes 201 and 4 both show Unauthorized, yet they count as different: the comparison is
        // made on the records and not on the text they lead to.
        QTest::newRow("another failure")
            << int(DEVICE_AUTH_UNKNOW) << 201 << int(DEVICE_AUTH_UNKNOW) << 4 << true;
        QTest::newRow("same failure")
            << int(DEVICE_AUTH_UNKNOW) << 4 << int(DEVICE_AUTH_UNKNOW) << 4 << false;
        QTest::newRow("authorised") << int(DEVICE_AUTH_UNKNOW) << 0 << int(DEVICE_AUTH_SUCCESS) << 0 << true;
        QTest::newRow("refused") << int(DEVICE_AUTH_SUCCESS) << 0 << int(DEVICE_AUTH_FAIL) << 0 << true;
        // Both states are DEVICE_AUTH_FAIL, so the codes 0 and 403 are not compared and the tile
        // does not have to be drawn again.
        QTest::newRow("still refused, other code")
            << int(DEVICE_AUTH_FAIL) << 0 << int(DEVICE_AUTH_FAIL) << 403 << false;
    }
    void authorizationDiffers()
    {
        QFETCH(int, shownAuth);
        QFETCH(int, shownCode);
        QFETCH(int, auth);
        QFETCH(int, code);
        QFETCH(bool, differs);
        const QString model = QStringLiteral("BX-S800");
        // Both records have the same did, power, stream type and model, so a difference can come
        // from the authorization fields alone.
        const PTZDevice shown = camera(13, 1, shownAuth, DEVICE_STREAM_ONLY, model, shownCode);
        const PTZDevice device = camera(13, 1, auth, DEVICE_STREAM_ONLY, model, code);
        QCOMPARE(ViewTileStatus::authorizationDiffers(shown, device), differs);
        // The result must not depend on which record is the drawn one, so each row is checked in
        // both directions.
        QCOMPARE(ViewTileStatus::authorizationDiffers(device, shown), differs);
    }

    // Follows one object through setting and ending waits for three cameras: 3 with an unknown
    // type, 4 on USB only and 5 switched off. Waits are recorded for all three, but just camera 3
    // has a status that changes with them.
    void awaitedStreamTypeShowsConnecting()
    {
        ViewTileStatus status;
        const PTZDevice unknown = camera(3, 1, DEVICE_AUTH_SUCCESS, DEVICE_STREAM_UNKNOW);
        const PTZDevice usbOnly = camera(4, 1, DEVICE_AUTH_SUCCESS, DEVICE_USB_ONLY);
        const PTZDevice off = camera(5, 0, DEVICE_AUTH_SUCCESS, DEVICE_STREAM_UNKNOW);
        // Static, so it answers from the record whether a wait would be visible, without knowing
        // if there is one. It needs a camera that is on, authorised and of unknown stream type.
        QVERIFY(ViewTileStatus::showsStreamModeWait(unknown));
        QVERIFY(!ViewTileStatus::showsStreamModeWait(usbOnly));
        QVERIFY(!ViewTileStatus::showsStreamModeWait(off));
        QCOMPARE(status.statusBeforeStream(unknown), int(ViewTileStatus::NoStream));

        // The return value tells whether the set of waits changed, not whether the camera is
        // waiting. That is why the same call gives false the second time, while
        // isStreamModeAwaited() stays true.
        QVERIFY(status.setStreamModeAwaited(3, true));
        QVERIFY(!status.setStreamModeAwaited(3, true)); // no change the second time
        QVERIFY(status.isStreamModeAwaited(3));
        QCOMPARE(status.statusBeforeStream(unknown), int(ViewTileStatus::Connecting));
        // USB only is a known type, and an off camera is off, awaited or not.
        QVERIFY(status.setStreamModeAwaited(4, true));
        QCOMPARE(status.statusBeforeStream(usbOnly), int(ViewTileStatus::NoStream));
        QVERIFY(status.setStreamModeAwaited(5, true));
        QCOMPARE(status.statusBeforeStream(off), int(ViewTileStatus::Off));

        // Ending a wait reports a change in the same way, and the tile goes back from Connecting
        // to NoStream.
        QVERIFY(status.setStreamModeAwaited(3, false));
        QVERIFY(!status.setStreamModeAwaited(3, false));
        QVERIFY(!status.isStreamModeAwaited(3));
        QCOMPARE(status.statusBeforeStream(unknown), int(ViewTileStatus::NoStream));
        // The wait of camera 4 is still there, so ending the one of camera 3 did not clear the
        // whole set.
        QVERIFY(status.isStreamModeAwaited(4));
    }
};

// Sets up a QCoreApplication without a GUI. That is enough because the pictures are loaded as
// QImage; QPixmap would need a QGuiApplication.
QTEST_GUILESS_MAIN(TstViewTileStatus)
#include "tst_viewtilestatus.moc"

// vantiro-devicedb: puts cameras and groups into Vantiro's database the way
// the program stores them (through its data model), and lists what is there.
// Meant for trying Vantiro with simulated cameras before the setup pages
// exist; run it while Vantiro is not running, as the same user. ADDRESS is
// an IPv4 address in dotted form.
//
//   vantiro-devicedb add NAME ADDRESS [--model M] [--port P] [--account A]
//                        [--password W] [--group G]
//   vantiro-devicedb list
//
// Power, authorization and stream state are not stored: the main page's
// monitoring learns them from the cameras, and so the model, MAC and firmware
// of a camera added without --model.
#include <CameraTexts.h>
#include <DBManager.h>
#include <DataHandler.h>
#include <EditType.h>
#include <PTZDevice.h>
#include <PTZGroup.h>
#include <PTZOrder.h>
#include <TemplateUtil.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTextStream>

#include <cstdio>

namespace {
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

int groupId(DataHandler *model, const QString &name)
{
    for (const PTZGroup &group : model->getPTZGroupList()) {
        if (group.groupName == name)
            return group.gid;
    }
    PTZGroup group;
    group.groupName = name;
    return model->addGroup(group) ? group.gid : -1;
}

int add(DataHandler *model, const QCommandLineParser &args)
{
    const QStringList positional = args.positionalArguments();
    if (positional.size() != 3) {
        std::fprintf(stderr, "usage: vantiro-devicedb add NAME ADDRESS [options]\n");
        return 2;
    }
    PTZDevice device;
    device.cameraName = positional.at(1);
    // The address and model enter the record as a camera's texts do: an
    // address that is no IPv4 address is refused, not stored as given.
    CameraTexts texts;
    texts.address = positional.at(2);
    texts.model = args.value(QStringLiteral("model"));
    if (!texts.enterInto(device, QStringLiteral("vantiro-devicedb"))) {
        std::fprintf(stderr, "vantiro-devicedb: the device was not stored: %s\n",
                     qPrintable(texts.refusal()));
        return 1;
    }
    device.port = args.value(QStringLiteral("port"));
    device.loginAccount = args.value(QStringLiteral("account"));
    device.password = args.value(QStringLiteral("password"));
    device.hostNameType = USE_IP_MODE;
    if (!model->addDevice(device)) {
        std::fprintf(stderr, "vantiro-devicedb: the device was not stored\n");
        return 1;
    }
    if (args.isSet(QStringLiteral("group"))) {
        const int gid = groupId(model, args.value(QStringLiteral("group")));
        EditPTZGroupList groups;
        EditPTZDeviceList devices;
        if (gid < 0 ||
            !model->modifyGroupOwnDevice(EditAdd, {PTZOrder(gid, device.did, 0)}, groups, devices)) {
            std::fprintf(stderr, "vantiro-devicedb: the group was not stored\n");
            return 1;
        }
    }
    out() << "added did " << device.did << " " << device.cameraName << " " << device.cameraIP << "\n";
    return 0;
}

int list(DataHandler *model)
{
    for (const PTZDevice &device : model->getPTZDeviceList())
        out() << device.did << "\t" << device.cameraName << "\t" << device.cameraIP << ":" << device.port
              << "\t" << device.cameraModel << "\tstatus " << device.status << "\tgroups " << device.inGroup
              << "\n";
    for (const PTZGroup &group : model->getPTZGroupList())
        out() << "group " << group.gid << "\t" << group.groupName << "\t" << group.ownCamera << "\n";
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The program's names, so the database is the one Vantiro opens.
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    QCoreApplication::setOrganizationName(QString());
    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("Adds cameras to Vantiro's database, or lists them."));
    args.addHelpOption();
    args.addPositionalArgument(QStringLiteral("command"), QStringLiteral("add NAME ADDRESS, or list"));
    // Without a model the program asks the camera in each dialect and stores
    // what it answers; a wrong one would send it the wrong dialect's requests.
    args.addOption({QStringLiteral("model"),
                    QStringLiteral("Camera model; left out, Vantiro learns it from the camera."),
                    QStringLiteral("model")});
    args.addOption(
        {QStringLiteral("port"), QStringLiteral("HTTP port."), QStringLiteral("port"), QStringLiteral("80")});
    args.addOption({QStringLiteral("account"), QStringLiteral("Camera account."), QStringLiteral("account"),
                    QStringLiteral("admin")});
    args.addOption({QStringLiteral("password"), QStringLiteral("Camera password."),
                    QStringLiteral("password"), QStringLiteral("admin")});
    args.addOption({QStringLiteral("group"), QStringLiteral("Add to this group (made when missing)."),
                    QStringLiteral("name")});
    args.process(app);
    const QString command = args.positionalArguments().value(0);
    if (command != QLatin1String("add") && command != QLatin1String("list"))
        args.showHelp(2);

    auto *db = new DBManager();
    const QString connection = db->connectionName();
    DataHandler *model = TemplateUtil<DataHandler>::acquireInstantiate();
    model->initData(db);
    const int result = command == QLatin1String("add") ? add(model, args) : list(model);
    TemplateUtil<DataHandler>::release(model);
    delete db;
    QSqlDatabase::removeDatabase(connection);
    return result;
}

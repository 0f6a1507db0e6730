// The recording settings dialog offscreen, in both layouts, over the real data
// model, CGI front end and recording handler with storage figures from the
// test: what it shows, the save refusals in their order, what a save stores,
// the folder choice, and RecordingFileHandler::showRecordingFileDialog's
// actions per camera. Modal runs are answered from timers.
#include "RecordingHandlerRig.h"
#include "TestLogCapture.h"
#include <DialogTestKit.h>

#include "CustComboBox.h"
#include "DialogRecordingFile.h"
#include "FileChooser.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <map>

using namespace RecordingRig;
using namespace DialogTestKit;

namespace {
// Upper bound in milliseconds for the polled waits. They return as soon as their condition holds,
// so a passing run does not spend this time.
constexpr int WaitMs = 10000;

using Action = QPair<int, int>; // did, action

// Turns the recorded signals into pairs so that a test compares the whole sequence at once: a
// missing, extra or reordered action fails the same check.
QList<Action> actionsOf(const QSignalSpy &spy)
{
    QList<Action> actions;
    for (const QList<QVariant> &args : spy)
        actions << Action(args.at(0).toInt(), args.at(1).toInt());
    return actions;
}

// Callers use the result without a null check, so the dialog has to keep this object name for its
// table.
QTableWidget *tableOf(QWidget *dialog)
{
    return dialog->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
}

// Finds a camera's row by its did instead of by the order in which cameras were added. The did is
// carried as the object name of the size edit in column 3. Each row needs a cell widget there,
// since it is dereferenced; a did that matches no row gives -1.
int rowOf(QWidget *dialog, int did)
{
    QTableWidget *table = tableOf(dialog);
    for (int row = 0; row < table->rowCount(); ++row) {
        auto *edit = table->cellWidget(row, 3)->findChild<QLineEdit *>();
        if (edit && edit->objectName() == QString::number(did))
            return row;
    }
    return -1;
}

// The edit is a child of the cell's widget, not the cell widget itself, hence the search below it.
// An unknown did gives nullptr.
QLineEdit *sizeEditOf(QWidget *dialog, int did)
{
    const int row = rowOf(dialog, did);
    return row < 0 ? nullptr : tableOf(dialog)->cellWidget(row, 3)->findChild<QLineEdit *>();
}

// Goes through rowOf as well, so the combo box is found by the did on the size edit in the same
// row; its own object name is the same for each camera.
CustComboBox *comboOf(QWidget *dialog, int did)
{
    const int row = rowOf(dialog, did);
    return row < 0 ? nullptr : tableOf(dialog)->cellWidget(row, 4)->findChild<CustComboBox *>();
}

// A label that is not found yields a visible marker, so the comparison fails with a readable text
// instead of a crash.
QString labelText(QWidget *dialog, const char *name)
{
    auto *label = dialog->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

// A missing label gives an empty string, which cannot equal the colour sheets the tests expect.
QString labelSheet(QWidget *dialog, const char *name)
{
    auto *label = dialog->findChild<QLabel *>(QLatin1String(name));
    return label ? label->styleSheet() : QString();
}

// "capacity/used/free" as shown.
QString shownFigures(QWidget *dialog)
{
    // With 100 GB in total and 40 free this reads "100/60/40", so one comparison covers the three
    // labels.
    return labelText(dialog, "label_Capacity_Num") + QLatin1Char('/') + labelText(dialog, "label_Used_Num") +
           QLatin1Char('/') + labelText(dialog, "label_Free_Num");
}

// Sets a row as the operator would leave it: the size typed, the entry picked.
void setRow(QWidget *dialog, int did, const QString &size, bool enable)
{
    // Both lookups may give nullptr. The QVERIFY below then records the failure but leaves this
    // helper only; the calling test goes on.
    QLineEdit *edit = sizeEditOf(dialog, did);
    CustComboBox *combo = comboOf(dialog, did);
    QVERIFY(edit && combo);
    // setText bypasses the edit's validator, which lets tests enter an empty size or one with a
    // leading zero.
    edit->setText(size);
    // A programmatic index change does not emit the combo box's activated signal. Tests about what
    // the operator's pick triggers use the pop-up or a key instead.
    combo->setCurrentIndex(enable ? DialogRecordingFile::EnableIndex : DialogRecordingFile::DisableIndex);
}

// The click is delivered before mouseClick returns, so message boxes raised by the save have to be
// prepared for beforehand, and the outcome can be checked right after.
void clickSave(QWidget *dialog)
{
    auto *save = dialog->findChild<QPushButton *>(QStringLiteral("btnSave"));
    QVERIFY(save);
    QTest::mouseClick(save, Qt::LeftButton);
}

// Chooses folder in the next folder dialog (an empty folder: cancels it), and
// notes where the dialog started.
void chooseFolderNext(const QString &folder, QString *startedAt = nullptr)
{
    // Has to be called before the click that opens the chooser: that click blocks in the modal
    // run, and this callback is what ends it.
    whenModal(
        [folder, startedAt](QWidget *modal) {
            auto *files = qobject_cast<QFileDialog *>(modal);
            // The program's own dark chooser, as the export's and the import's.
            const bool ownLook = files->testOption(QFileDialog::DontUseNativeDialog) &&
                                 files->styleSheet() == FileChooser::styleSheet();
            // The pointer is kept until the chooser opens, so the caller's string has to live that
            // long.
            if (startedAt)
                *startedAt = files->directory().absolutePath();
            if (folder.isEmpty()) {
                files->reject();
            } else {
                // Moves the chooser into the folder instead of selecting an entry, so the folder
                // itself is what gets accepted.
                files->setDirectory(folder);
                // accept is protected in QFileDialog, so it is invoked by name through the
                // meta-object.
                QMetaObject::invokeMethod(files, "accept");
            }
            QVERIFY2(ownLook, "the recording folder's chooser is not the program's own");
        },
        "QFileDialog");
}

// Blocks until the chooser is closed, so chooseFolderNext has to come first.
void clickBrowse(QWidget *dialog)
{
    auto *browse = dialog->findChild<QToolButton *>(QStringLiteral("toolButtonFolder"));
    QVERIFY(browse);
    QTest::mouseClick(browse, Qt::LeftButton);
}
} // namespace

// Each test runs between init and cleanup with its own folders, rig and two cameras. The usual
// order is: store the root path and the camera rows, open the handler, then open the dialog or let
// the handler show it. Figures may be changed at any point, because they are looked up on each
// request.
class TestDialogRecordingFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsSettingsAndDisk_data();
    void showsSettingsAndDisk();
    void saveRefusals_data();
    void saveRefusals();
    void ndiRowsAreGreyAndKept();
    void sizeEdits();
    void browsedFolderTakesOver();
    void browseStartsInDocumentsAndCancelKeepsAll();
    void saveStoresRowsAndFolder();
    void enableEntriesAreCounted();
    void failedWriteKeepsDialogOpen();
    void acceptedDialogActs_data();
    void acceptedDialogActs();
    void closedDialogChangesNothing();
    void swappedRootIsRefusedUntilChosenAgain();
    void enableWithoutFolderAsksForOne();

private:
    // Storage figures by folder for the handler and the dialog; other folders
    // have none.
    void setFigures(const QString &folder, const RecordingFileHandler::StorageFigures &figures)
    {
        (*figures_)[QDir::cleanPath(folder)] = figures;
    }
    // The lambda holds its own reference to the map, so the figures stay alive as long as the
    // handler keeps the function, and a later setFigures is seen by the next lookup. Both sides
    // clean the path, so "x/root/" and "x/root" find the same entry.
    RecordingFileHandler *openHandler()
    {
        auto table = figures_;
        return rig->openHandler([table](const QString &path) {
            auto it = table->find(QDir::cleanPath(path));
            return it == table->end() ? RecordingFileHandler::StorageFigures() : it->second;
        });
    }
    // Shown without a modal run, so the test can drive the dialog and look at it after the save.
    // The caller owns it, and it still exists once it has been accepted and hidden.
    std::unique_ptr<DialogRecordingFile> openDialog()
    {
        auto dialog = std::make_unique<DialogRecordingFile>();
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            qWarning("dialog not exposed");
        return dialog;
    }
    // Reads the rows anew on each call, so it shows what is stored now. A did without a row gives
    // a default RecordingFileInfo instead of a failure.
    RecordingFileInfo rowOfTable(int did)
    {
        for (const RecordingFileInfo &row : rig->tableRows()) {
            if (row.did == did)
                return row;
        }
        return RecordingFileInfo();
    }

    std::unique_ptr<Rig> rig;
    // Shared with the function given to the handler; init replaces the map instead of clearing it,
    // so figures do not carry over between tests.
    std::shared_ptr<std::map<QString, RecordingFileHandler::StorageFigures>> figures_;
    // Replacing it in init deletes the previous test's folders.
    std::unique_ptr<QTemporaryDir> dirs;
    QString root;  // the stored folder
    QString other; // a second folder to choose
    PTZDevice camA;
    PTZDevice camB;
};

void TestDialogRecordingFile::initTestCase()
{
    initApplication();
    // Needed so that the type can be carried in a QVariant or through a queued signal under this
    // name.
    qRegisterMetaType<PTZDevice>("PTZDevice");
}

void TestDialogRecordingFile::init()
{
    // A global that selects the layout. It is set here and again in cleanup because the 720 case
    // changes it.
    appResolution = 1080;
    dirs = std::make_unique<QTemporaryDir>();
    QVERIFY(dirs->isValid());
    root = dirs->filePath(QStringLiteral("root"));
    other = dirs->filePath(QStringLiteral("other"));
    // The folders really exist on disk, while their sizes come from setFigures. Tests can thus
    // combine a real folder with any disk state.
    QVERIFY(QDir().mkpath(root) && QDir().mkpath(other));
    figures_ = std::make_shared<std::map<QString, RecordingFileHandler::StorageFigures>>();
    setFigures(root, figuresGB(100, 50));
    setFigures(other, figuresGB(200, 150));
    // The default for tests that do not care about the folder. Those that need another one, or
    // none, overwrite it before they open the handler.
    setRootPath(root);
    rig = std::make_unique<Rig>();
    camA = rig->addDevice(QStringLiteral("CamA"), QStringLiteral("127.0.0.2"));
    camB = rig->addDevice(QStringLiteral("CamB"), QStringLiteral("127.0.0.3"));
    mainPageActive = true;
}

void TestDialogRecordingFile::cleanup()
{
    mainPageActive = false;
    // Has to go before the check below, which proves that no handler instance survives into the
    // next test.
    rig.reset();
    QVERIFY(!TemplateUtil<RecordingFileHandler>::exists());
    appResolution = 1080;
}

void TestDialogRecordingFile::showsSettingsAndDisk_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QSize>("formSize");
    // Holds the first four columns; the fifth stretches to fill the table, so its width is not
    // fixed.
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<QSize>("editSize");
    QTest::addColumn<QSize>("comboSize");

    QTest::newRow("1080") << 1080 << QSize(1033, 704) << QList<int>{190, 170, 180, 180} << 60
                          << QSize(110, 34) << QSize(170, 34);
    QTest::newRow("720") << 720 << QSize(764, 430) << QList<int>{130, 110, 120, 120} << 37 << QSize(70, 22)
                         << QSize(110, 22);
}

void TestDialogRecordingFile::showsSettingsAndDisk()
{
    QFETCH(int, resolution);
    QFETCH(QSize, formSize);
    QFETCH(QList<int>, widths);
    QFETCH(int, rowHeight);
    QFETCH(QSize, editSize);
    QFETCH(QSize, comboSize);

    // Has to be set before the dialog is constructed for the case's layout to be the one tested.
    appResolution = resolution;
    // CamA enabled and CamB disabled, with different sizes, so that mixed-up rows or states would
    // show.
    rig->storeRow(camA.did, 30, 1);
    rig->storeRow(camB.did, 80, 0);
    openHandler();
    auto dialog = openDialog();

    QCOMPARE(dialog->windowTitle(), QStringLiteral("Recording"));
    // A lower bound, so a form that comes out larger still passes.
    QVERIFY(dialog->width() >= formSize.width() && dialog->height() >= formSize.height());
    QCOMPARE(labelText(dialog.get(), "labelTitle"), QStringLiteral("Recording"));
    QCOMPARE(labelText(dialog.get(), "label_HardDiskInfo"), QStringLiteral("Hard Disk Info. (GB)"));
    QCOMPARE(labelText(dialog.get(), "label_Capacity"), QStringLiteral("Capacity :"));
    QCOMPARE(labelText(dialog.get(), "label_Used"), QStringLiteral("Used Space :"));
    QCOMPARE(labelText(dialog.get(), "label_Free"), QStringLiteral("Free Space :"));
    QCOMPARE(labelText(dialog.get(), "label_Allocated"), QStringLiteral("Allocated Space :"));
    auto *folder = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditFolder"));
    QVERIFY(folder);
    QVERIFY(folder->isReadOnly());
    QCOMPARE(folder->placeholderText(), QStringLiteral("Folder"));
    // The dialog starts from the stored folder without any browsing.
    QCOMPARE(folder->text(), root);

    QCOMPARE(shownFigures(dialog.get()), QStringLiteral("100/50/50"));
    // 30 + 80 of 100 GB: red.
    QCOMPARE(labelText(dialog.get(), "label_Allocated_Num"), QStringLiteral("110"));
    // The disabled CamB counts too: 30 alone would fit into 100 GB, 30 + 80 does not.
    QCOMPARE(labelSheet(dialog.get(), "label_Allocated_Num"), QStringLiteral("color:rgb(255,0,0);"));

    QTableWidget *table = tableOf(dialog.get());
    QCOMPARE(table->columnCount(), 5);
    QCOMPARE(table->rowCount(), 2);
    const QStringList titles{"Device Name", "IP Address", "Mac Address", "Storage Size(GB)", "Enable"};
    for (int c = 0; c < 5; ++c)
        QCOMPARE(table->horizontalHeaderItem(c)->text(), titles.at(c));
    for (int c = 0; c < widths.size(); ++c)
        QCOMPARE(table->columnWidth(c), widths.at(c));
    QVERIFY(table->horizontalHeader()->stretchLastSection());
    QVERIFY(!table->verticalHeader()->isVisible());
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(table->rowHeight(0), rowHeight);

    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("CamA"));
    // The address is a label set as cell widget, unlike the name and the MAC address, which are
    // table items; item(0, 1) is therefore not what to read here.
    auto *ipLabel = qobject_cast<QLabel *>(table->cellWidget(0, 1));
    QVERIFY(ipLabel);
    QCOMPARE(ipLabel->text(), QStringLiteral("127.0.0.2"));
    QCOMPARE(table->item(0, 2)->text(), camA.cameraMAC);
    QLineEdit *edit = sizeEditOf(dialog.get(), camA.did);
    QVERIFY(edit);
    QCOMPARE(edit->text(), QStringLiteral("30"));
    QCOMPARE(edit->minimumSize(), editSize);
    QVERIFY(edit->validator());
    QVERIFY(!edit->styleSheet().isEmpty());
    CustComboBox *combo = comboOf(dialog.get(), camA.did);
    QVERIFY(combo);
    QCOMPARE(combo->objectName(), QStringLiteral("enable"));
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("Enable"));
    QCOMPARE(combo->itemText(1), QStringLiteral("Disable"));
    // Both entries carry the did, so the camera can be told from whichever entry is current.
    QCOMPARE(combo->itemData(0).toInt(), camA.did);
    QCOMPARE(combo->itemData(1).toInt(), camA.did);
    QCOMPARE(combo->currentIndex(), int(DialogRecordingFile::EnableIndex));
    QCOMPARE(combo->minimumSize(), comboSize);
    QCOMPARE(comboOf(dialog.get(), camB.did)->currentIndex(), int(DialogRecordingFile::DisableIndex));
    // One delegate shared by the rows.
    QVERIFY(combo->itemDelegate() == comboOf(dialog.get(), camB.did)->itemDelegate());
}

void TestDialogRecordingFile::saveRefusals_data()
{
    QTest::addColumn<QString>("folder"); // "root", "none" or "missing"
    QTest::addColumn<int>("totalGB");
    QTest::addColumn<int>("freeGB");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("sizeA");
    QTest::addColumn<bool>("onA");
    QTest::addColumn<QString>("sizeB");
    QTest::addColumn<bool>("onB");
    QTest::addColumn<QString>("refusal"); // empty: saved

    // newRow takes its values by position, so the order streamed here has to match the addColumn
    // calls above. The lambda also lets the cases below be read as one line each.
    auto row = [](const char *name, const char *folder, int total, int free, bool usable, const char *sizeA,
                  bool onA, const char *sizeB, bool onB, const QString &refusal) {
        QTest::newRow(name) << QString::fromLatin1(folder) << total << free << usable
                            << QString::fromLatin1(sizeA) << onA << QString::fromLatin1(sizeB) << onB
                            << refusal;
    };
    // These texts are compared letter for letter with what the dialog shows, so a change of
    // wording there has to be made here as well.
    const QString zeroA = QStringLiteral("CamA storage space can't be zero");
    const QString noFolder = QStringLiteral("Please set recoridng folder!");
    const QString invalid = QStringLiteral("Invalid folder path!");
    const QString insufficient = QStringLiteral("Insufficient storage space!\nRecording can not enable!");
    const QString over = QStringLiteral("Allocate space is larger than capacity");

    // Size 0 and an empty size give the same refusal. CamB is disabled in both cases and its 5 GB
    // play no part in it.
    row("enabled with size 0", "root", 100, 50, true, "0", true, "5", false, zeroA);
    row("enabled with empty size", "root", 100, 50, true, "", true, "5", false, zeroA);
    row("second row with size 0", "root", 100, 50, true, "5", true, "0", true,
        QStringLiteral("CamB storage space can't be zero"));
    // Two reasons to refuse at once, a zero size and no folder. The zero size has to be the one
    // reported.
    row("size 0 comes before the folder", "none", 0, 0, true, "0", true, "0", false, zeroA);
    row("enabled without folder", "none", 0, 0, true, "5", true, "0", false, noFolder);
    // The same missing folder gives a different text than in the case above, because no camera is
    // enabled.
    row("no folder, nothing enabled", "none", 0, 0, true, "5", false, "0", false, invalid);
    row("missing folder", "missing", 100, 50, true, "5", true, "0", false, invalid);
    row("unusable disk", "root", 100, 50, false, "5", true, "0", false, invalid);
    // The next three cases frame the limit on a 100 GB disk: 5 GB free is refused with a camera
    // enabled, 6 GB passes, and 5 GB passes when nothing is to record.
    row("100 GB, 5 free, one enabled", "root", 100, 5, true, "5", true, "0", false, insufficient);
    row("100 GB, 6 free, one enabled", "root", 100, 6, true, "5", true, "0", false, QString());
    row("100 GB, 5 free, nothing enabled", "root", 100, 5, true, "5", false, "0", false, QString());
    // 6 + 6 = 12 GB on a 10 GB disk: the quotas of disabled cameras are added up as well.
    row("quotas above capacity, nothing enabled", "root", 10, 8, true, "6", false, "6", false, over);
    row("quotas above capacity, enabled", "root", 10, 8, true, "6", true, "6", false, over);
    // 5 + 5 = 10 GB equals the capacity and is accepted; just a larger sum is refused.
    row("quotas at capacity", "root", 10, 8, true, "5", true, "5", false, QString());
}

void TestDialogRecordingFile::saveRefusals()
{
    QFETCH(QString, folder);
    QFETCH(int, totalGB);
    QFETCH(int, freeGB);
    QFETCH(bool, usable);
    QFETCH(QString, sizeA);
    QFETCH(bool, onA);
    QFETCH(QString, sizeB);
    QFETCH(bool, onB);
    QFETCH(QString, refusal);

    QString stored;
    if (folder == QLatin1String("root"))
        stored = root;
    else if (folder == QLatin1String("missing"))
        stored = dirs->filePath(QStringLiteral("gone"));
    // The "missing" case gets a path that was not created, yet figures are set for it below. Its
    // refusal therefore comes from the absent folder and not from absent figures. "none" leaves
    // the path empty.
    setRootPath(stored);
    if (!stored.isEmpty())
        setFigures(stored, figuresGB(totalGB, freeGB, usable));
    openHandler();
    // Taken after the handler is open, so changes made on opening are not mistaken for changes by
    // the refused save.
    const QList<RecordingFileInfo> before = rig->tableRows();

    auto dialog = openDialog();
    setRow(dialog.get(), camA.did, sizeA, onA);
    setRow(dialog.get(), camB.did, sizeB, onB);
    // Has to exist before the click, since a refusal box would otherwise block the save with
    // nobody to answer it.
    MessageBoxes boxes;
    clickSave(dialog.get());

    if (refusal.isEmpty()) {
        QCOMPARE(boxes.shown.size(), 0);
        // 1 is QDialog::Accepted. The refusal path below expects 0, the value a dialog has before
        // it is accepted.
        QCOMPARE(dialog->result(), 1);
        QVERIFY(!dialog->isVisible());
        const RecordingFileInfo a = rowOfTable(camA.did);
        QCOMPARE(a.allocate, sizeA.toInt());
        QCOMPARE(a.enable, onA ? 1 : 0);
        // The disabled camera's size is stored too, so the quota survives until the camera is
        // enabled.
        QCOMPARE(rowOfTable(camB.did).allocate, sizeB.toInt());
        return;
    }
    // Exactly one box: the checks stop at the first reason, even where several apply.
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.at(0).kind, QStringLiteral("message"));
    QCOMPARE(boxes.shown.at(0).title, QStringLiteral("Warning"));
    QCOMPARE(boxes.shown.at(0).text, refusal);
    // Nothing stored, the input stays as typed and the dialog open.
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->result(), 0);
    QCOMPARE(Util::readSettingString(QStringLiteral("RecordingFile"), QStringLiteral("path"), QString()),
             stored);
    const QList<RecordingFileInfo> after = rig->tableRows();
    QCOMPARE(after.size(), before.size());
    // Compared by position, which relies on both reads giving the rows in the same order.
    for (int i = 0; i < after.size(); ++i) {
        QCOMPARE(after.at(i).allocate, before.at(i).allocate);
        QCOMPARE(after.at(i).enable, before.at(i).enable);
    }
    QCOMPARE(comboOf(dialog.get(), camA.did)->currentIndex(),
             onA ? int(DialogRecordingFile::EnableIndex) : int(DialogRecordingFile::DisableIndex));
}

void TestDialogRecordingFile::ndiRowsAreGreyAndKept()
{
    PTZDevice ndi = rig->addDevice(QStringLiteral("Studio"), QString(), false, QStringLiteral("NDI"));
    // An enabled row with a size, so that the attempted change to 0 and disabled further down
    // would show in both fields.
    rig->storeRow(ndi.did, 7, 1);
    rig->storeRow(camA.did, 0, 0);
    openHandler();
    auto dialog = openDialog();

    const int row = rowOf(dialog.get(), ndi.did);
    QVERIFY(row >= 0);
    QTableWidget *table = tableOf(dialog.get());
    QCOMPARE(table->item(row, 0)->foreground().color(), QColor(128, 128, 128));
    QCOMPARE(table->item(row, 2)->foreground().color(), QColor(128, 128, 128));
    // A camera's item has no brush of its own and takes the table's default colour, so grey is
    // specific to the NDI row.
    QCOMPARE(table->item(rowOf(dialog.get(), camA.did), 0)->foreground().style(), Qt::NoBrush);
    QVERIFY(!sizeEditOf(dialog.get(), ndi.did)->isEnabled());
    QVERIFY(!comboOf(dialog.get(), ndi.did)->isEnabled());
    QVERIFY(sizeEditOf(dialog.get(), camA.did)->isEnabled());

    // Even changed behind the disabled controls (and with its size 0, which
    // would be refused for a camera), the NDI row is stored as it was.
    setRow(dialog.get(), ndi.did, QStringLiteral("0"), false);
    setRow(dialog.get(), camA.did, QStringLiteral("4"), true);
    MessageBoxes boxes;
    clickSave(dialog.get());
    // An empty list is compared instead of a count, so a failure prints the text of the unexpected
    // box.
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(dialog->result(), 1);
    QCOMPARE(rowOfTable(ndi.did).allocate, 7);
    QCOMPARE(rowOfTable(ndi.did).enable, 1);
    QCOMPARE(rowOfTable(camA.did).allocate, 4);
    QCOMPARE(rowOfTable(camA.did).enable, 1);
}

void TestDialogRecordingFile::sizeEdits()
{
    rig->storeRow(camA.did, 40, 0);
    rig->storeRow(camB.did, 50, 0);
    openHandler();
    auto dialog = openDialog();
    QLineEdit *a = sizeEditOf(dialog.get(), camA.did);
    QLineEdit *b = sizeEditOf(dialog.get(), camB.did);
    // 40 + 50 = 90 of 100 GB, hence white. The sum is shown although both cameras are disabled.
    QCOMPARE(labelText(dialog.get(), "label_Allocated_Num"), QStringLiteral("90"));
    QCOMPARE(labelSheet(dialog.get(), "label_Allocated_Num"), QStringLiteral("color:rgb(255,255,255);"));

    // Typed: the validator takes digits only, six at most.
    a->setFocus();
    a->selectAll();
    // The selected "40" is replaced by the first key. Then 0, 7, 1, 2, 3 and 4 are taken, x and -
    // are dropped, and with six digits reached 5, 6 and 7 are dropped too.
    QTest::keyClicks(a, QStringLiteral("0x7-1234567"));
    QCOMPARE(a->text(), QStringLiteral("071234"));
    // A pasted text with anything but digits is refused whole.
    QApplication::clipboard()->setText(QStringLiteral("12a"));
    b->setFocus();
    b->selectAll();
    b->paste();
    QCOMPARE(b->text(), QStringLiteral("50"));
    // 71234 + 50 = 71284: the leading zero does not change the value, and the refused paste left
    // the second size at 50.
    QCOMPARE(labelText(dialog.get(), "label_Allocated_Num"), QStringLiteral("71284"));
    QCOMPARE(labelSheet(dialog.get(), "label_Allocated_Num"), QStringLiteral("color:rgb(255,0,0);"));

    // Leaving an edit writes its value plainly; an empty edit becomes 0.
    QMetaObject::invokeMethod(a, "editingFinished");
    QCOMPARE(a->text(), QStringLiteral("71234"));
    b->clear();
    QMetaObject::invokeMethod(b, "editingFinished");
    QCOMPARE(b->text(), QStringLiteral("0"));
    // The other edit is 0 by now, so this value alone is the sum: 100 equals the capacity and
    // stays white, 101 turns red.
    a->setText(QStringLiteral("100"));
    QCOMPARE(labelText(dialog.get(), "label_Allocated_Num"), QStringLiteral("100"));
    QCOMPARE(labelSheet(dialog.get(), "label_Allocated_Num"), QStringLiteral("color:rgb(255,255,255);"));
    a->setText(QStringLiteral("101"));
    QCOMPARE(labelSheet(dialog.get(), "label_Allocated_Num"), QStringLiteral("color:rgb(255,0,0);"));
}

void TestDialogRecordingFile::browsedFolderTakesOver()
{
    // Too large for the stored disk but not for the second one, which lets the colour and the save
    // show which disk is being compared.
    rig->storeRow(camA.did, 120, 0);
    RecordingFileHandler *handler = openHandler();
    auto dialog = openDialog();
    QCOMPARE(shownFigures(dialog.get()), QStringLiteral("100/50/50"));
    // 120 GB on a 100 GB disk.
    QCOMPARE(labelSheet(dialog.get(), "label_Allocated_Num"), QStringLiteral("color:rgb(255,0,0);"));

    // Reports for the stored folder are shown while it is the one in the dialog.
    handler->checkStorage();
    // 10 GB less free with the same total, so the used figure has to rise from 50 to 60.
    setFigures(root, figuresGB(100, 40));
    handler->checkStorage();
    QCOMPARE(shownFigures(dialog.get()), QStringLiteral("100/60/40"));

    chooseFolderNext(other);
    clickBrowse(dialog.get());
    auto *folder = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditFolder"));
    QCOMPARE(QDir::cleanPath(folder->text()), QDir::cleanPath(other));
    // 200 GB in total less 150 free leaves 50 used. The figures change on the choice itself,
    // before any save.
    QCOMPARE(shownFigures(dialog.get()), QStringLiteral("200/50/150"));
    QCOMPARE(dialog->shownTotalGB(), 200);
    QCOMPARE(labelSheet(dialog.get(), "label_Allocated_Num"), QStringLiteral("color:rgb(255,255,255);"));

    // The handler still reports the stored folder: ignored now.
    setFigures(root, figuresGB(100, 30));
    // Proves that the handler did report. Without it, unchanged labels could just mean that no
    // report was sent.
    QSignalSpy reports(handler, &RecordingFileHandler::emitUpdateStorageInfo);
    handler->checkStorage();
    QCOMPARE(reports.size(), 1);
    QCOMPARE(shownFigures(dialog.get()), QStringLiteral("200/50/150"));

    // 120 GB fits the chosen disk: saved with the new folder.
    setRow(dialog.get(), camA.did, QStringLiteral("120"), true);
    MessageBoxes boxes;
    clickSave(dialog.get());
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(dialog->result(), 1);
    QVERIFY(dialog->folderChanged);
    // Both paths are cleaned first, so a different way of writing the same folder does not fail
    // the comparison.
    QCOMPARE(QDir::cleanPath(
                 Util::readSettingString(QStringLiteral("RecordingFile"), QStringLiteral("path"), QString())),
             QDir::cleanPath(other));
}

void TestDialogRecordingFile::browseStartsInDocumentsAndCancelKeepsAll()
{
    setRootPath(QString());
    openHandler();
    auto dialog = openDialog();
    const QString documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
    // The program's folder, not the snapshots' ("Picture" below it).
    const QString defaultFolder = documents + QStringLiteral("/Braxel/Vantiro");
    // Removed first, so that the isDir check below proves the folder was made by browsing and is
    // not left from an earlier run.
    QDir(documents + QStringLiteral("/Braxel")).removeRecursively();

    QString startedAt;
    chooseFolderNext(QString(), &startedAt);
    clickBrowse(dialog.get());
    QVERIFY(QTest::qWaitFor([&startedAt] { return !startedAt.isEmpty(); }, WaitMs));
    QCOMPARE(QDir::cleanPath(startedAt), QDir::cleanPath(defaultFolder));
    // The start folder is made when the chooser opens and stays even though the choice is
    // cancelled.
    QVERIFY(QFileInfo(defaultFolder).isDir());
    // Cancelled: nothing changes.
    QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("lineEditFolder"))->text(), QString());
    QCOMPARE(shownFigures(dialog.get()), QStringLiteral("0/0/0"));

    // A chosen folder whose disk is unusable shows zeros and cannot be saved.
    const QString bad = dirs->filePath(QStringLiteral("bad"));
    QVERIFY(QDir().mkpath(bad));
    // Real sizes but marked unusable, so the zeros shown have to come from that mark.
    setFigures(bad, figuresGB(100, 50, false));
    chooseFolderNext(bad);
    clickBrowse(dialog.get());
    QCOMPARE(shownFigures(dialog.get()), QStringLiteral("0/0/0"));
    MessageBoxes boxes;
    clickSave(dialog.get());
    // The refused folder stays in the dialog but does not reach the settings, as the next check
    // shows.
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Invalid folder path!")});
    QCOMPARE(Util::readSettingString(QStringLiteral("RecordingFile"), QStringLiteral("path"), QString()),
             QString());

    // A folder that exists starts the next choice there.
    startedAt.clear();
    chooseFolderNext(QString(), &startedAt);
    clickBrowse(dialog.get());
    QCOMPARE(QDir::cleanPath(startedAt), QDir::cleanPath(bad));
}

void TestDialogRecordingFile::saveStoresRowsAndFolder()
{
    rig->storeRow(camA.did, 3, 1);
    rig->storeRow(camB.did, 9, 1);
    openHandler();
    // Set in the data model before the save, which writes size and state. A save that replaced the
    // whole entry would lose it.
    rig->model->setRecordingFileFrameRate(camA.did, 25);
    auto dialog = openDialog();
    // 12 + 9 = 21 GB fits the disk, so no check interferes. The leading zero shows that the number
    // is stored and also written back to the edit as "12".
    setRow(dialog.get(), camA.did, QStringLiteral("012"), true);
    setRow(dialog.get(), camB.did, QStringLiteral("9"), false);
    MessageBoxes boxes;
    clickSave(dialog.get());
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(dialog->result(), 1);
    // No folder was chosen here, so the flag stays false even though the save writes the rows.
    QVERIFY(!dialog->folderChanged);
    QCOMPARE(Util::readSettingString(QStringLiteral("RecordingFile"), QStringLiteral("path"), QString()),
             root);
    QCOMPARE(sizeEditOf(dialog.get(), camA.did)->text(), QStringLiteral("12"));
    QCOMPARE(rowOfTable(camA.did).allocate, 12);
    QCOMPARE(rowOfTable(camA.did).enable, 1);
    QCOMPARE(rowOfTable(camB.did).allocate, 9);
    QCOMPARE(rowOfTable(camB.did).enable, 0);
    // The data model has the same, and keeps the reported frame rate.
    RecordingFileInfo inMemory;
    QVERIFY(rig->model->getRecordingFileData(camA.did, inMemory));
    QCOMPARE(inMemory.allocate, 12);
    QCOMPARE(inMemory.frameRate, 25);
}

void TestDialogRecordingFile::enableEntriesAreCounted()
{
    // Starts disabled, so that picking Enable first and Disable second is a change each time.
    rig->storeRow(camA.did, 3, 0);
    openHandler();
    StatsRig stats;
    TestLogCapture capture;
    auto dialog = openDialog();
    CustComboBox *combo = comboOf(dialog.get(), camA.did);
    QVERIFY(combo);
    // Picked from the pop-up as the operator does.
    for (int index : {int(DialogRecordingFile::EnableIndex), int(DialogRecordingFile::DisableIndex)}) {
        // A real click in the pop-up is needed: setCurrentIndex does not count as the user's
        // choice.
        combo->showPopup();
        QAbstractItemView *view = combo->view();
        QVERIFY(QTest::qWaitFor([view] { return view->isVisible(); }, WaitMs));
        // Valid once the view is visible and laid out, hence the wait before it.
        const QRect rect = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        // Wait for the pop-up to close, or the next round could click into one that is still
        // closing.
        QVERIFY(QTest::qWaitFor([view] { return !view->isVisible(); }, WaitMs));
    }
    // The whole list is compared, so filling the table when the dialog opens must not produce
    // events of its own.
    QCOMPARE(buttonEvents(capture), (QStringList{QStringLiteral("DialogRecordingFileEnable|Enable_true"),
                                                 QStringLiteral("DialogRecordingFileEnable|Enable_false")}));
}

void TestDialogRecordingFile::failedWriteKeepsDialogOpen()
{
    rig->storeRow(camA.did, 3, 0);
    openHandler();
    auto dialog = openDialog();
    // Every update of the table fails inside SQLite.
    QSqlDatabase db = QSqlDatabase::database(rig->manager->connectionName());
    QSqlQuery(db).exec(QStringLiteral("CREATE TRIGGER refuse_recording BEFORE UPDATE ON RecordingFile BEGIN "
                                      "SELECT RAISE(ABORT, 'refused'); END"));
    setRow(dialog.get(), camA.did, QStringLiteral("5"), true);
    MessageBoxes boxes;
    clickSave(dialog.get());
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Fetch database error.")});
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->result(), 0);
    // Read from the table, so the dialog may keep the typed input while the stored row remains
    // disabled.
    QCOMPARE(rowOfTable(camA.did).enable, 0);
}

void TestDialogRecordingFile::acceptedDialogActs_data()
{
    QTest::addColumn<bool>("changeFolder");
    QTest::addColumn<int>("actionA"); // CamA recording on
    QTest::addColumn<int>("actionB"); // CamB recording off

    // With the folder unchanged the enabled camera gets start. A new folder turns that into
    // restart, since a running recording has to move there; the disabled camera gets stop in both
    // cases.
    QTest::newRow("same folder") << false << int(ActionRecording::start) << int(ActionRecording::stop);
    QTest::newRow("folder changed") << true << int(ActionRecording::restart) << int(ActionRecording::stop);
}

void TestDialogRecordingFile::acceptedDialogActs()
{
    QFETCH(bool, changeFolder);
    QFETCH(int, actionA);
    QFETCH(int, actionB);

    auto camera = startCamera(1, 30);
    QVERIFY(camera);
    RecordingFileHandler *handler = openHandler();
    QSignalSpy actions(handler, &RecordingFileHandler::emitActionRecordingFile);
    QSignalSpy reports(handler, &RecordingFileHandler::emitUpdateStorageInfo);
    // Turns null when the dialog is destroyed, which makes its deletion testable without touching
    // freed memory.
    QPointer<DialogRecordingFile> seen;
    QString figuresAtStart;

    // Registered before the dialog is shown, because showRecordingFileDialog does not return until
    // it is closed. The captured locals therefore still exist when the callback runs.
    whenModal(
        [&](QWidget *modal) {
            seen = qobject_cast<DialogRecordingFile *>(modal);
            figuresAtStart = shownFigures(modal);
            setRow(modal, camA.did, QStringLiteral("2"), true);
            setRow(modal, camB.did, QStringLiteral("3"), false);
            if (changeFolder) {
                // A second modal answer nested in the first: the chooser opens on top of the
                // settings dialog, and clickBrowse returns once it is closed.
                chooseFolderNext(other);
                clickBrowse(modal);
            }
            clickSave(modal);
        },
        "DialogRecordingFile");
    handler->showRecordingFileDialog();

    QVERIFY(seen.isNull()); // deleted
    QCOMPARE(figuresAtStart, QStringLiteral("100/50/50"));
    // One action per camera, in the order of the cameras, including the one that is off.
    QCOMPARE(actionsOf(actions), (QList<Action>{{camA.did, actionA}, {camB.did, actionB}}));
    // The disk was checked when the dialog opened, and again for a new folder.
    QCOMPARE(reports.size(), changeFolder ? 2 : 1);
    // The last report carries the total of the disk that counts after the save: 200 GB for the new
    // folder, otherwise 100.
    QCOMPARE(reports.last().at(0).toInt(), changeFolder ? 200 : 100);
    QCOMPARE(handler->rootPath(), QDir::toNativeSeparators(changeFolder ? other : root));
    // A quota pass over the (new) root made the folders of cameras with a quota.
    const QString base = changeFolder ? other : root;
    QVERIFY(QFileInfo(base + QStringLiteral("/CamA_127.0.0.2")).isDir());
    // CamB is disabled but has 3 GB, so the quota is what decides about the folder, not the
    // enabled state.
    QVERIFY(QFileInfo(base + QStringLiteral("/CamB_127.0.0.3")).isDir());
    QVERIFY(rig->waitForQuotaPasses());
    // The cameras were asked for their frame rate.
    QVERIFY(camera->http()->waitForRequest(
        [](const HttpRequest &r) { return r.rawTarget.contains("vdo_net_stm_fr"); }, WaitMs));
}

// No folder chosen yet: picking Enable asks for one first. Declined, the
// camera stays disabled and nothing is recorded; accepted, the folder chooser
// opens, and with a folder the camera's recording starts on Save.
void TestDialogRecordingFile::enableWithoutFolderAsksForOne()
{
    // Replaces the folder set in init; has to happen before the handler is opened.
    setRootPath(QString());
    auto camera = startCamera(1, 30);
    QVERIFY(camera);
    RecordingFileHandler *handler = openHandler();
    QSignalSpy actions(handler, &RecordingFileHandler::emitActionRecordingFile);
    const QString question = QStringLiteral("Choose a folder for recordings first.");
    // The operator's pick: Up from Disable to Enable in the row's combo box.
    const auto pickEnable = [](QWidget *dialog, int did) {
        CustComboBox *combo = comboOf(dialog, did);
        QVERIFY(combo);
        QCOMPARE(combo->currentIndex(), int(DialogRecordingFile::DisableIndex));
        combo->setFocus();
        // Enable lies directly above Disable, so one key press picks it. The key counts as a
        // user's choice and so raises the question, which setCurrentIndex would not do.
        QTest::keyClick(combo, Qt::Key_Up);
    };

    // 1. Declined.
    {
        // Answers the question with no. It has to outlive showRecordingFileDialog, since the
        // question comes up inside that call.
        MessageBoxes boxes(false);
        whenModal(
            [&](QWidget *modal) {
                sizeEditOf(modal, camA.did)->setText(QStringLiteral("2"));
                pickEnable(modal, camA.did);
                QCOMPARE(boxes.texts(), QStringList{question});
                QCOMPARE(boxes.shown.value(0).kind, QStringLiteral("question"));
                QCOMPARE(boxes.shown.value(0).title, QStringLiteral("Recording"));
                // The combo box has gone back to Disable by itself, without another key press.
                QCOMPARE(comboOf(modal, camA.did)->currentIndex(), int(DialogRecordingFile::DisableIndex));
                QVERIFY(modal->findChild<QLineEdit *>(QStringLiteral("lineEditFolder"))->text().isEmpty());
                modal->close();
            },
            "DialogRecordingFile");
        handler->showRecordingFileDialog();
    }
    // Closing the dialog without a save leaves nothing to act on, so the list is empty rather than
    // holding a stop.
    QVERIFY(actionsOf(actions).isEmpty());
    QCOMPARE(rowOfTable(camA.did).enable, 0);
    QVERIFY(handler->rootPath().isEmpty());

    // 2. Accepted: the folder is chosen at once, the camera stays enabled.
    {
        MessageBoxes boxes(true);
        whenModal(
            [&](QWidget *modal) {
                sizeEditOf(modal, camA.did)->setText(QStringLiteral("2"));
                // Prepared before the key press: the yes answer opens the chooser while keyClick
                // is still running.
                chooseFolderNext(other);
                pickEnable(modal, camA.did);
                QCOMPARE(boxes.texts(), QStringList{question});
                QCOMPARE(comboOf(modal, camA.did)->currentIndex(), int(DialogRecordingFile::EnableIndex));
                QCOMPARE(modal->findChild<QLineEdit *>(QStringLiteral("lineEditFolder"))->text(),
                         QDir::toNativeSeparators(other));
                // With a folder, another pick of Enable asks nothing.
                comboOf(modal, camB.did)->setFocus();
                QTest::keyClick(comboOf(modal, camB.did), Qt::Key_Up);
                // Still the one question from CamA's pick, so CamB's pick added none.
                QCOMPARE(boxes.texts(), QStringList{question});
                // Size 0 is accepted for a disabled camera; left enabled, it would make the save
                // refuse.
                setRow(modal, camB.did, QStringLiteral("0"), false);
                clickSave(modal);
            },
            "DialogRecordingFile");
        handler->showRecordingFileDialog();
    }
    QCOMPARE(rowOfTable(camA.did).enable, 1);
    QCOMPARE(handler->rootPath(), QDir::toNativeSeparators(other));
    // Going from no folder to one counts as a change of folder, so CamA gets restart and not
    // start.
    QCOMPARE(actionsOf(actions),
             (QList<Action>{{camA.did, ActionRecording::restart}, {camB.did, ActionRecording::stop}}));
}

void TestDialogRecordingFile::closedDialogChangesNothing()
{
    auto camera = startCamera(1, 30);
    QVERIFY(camera);
    // Enabled with 2 GB, so both edits made in the callback would be visible if closing stored
    // them.
    rig->storeRow(camA.did, 2, 1);
    RecordingFileHandler *handler = openHandler();
    QSignalSpy actions(handler, &RecordingFileHandler::emitActionRecordingFile);
    QPointer<DialogRecordingFile> seen;
    whenModal(
        [&](QWidget *modal) {
            seen = qobject_cast<DialogRecordingFile *>(modal);
            setRow(modal, camA.did, QStringLiteral("9"), false);
            modal->close();
        },
        "DialogRecordingFile");
    handler->showRecordingFileDialog();
    QVERIFY(seen.isNull());
    QCOMPARE(actions.size(), 0);
    QCOMPARE(rowOfTable(camA.did).allocate, 2);
    QCOMPARE(rowOfTable(camA.did).enable, 1);
    // Something that must not happen cannot be polled for, so a fixed time is left in which a late
    // request could still arrive.
    QTest::qWait(300);
    QCOMPARE(camera->http()->requestCount(), 0);
}

// The root renamed away and another folder made at its name while the
// program runs: nothing is recorded or made there, the operator is told the
// folder cannot be used, a save of the dialog with the folder unchanged
// leaves it refused (another user may have put it there), and once the
// operator picks the folder in the chooser again the folder now there is the
// one chosen.
void TestDialogRecordingFile::swappedRootIsRefusedUntilChosenAgain()
{
    rig->storeRow(camA.did, 2, 1);
    RecordingFileHandler *handler = openHandler();
    // The camera's folder is made by a quota pass, so the pass has to finish before the folder is
    // checked and the root is renamed.
    QVERIFY(rig->waitForQuotaPasses());
    QVERIFY(QFileInfo(root + QStringLiteral("/CamA_127.0.0.2")).isDir());
    // A rename moves the very folder the handler first reached. The one made next has the same
    // path but is another folder, so comparing paths would not notice the swap.
    QVERIFY(QDir().rename(root, root + QStringLiteral(".old")));
    QVERIFY(QDir().mkpath(root));

    TestLogCapture log;
    QSignalSpy events(handler, &RecordingFileHandler::emitEvent);
    // An empty path is the refusal. This call comes after the log capture starts, so that its
    // message can be checked.
    QCOMPARE(handler->getDeviceFolderPath(camA.did), QString());
    QCOMPARE(log.levelOf(QStringLiteral("RecordingFileHandler::openRoot recording root ") + root +
                         QStringLiteral(" is no longer the folder first reached there")),
             2);
    handler->checkStorage();
    // One event for this check, although the path request before it had already met the swapped
    // folder.
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.at(0).at(0).toInt(), int(RecordingFileHandler::EventFolderNotUsable));
    // The stored row was enabled at the start, so the refusal also switches the camera off in the
    // table.
    QCOMPARE(rowOfTable(camA.did).enable, 0);
    // Runs a quota pass on purpose: CamA still has 2 GB and would get a folder if the root were
    // accepted.
    handler->startRecordingFileCheck();
    QVERIFY(rig->waitForQuotaPasses());
    QVERIFY(QDir(root).isEmpty());

    // Saved as it is: still the folder first reached that counts.
    whenModal(
        [&](QWidget *modal) {
            // Asks for Enable again, yet the row is expected to be disabled afterwards: saving
            // does not renew the choice of the folder.
            setRow(modal, camA.did, QStringLiteral("2"), true);
            clickSave(modal);
        },
        "DialogRecordingFile");
    handler->showRecordingFileDialog();
    QCOMPARE(handler->storageState(), int(RecordingFileHandler::StateNotUsable));
    QCOMPARE(rowOfTable(camA.did).enable, 0);
    QCOMPARE(handler->getDeviceFolderPath(camA.did), QString());
    QVERIFY(rig->waitForQuotaPasses());
    QVERIFY(QDir(root).isEmpty());

    // The same folder picked in the chooser again.
    whenModal(
        [&](QWidget *modal) {
            setRow(modal, camA.did, QStringLiteral("2"), true);
            // The path is the same as before, so the act of choosing is what makes the handler
            // accept the folder now there, not a different text.
            chooseFolderNext(root);
            clickBrowse(modal);
            clickSave(modal);
        },
        "DialogRecordingFile");
    handler->showRecordingFileDialog();
    QCOMPARE(handler->storageState(), int(RecordingFileHandler::StateUsable));
    QCOMPARE(rowOfTable(camA.did).enable, 1);
    // The same request gave an empty path twice above; the answer is now the camera's folder, and
    // it exists on disk as well.
    QCOMPARE(handler->getDeviceFolderPath(camA.did), root + QStringLiteral("/CamA_127.0.0.2"));
    QVERIFY(QFileInfo(root + QStringLiteral("/CamA_127.0.0.2")).isDir());
    QVERIFY(rig->waitForQuotaPasses());
}

// The class with Q_OBJECT is defined in a source file, so its moc code has to be included after it
// or the test does not link.
DIALOG_TEST_MAIN(TestDialogRecordingFile)
#include "tst_dialogrecordingfile.moc"

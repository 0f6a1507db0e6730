/*
 * Lets the operator bind one camera to an area and a bed and save that to its database row. The
 * controls open up in sequence: the area list arrives from the adapter, a chosen area requests its
 * beds, and a chosen bed enables Save. A camera with a valid binding skips this and starts from
 * the lists the adapter already holds. Each request leaves an id, and answers with another id are
 * dropped. Save writes the kept row with the chosen values and closes the dialog with result 1,
 * which tells the caller to read the row again.
 */
#include "DialogBindSetting.h"

#include "DialogShowMessage.h"
#include "MedicalFormLoader.h"
#include "MedicalLog.h"
#include "MedicalResultCode.h"
#include "OrvenaDLLObject.h"
#include "OrvenaDbHandler.h"
#include "TemplateUtil.h"

#include <HeldFolder.h>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <type_traits>

namespace {
QString method(const char *name)
{
    return QStringLiteral("DialogBindSetting::") + QLatin1String(name);
}

// The first item after "Select" whose text is exactly text; -1 when none.
int findItem(const QComboBox *combo, const QString &text)
{
    // Starts at 1 so that a ward or bed whose name equals the translated "Select" finds its own
    // entry and not the placeholder.
    for (int index = 1; index < combo->count(); ++index) {
        if (combo->itemText(index) == text)
            return index;
    }
    return -1;
}
} // namespace

// The slots are connected before initCombox, which may already send the area request. The widgets
// have to exist before that, since the connections use them.
DialogBindSetting::DialogBindSetting(int did, QWidget *parent) : QDialog(parent), currentDid(did)
{
    setupUi();
    setWindowTitle(QStringLiteral(" "));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/icons/icons/Vantiro.ico")));

    orvenaDLLObject = TemplateUtil<OrvenaDLLObject>::acquireInstantiate();
    orvenaDbHandler = orvenaDLLObject->getDbHandler();

    connect(orvenaDLLObject, &OrvenaDLLObject::replyAllAreaData, this, &DialogBindSetting::handleAllAreaDate);
    connect(orvenaDLLObject, &OrvenaDLLObject::replyBedDataByAreaCode, this,
            &DialogBindSetting::handleAllBedDateByAreaCode);
    // Choices of the operator only: activated never fires when the code sets
    // an index.
    connect(toolButtonSave, &QToolButton::clicked, this, &DialogBindSetting::handleSaveBindSetting);
    connect(comboBoxArea, QOverload<int>::of(&QComboBox::activated), this,
            &DialogBindSetting::handleAreaIndexChanged, Qt::DirectConnection);
    connect(comboBoxBed, QOverload<int>::of(&QComboBox::activated), this,
            &DialogBindSetting::handleBedIndexChanged, Qt::DirectConnection);
    connect(comboBoxEnable, QOverload<int>::of(&QComboBox::activated), this,
            &DialogBindSetting::handleSettingIndexChanged, Qt::DirectConnection);

    initCombox();
}

DialogBindSetting::~DialogBindSetting()
{
    // Pairs with the acquire in the constructor, so this dialog holds its own reference for as
    // long as it exists.
    TemplateUtil<OrvenaDLLObject>::release();
}

void DialogBindSetting::setupUi()
{
    // The widgets are looked up and given their fonts before the form's size
    // is taken, so the size fits the dialog's fonts rather than the host's.
    QWidget *form = MedicalFormLoader::loadForm(this, QStringLiteral("DialogBindSetting"),
                                                [this](QWidget *loaded) { findWidgets(loaded); });
    // The form is built into the library; should it still be missing, empty
    // widgets keep the dialog usable (it can be closed) instead of crashing.
    if (!form)
        findWidgets(new QWidget(this));
    QMetaObject::connectSlotsByName(this);
}

void DialogBindSetting::findWidgets(QWidget *form)
{
    auto find = [form](auto *&member, const char *name) {
        using Widget = std::remove_pointer_t<std::remove_reference_t<decltype(member)>>;
        member = form->findChild<Widget *>(QLatin1String(name));
    };
    find(verticalLayout, "verticalLayout");
    find(scrollArea, "scrollArea");
    find(scrollAreaWidgetContents, "scrollAreaWidgetContents");
    find(verticalLayout_2, "verticalLayout_2");
    find(labelTitle, "labelTitle");
    find(gridLayout, "gridLayout");
    find(labelArea, "labelArea");
    find(comboBoxArea, "comboBoxArea");
    find(labelBed, "labelBed");
    find(comboBoxBed, "comboBoxBed");
    find(labelEnable, "labelEnable");
    find(comboBoxEnable, "comboBoxEnable");
    find(horizontalLayout, "horizontalLayout");
    find(toolButtonSave, "toolButtonSave");
    // These four are used without a null test in the rest of the class, so each one the form lacks
    // is replaced by an empty widget.
    if (!comboBoxArea)
        comboBoxArea = new QComboBox(form);
    if (!comboBoxBed)
        comboBoxBed = new QComboBox(form);
    if (!comboBoxEnable)
        comboBoxEnable = new QComboBox(form);
    if (!toolButtonSave)
        toolButtonSave = new QToolButton(form);

    const double scale = utility.getAppScale();
    utility.setLanguageFont(labelTitle, 14 * scale);
    // The list type is written out because the entries are pointers to different classes, from
    // which no common type could be deduced.
    for (QWidget *widget : std::initializer_list<QWidget *>{labelArea, comboBoxArea, labelBed, comboBoxBed,
                                                            labelEnable, comboBoxEnable, toolButtonSave})
        utility.setLanguageFont(widget, 12 * scale);
}

// Chooses the starting state from the stored row. A new, incomplete or outdated binding starts
// with a request for the areas and the switch on "Enable"; a complete one is shown as stored. If
// the row can be neither read nor added, all controls stay disabled and nothing is requested.
void DialogBindSetting::initCombox()
{
    comboBoxArea->setEnabled(false);
    comboBoxBed->setEnabled(false);
    comboBoxEnable->setEnabled(false);
    toolButtonSave->setEnabled(false);

    OrvenaInfo row;
    if (!orvenaDbHandler ||
        orvenaDbHandler->queryOrvenaInfoByDid(currentDid, row) != MedicalResultCode::Success) {
        row = OrvenaInfo();
        row.did = currentDid;
        if (!orvenaDbHandler || orvenaDbHandler->addItem(row) != MedicalResultCode::Success) {
            medicalLog(2, QStringLiteral("%1 Add Orvena data Failed! DID=[%2]")
                              .arg(method("initCombox"))
                              .arg(currentDid));
            orvenaInfo = row;
            return;
        }
        medicalLog(4,
                   QStringLiteral("%1 Add Orvena data ! DID=[%2]").arg(method("initCombox")).arg(currentDid));
        requestAreaList();
        row.bindingEnable = true;
        setEnableDataToCombox(true);
    } else if (row.areaCode.isEmpty() || row.bedNo.isEmpty() ||
               orvenaDLLObject->isUpdateErrorDid(currentDid)) {
        // Nothing (or nothing valid) to show: the operator binds it afresh.
        requestAreaList();
        row.bindingEnable = true;
        setEnableDataToCombox(true);
    } else {
        setOrvenaDataToCombox(row);
    }
    // Kept as the base for saving: handleSaveBindSetting replaces the binding fields and leaves
    // the others, such as the did, as they were read here.
    orvenaInfo = row;
}

// Locks area, bed and Save until the answer comes. A matching successful answer unlocks the area
// combo through setAreaDataToCombox; after a failed one it stays locked.
void DialogBindSetting::requestAreaList()
{
    comboBoxArea->setEnabled(false);
    comboBoxBed->setEnabled(false);
    toolButtonSave->setEnabled(false);
    linkId = orvenaDLLObject->requestAllAreaData();
}

// Fills the combos from the adapter's own lists without a request and selects the stored entries.
// Save is enabled from the start, so the binding switch can be changed without choosing the bed
// again.
void DialogBindSetting::setOrvenaDataToCombox(OrvenaInfo info)
{
    const QString self = method("setOrvenaDataToCombox");
    comboBoxArea->setEnabled(true);
    comboBoxBed->setEnabled(true);
    comboBoxEnable->setEnabled(true);
    toolButtonSave->setEnabled(true);

    areaCodeAreaNameMap = orvenaDLLObject->getAreaCodeAreaNameMap();
    setAreaDataToCombox(areaCodeAreaNameMap);
    // The area is looked up by its displayed name, while its beds are fetched by the code; both
    // come from the stored row.
    const int areaIndex = findItem(comboBoxArea, info.areaName);
    if (areaIndex < 0) {
        medicalLog(2, QStringLiteral("%1 find areaName Failed! areaName=[%2]")
                          .arg(self, HeldFolder::printableName(info.areaName)));
        // The adapter holds no such area (its last refresh may have failed):
        // ask for the current list, so the operator can choose again instead
        // of facing an area combo with "Select" alone.
        comboBoxArea->setCurrentIndex(0);
        bedInfoList.clear();
        setBedDataToCombox(BedInfoList());
        comboBoxBed->setCurrentIndex(0);
        setEnableDataToCombox(info.bindingEnable);
        requestAreaList();
        return;
    }
    comboBoxArea->setCurrentIndex(areaIndex);
    bedInfoList = orvenaDLLObject->getBedInfoListByAreaCode(info.areaCode);
    setBedDataToCombox(bedInfoList);
    const int bedIndex = findItem(comboBoxBed, info.bedNo);
    if (bedIndex < 0) {
        medicalLog(2, QStringLiteral("%1 find bedNo Failed! bedNo=[%2]")
                          .arg(self, HeldFolder::printableName(info.bedNo)));
        comboBoxBed->setCurrentIndex(0);
        setEnableDataToCombox(info.bindingEnable);
        // The area is known but the stored bed is not in its list, so Save waits until
        // handleBedIndexChanged sees a real bed.
        toolButtonSave->setEnabled(false);
        return;
    }
    comboBoxBed->setCurrentIndex(bedIndex);
    setEnableDataToCombox(info.bindingEnable);
}

void DialogBindSetting::setAreaDataToCombox(AreaCodeAreaNameMap map)
{
    comboBoxArea->setEnabled(true);
    comboBoxArea->clear();
    // The empty item data marks the placeholder, and the handlers test for it rather than for
    // index 0 or the translated text.
    comboBoxArea->addItem(tr("Select"), QString());
    // QMap: ascending area code.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // An entry with an empty code would be taken for "Select", and one without a name could
        // not be recognised in the list. From A1 = "Ward 1" and A2 = "" only "Ward 1" is offered.
        if (!it.key().isEmpty() && !it.value().isEmpty())
            comboBoxArea->addItem(it.value(), it.key());
    }
}

void DialogBindSetting::setBedDataToCombox(BedInfoList list)
{
    comboBoxBed->setEnabled(true);
    comboBoxBed->clear();
    comboBoxBed->addItem(tr("Select"), QString());
    for (const BedInfo &bed : qAsConst(list)) {
        if (!bed.bedNo.isEmpty())
            comboBoxBed->addItem(bed.bedNo, bed.bedNo);
    }
}

// The item data is 0 for enabled and 1 for disabled, the reverse of a bool; handleSaveBindSetting
// therefore compares with 0. Clearing first keeps a second call from doubling the entries.
void DialogBindSetting::setEnableDataToCombox(bool bindingEnable)
{
    comboBoxEnable->setEnabled(true);
    comboBoxEnable->clear();
    comboBoxEnable->addItem(tr("Enable"), 0);
    comboBoxEnable->addItem(tr("Disable"), 1);
    comboBoxEnable->setCurrentIndex(bindingEnable ? 0 : 1);
}

void DialogBindSetting::handleAllAreaDate(qlonglong inputLinkId, bool result, AreaCodeAreaNameMap map)
{
    const QString self = method("handleAllAreaDate");
    if (!result) {
        medicalLog(2, QStringLiteral("%1 get All Area Date  Failed!").arg(self));
        return;
    }
    // The adapter's signal reaches all dialogs connected to it, so an answer to another request
    // must not replace this list.
    if (inputLinkId != linkId) {
        medicalLog(2, QStringLiteral("%1 get All Area Date  Failed! inputLinkId=[%2],this linkId=[%3]")
                          .arg(self)
                          .arg(inputLinkId)
                          .arg(linkId));
        return;
    }
    setAreaDataToCombox(map);
    areaCodeAreaNameMap = map;
}

// Accepts only the answer to the latest bed request. If one area is requested with id 7 and
// another with id 8 before the first answer, the beds of 7 are dropped and those of 8 fill the
// combo.
void DialogBindSetting::handleAllBedDateByAreaCode(qlonglong inputLinkId, bool result, BedInfoList list)
{
    const QString self = method("handleAllBedDateByAreaCode");
    if (!result) {
        medicalLog(2, QStringLiteral("%1 get All Bed Date  Failed!").arg(self));
        return;
    }
    if (inputLinkId != bedLinkId) {
        medicalLog(2, QStringLiteral("%1 get All Bed Date  Failed! inputLinkId=[%2],this bedLinkId=[%3]")
                          .arg(self)
                          .arg(inputLinkId)
                          .arg(bedLinkId));
        return;
    }
    setBedDataToCombox(list);
    // Must match what the combo shows, because saving looks up the patient data of the chosen bed
    // in this list.
    bedInfoList = list;
}

void DialogBindSetting::handleAreaIndexChanged(int index)
{
    const QString areaCode = comboBoxArea->itemData(index).toString();
    // The bed shown belongs to the previous area, so saving is blocked until a bed of the new one
    // is chosen.
    toolButtonSave->setEnabled(false);
    if (areaCode.isEmpty()) {
        // "Select": no area, so no beds to ask for; an answer still on its
        // way for an earlier choice no longer matches.
        bedLinkId = -1;
        bedInfoList.clear();
        setBedDataToCombox(BedInfoList());
        comboBoxBed->setEnabled(false);
        return;
    }
    bedLinkId = orvenaDLLObject->requestBedDataByAreaCode(areaCode);
    // The old beds remain in the combo until the answer replaces them; disabling it keeps them
    // from being picked for the new area.
    comboBoxBed->setEnabled(false);
}

void DialogBindSetting::handleBedIndexChanged(int index)
{
    // Going back to "Select" yields empty data and disables Save again.
    toolButtonSave->setEnabled(!comboBoxBed->itemData(index).toString().isEmpty());
}

void DialogBindSetting::handleSettingIndexChanged(int index)
{
    // The switch needs no action when it changes, as its value is read at the moment of saving.
    Q_UNUSED(index)
}

// Collects the choices into the kept row and writes it in one update. A bed number not found in
// the list leaves the chart, ipd and patient fields empty, so data of an earlier bed is not
// carried over.
void DialogBindSetting::handleSaveBindSetting()
{
    orvenaInfo.areaCode = comboBoxArea->currentData().toString();
    orvenaInfo.areaName = comboBoxArea->currentText();
    const QString bedNo = comboBoxBed->currentText();
    QString chartNo;
    QString ipdNo;
    QString patientName;
    // The last entry of that bed number wins.
    for (const BedInfo &bed : qAsConst(bedInfoList)) {
        if (bed.bedNo == bedNo) {
            chartNo = bed.chartNo;
            ipdNo = bed.ipdNo;
            patientName = bed.patientName;
        }
    }
    orvenaInfo.bedNo = bedNo;
    orvenaInfo.chartNo = chartNo;
    orvenaInfo.ipdNo = ipdNo;
    orvenaInfo.patientName = patientName;
    orvenaInfo.bindingEnable = comboBoxEnable->currentData().toInt() == 0;

    const QString self = method("handleSaveBindSetting");
    if (!orvenaDbHandler || orvenaDbHandler->updateItem(orvenaInfo) != MedicalResultCode::Success) {
        medicalLog(2, QStringLiteral("%1 Update Orvena data Failed! DID=[%2]").arg(self).arg(orvenaInfo.did));
        // The message box is modal, so the operator has dismissed it before this dialog closes.
        showSaveFailed();
    } else {
        // Has to happen before the dialog ends, because the table then asks for this mark to
        // choose the label's colour. After a failed write the mark stays.
        orvenaDLLObject->removeUpdateErrorDid(orvenaInfo.did);
        medicalLog(4, QStringLiteral("%1 Update Orvena data success! DID=[%2] areaCode=[%3],areaName=[%4],"
                                     "bedNo=[%5],chartNo=[%6],ipdNo=[%7]patientName=[%8],bindingEnable=[%9]")
                          // One pass: a '%' in a name from the service stays text.
                          .arg(self, QString::number(orvenaInfo.did),
                               HeldFolder::printableName(orvenaInfo.areaCode),
                               HeldFolder::printableName(orvenaInfo.areaName),
                               HeldFolder::printableName(orvenaInfo.bedNo), maskedForLog(orvenaInfo.chartNo),
                               maskedForLog(orvenaInfo.ipdNo), maskedForLog(orvenaInfo.patientName),
                               QString::number(orvenaInfo.bindingEnable ? 1 : 0)));
    }
    // The table re-reads the row either way and shows what is stored.
    done(1);
}

void DialogBindSetting::showSaveFailed()
{
    DialogShowMessage box;
    box.setTitleText(tr("Error"));
    box.setMessageText(tr("Save binding setting failed!"));
    box.exec();
}

/*
 * Turns a form resource into the content of a dialog. loadForm picks the path for the resolution
 * setting, lets a loader build the widgets through createWidget, runs the caller's preparation,
 * and then sizes the dialog to the result.
 */
#include "MedicalFormLoader.h"

#include "MedicalLog.h"
#include "MedicalUtil.h"

#include <HeldFolder.h>

#include <QFile>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

MedicalFormLoader::MedicalFormLoader(QObject *parent) : QUiLoader(parent)
{
    clearPluginPaths();
    // Lets loaded forms retranslate themselves when a language change event reaches them.
    setLanguageChangeEnabled(true);
}

QWidget *MedicalFormLoader::createWidget(const QString &className, QWidget *parent, const QString &name)
{
    // The base loader does not know this class. The name has to be set here, or findChild could
    // not find the combo later.
    if (className == QLatin1String("CustComboBox")) {
        auto *combo = new MedicalUtil::CustComboBox(parent);
        combo->setObjectName(name);
        return combo;
    }
    return QUiLoader::createWidget(className, parent, name);
}

QString MedicalFormLoader::formPath(const QString &className)
{
    return QStringLiteral(":/forms/froms/") + className +
           (MedicalUtil::isResolution1080() ? QStringLiteral(".ui") : QStringLiteral("_720p.ui"));
}

QWidget *MedicalFormLoader::loadForm(QWidget *dialog, const QString &className,
                                     const std::function<void(QWidget *form)> &prepare)
{
    const QString path = formPath(className);
    QFile form(path);
    QWidget *loaded = nullptr;
    if (form.open(QIODevice::ReadOnly)) {
        MedicalFormLoader loader;
        // The dialog becomes the parent, so the widgets outlive this local loader and are deleted
        // with the dialog.
        loaded = loader.load(&form, dialog);
    }
    if (!loaded) {
        medicalLog(2, QStringLiteral("MedicalFormLoader::loadForm ; load form %1 failed")
                          .arg(HeldFolder::printableName(path)));
        return nullptr;
    }
    if (prepare) {
        prepare(loaded);
        // Nested layouts keep the sizes the loader measured; what prepare
        // changed (fonts) must count.
        for (QLayout *nested : loaded->findChildren<QLayout *>())
            nested->invalidate();
    }
    // A widget takes one layout, so the dialog must not have one yet: load one form per dialog.
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(loaded);
    dialog->setMinimumSize(dialog->sizeHint());
    dialog->resize(dialog->sizeHint());
    return loaded;
}

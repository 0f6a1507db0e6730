/*
 * Turns form resources into widget trees, building registered classes through factories kept in
 * one table for the whole program. loadForm() picks the path, loads through loadTranslated() and
 * fits the result into the dialog; during load(), QUiLoader calls createWidget() for the widgets,
 * which looks in the table first. The table is shared by all loaders and guarded by its mutex, and
 * the library's own classes enter it before any other entry is made or read.
 */
#include "AppUiLoader.h"

#include "CameraComboBox.h"
#include "ClickableLabel.h"
#include "CustPushButton.h"
#include "CustomLineEditText.h"
#include "FocusMark.h"
#include "FormRetranslator.h"
#include "KeyboardRules.h"
#include "PlainText.h"
#include "VantiroResources.h"

#include <AppGlobals.h>
#include <AppLog.h>

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QVBoxLayout>

namespace {
struct Registry
{
    QMutex mutex;
    QHash<QString, AppUiLoader::Factory> factories;
};

Registry &registry()
{
    // Built on first use, so other areas can register from their own static initialisers whatever
    // the order.
    static Registry instance;
    return instance;
}

// The widgets of this library are always known; other areas add theirs.
void registerOwnClasses()
{
    // The static makes the insertion happen once, even with several threads arriving together.
    static const bool done = [] {
        Registry &reg = registry();
        QMutexLocker lock(&reg.mutex);
        reg.factories.insert(QStringLiteral("ClickableLabel"), AppUiLoader::factoryFor<ClickableLabel>());
        reg.factories.insert(QStringLiteral("CameraComboBox"), AppUiLoader::factoryFor<CameraComboBox>());
        reg.factories.insert(QStringLiteral("CustPushButton"), AppUiLoader::factoryFor<CustPushButton>());
        reg.factories.insert(QStringLiteral("CustomLineEditText"),
                             AppUiLoader::factoryFor<CustomLineEditText>());
        return true;
    }();
    Q_UNUSED(done)
}
} // namespace

AppUiLoader::AppUiLoader(QObject *parent) : QUiLoader(parent)
{
    ensureVantiroResources();
    registerOwnClasses();
}

QWidget *AppUiLoader::createWidget(const QString &className, QWidget *parent, const QString &name)
{
    // The factory is copied out under the lock and run after its release, so a factory may itself
    // load a form or register a class without deadlock. An unknown name yields an empty function,
    // which leads to QUiLoader.
    Factory factory;
    {
        Registry &reg = registry();
        QMutexLocker lock(&reg.mutex);
        factory = reg.factories.value(className);
    }
    if (factory)
        return factory(parent, name);
    return QUiLoader::createWidget(className, parent, name);
}

void AppUiLoader::registerWidget(const QString &className, Factory factory)
{
    // Must come before the lock below, because it takes the same non-recursive mutex. Running it
    // first also keeps the built-in entries from later overwriting a replacement or undoing a
    // removal.
    registerOwnClasses();
    Registry &reg = registry();
    QMutexLocker lock(&reg.mutex);
    if (factory)
        reg.factories.insert(className, std::move(factory));
    else
        reg.factories.remove(className);
}

bool AppUiLoader::isRegistered(const QString &className)
{
    registerOwnClasses();
    Registry &reg = registry();
    QMutexLocker lock(&reg.mutex);
    return reg.factories.contains(className);
}

QStringList AppUiLoader::registeredClasses()
{
    registerOwnClasses();
    Registry &reg = registry();
    QMutexLocker lock(&reg.mutex);
    QStringList names = reg.factories.keys();
    names.sort();
    return names;
}

QWidget *AppUiLoader::loadTranslated(QIODevice *device, QWidget *parentWidget)
{
    // Has to be set before load(), which consults it while it builds the form.
    setLanguageChangeEnabled(true);
    QWidget *form = load(device, parentWidget);
    FormRetranslator::takeOver(form);
    KeyboardRules::serveForm(form);
    FocusMark::install(form);
    plainFormLabels(form);
    return form;
}

QString AppUiLoader::formPath(const QString &formName)
{
    // Any resolution other than 1080 selects the 720 form.
    return QStringLiteral(":/forms/resource/forms/") + formName +
           (appResolution == 1080 ? QStringLiteral(".ui") : QStringLiteral("_720p.ui"));
}

QWidget *AppUiLoader::loadForm(QWidget *dialog, const QString &formName)
{
    if (!dialog)
        return nullptr;
    const QString path = formPath(formName);
    AppUiLoader loader;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        appLog(2, QStringLiteral("AppUiLoader::loadForm cannot open [%1]").arg(path));
        return nullptr;
    }
    QWidget *form = loader.loadTranslated(&file, dialog);
    file.close();
    if (!form) {
        appLog(2,
               QStringLiteral("AppUiLoader::loadForm cannot load [%1] : %2").arg(path, loader.errorString()));
        return nullptr;
    }
    // Looks for the dialog's on_<object>_<signal> slots among its children by object name, so the
    // form must already be loaded under the dialog.
    QMetaObject::connectSlotsByName(dialog);
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
    // Qt does not replace an existing layout, so the dialog must not have one yet. The size hint
    // below comes from this layout, hence the order.
    dialog->setLayout(layout);
    dialog->setMinimumSize(dialog->sizeHint());
    dialog->resize(dialog->sizeHint());
    return form;
}

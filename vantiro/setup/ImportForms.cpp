/*
 * Puts a named form onto an import dialog: loadForm registers the resources first, then names,
 * colours and sizes the dialog before wrapping the form.
 */
#include "ImportForms.h"

#include <AppUiLoader.h>
#include <VantiroResources.h>

#include <QDialog>

#include <atomic>

// Stays outside the namespace, as Q_INIT_RESOURCE requires.
static void initImportQrc()
{
    Q_INIT_RESOURCE(deviceimport);
}

void ImportForms::ensureResources()
{
    static std::atomic<bool> done{false};
    // exchange returns the old value, so only the first caller registers.
    if (!done.exchange(true))
        initImportQrc();
    ensureVantiroResources();
}

FormChild ImportForms::loadForm(QDialog *dialog, const QString &name)
{
    ensureResources();
    dialog->setObjectName(name);
    dialog->setStyleSheet(QStringLiteral("QDialog{background-color:#1a1a1a;}"));
    QWidget *form = AppUiLoader::loadForm(dialog, name);
    if (form) {
        dialog->setMinimumSize(form->minimumSize());
        dialog->resize(form->minimumSize());
    }
    return FormChild(form, dialog, name + QStringLiteral(" ; no widget %1"), FormChild::Missing::StandIn);
}

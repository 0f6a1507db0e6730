/*
 * Retranslates a form made by QUiLoader on a language change while leaving alone the texts that
 * code has since replaced. takeOver() puts this filter in place of the loader's watcher on each
 * object with translatable sources and records the values the form gave. On LanguageChange the
 * filter compares current values with the recorded ones, hides the sources of those that differ,
 * and calls the watcher itself for the rest.
 */
#include "FormRetranslator.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

#include <utility>

namespace {
// QUiLoader keeps the source of each translatable property in a dynamic
// property named with this prefix and the property's name.
const QByteArray SourcePrefix = QByteArrayLiteral("_q_notr_");
// Ours: the value the form last gave the property.
const QByteArray FormValuePrefix = QByteArrayLiteral("_vantiro_form_");

QByteArray propertyOf(const QByteArray &sourceName)
{
    return sourceName.mid(SourcePrefix.size());
}

// The list is a separate copy, so callers can remove these properties while walking it.
QList<QByteArray> sourceNames(const QObject *object)
{
    QList<QByteArray> names;
    for (const QByteArray &name : object->dynamicPropertyNames()) {
        if (name.startsWith(SourcePrefix))
            names << name;
    }
    return names;
}

void rememberFormValue(QObject *object, const QByteArray &property)
{
    object->setProperty((FormValuePrefix + property).constData(), object->property(property.constData()));
}
} // namespace

FormRetranslator::FormRetranslator(QWidget *form, QObject *loaderWatcher)
    : QObject(form), loaderWatcher(loaderWatcher)
{
}

void FormRetranslator::takeOver(QWidget *form)
{
    if (!form)
        return;
    QObject *loaderWatcher = nullptr;
    for (QObject *child : form->findChildren<QObject *>()) {
        // QUiLoader's private class (QFormInternal::TranslationWatcher).
        if (QByteArray(child->metaObject()->className()).endsWith("::TranslationWatcher")) {
            loaderWatcher = child;
            break;
        }
    }
    // Without a watcher nothing would do the translating, so the form is left as loaded.
    if (!loaderWatcher)
        return;
    auto *retranslator = new FormRetranslator(form, loaderWatcher);
    QList<QObject *> objects = form->findChildren<QObject *>();
    objects.prepend(form);
    for (QObject *object : qAsConst(objects)) {
        const QList<QByteArray> names = sourceNames(object);
        if (names.isEmpty())
            continue;
        for (const QByteArray &name : names) {
            const QByteArray property = propertyOf(name);
            // An invalid QVariant removes a dynamic property. With its source gone, a style sheet
            // or an empty text is never written by a later translation.
            if (property == "styleSheet" || object->property(property.constData()).toString().isEmpty())
                object->setProperty(name.constData(), QVariant());
            else
                rememberFormValue(object, property);
        }
        // Every language change goes through here first.
        object->removeEventFilter(loaderWatcher);
        object->installEventFilter(retranslator);
    }
}

bool FormRetranslator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::LanguageChange || !loaderWatcher)
        return QObject::eventFilter(watched, event);
    // Texts code has written since are its own: the loader's watcher does not
    // see their sources while it translates the others.
    QList<std::pair<QByteArray, QVariant>> held;
    QList<QByteArray> translated;
    for (const QByteArray &name : sourceNames(watched)) {
        const QByteArray property = propertyOf(name);
        // If the form gave "Stop" and code then wrote "Wait", the two differ and "Wait" survives;
        // if it still reads "Stop", it is translated.
        if (watched->property(property.constData()) == watched->property((FormValuePrefix + property).constData())) {
            translated << property;
        } else {
            held.append({name, watched->property(name.constData())});
            watched->setProperty(name.constData(), QVariant());
        }
    }
    // Called directly, since takeOver() removed the watcher from the object's filters.
    loaderWatcher->eventFilter(watched, event);
    // The sources go back with the old recorded value untouched, so a property that code later
    // returns to that value is translated again.
    for (const auto &source : qAsConst(held))
        watched->setProperty(source.first.constData(), source.second);
    // Records the new language's texts; otherwise the next change would take them for texts
    // written by code.
    for (const QByteArray &property : qAsConst(translated))
        rememberFormValue(watched, property);
    return QObject::eventFilter(watched, event);
}

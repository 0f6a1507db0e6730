#pragma once

#include <QString>
#include <QStringList>
#include <QUiLoader>

#include <functional>

// The program's form loader: builds the program's own widget classes by class
// name while it reads a form and leaves every other class to QUiLoader. Areas
// that own a widget class register a factory for it once.
class AppUiLoader : public QUiLoader
{
    Q_OBJECT

public:
    // Creates the widget with the given parent and gives it the object name.
    using Factory = std::function<QWidget *(QWidget *parent, const QString &objectName)>;

    explicit AppUiLoader(QObject *parent = nullptr);

    QWidget *createWidget(const QString &className, QWidget *parent = nullptr,
                          const QString &name = QString()) override;

    // Registers (or replaces) the factory of a class name; names compare exactly.
    static void registerWidget(const QString &className, Factory factory);
    // The usual factory: T(parent), then QObject::setObjectName.
    template<class T> static Factory factoryFor()
    {
        return [](QWidget *parent, const QString &objectName) -> QWidget * {
            auto *widget = new T(parent);
            widget->setObjectName(objectName);
            return widget;
        };
    }
    template<class T> static void registerClass(const QString &className)
    {
        registerWidget(className, factoryFor<T>());
    }
    static bool isRegistered(const QString &className);
    static QStringList registeredClasses();

    // Loads a form whose texts follow later language changes, as far as code
    // has not written them since (FormRetranslator), which follows the
    // program's keyboard rules (KeyboardRules), whose focused button shows
    // the focus (FocusMark) and whose labels show names as they are typed
    // (plainFormLabels()).
    QWidget *loadTranslated(QIODevice *device, QWidget *parentWidget);

    // ":/forms/resource/forms/<name>.ui", or "<name>_720p.ui" in the 720 layout.
    static QString formPath(const QString &formName);
    // The program's way of giving a dialog its form: loads the form of the
    // layout with the dialog as parent, connects slots by name, puts the form
    // in a margin-free vertical layout and sizes the dialog to its hint.
    // Returns the form's top widget, or null when it could not be loaded.
    static QWidget *loadForm(QWidget *dialog, const QString &formName);
};

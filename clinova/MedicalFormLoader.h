#pragma once

#include <QUiLoader>

#include <functional>

class QWidget;

// Loads the library's Designer forms from ":/forms/froms/<class>.ui" (1080
// layout) or "<class>_720p.ui" (any other resolution setting). Creates the
// library's own CustComboBox for that class name and loads no Designer plugins,
// so a form never pulls plugin code (such as a web view's) into the host.
class MedicalFormLoader : public QUiLoader
{
    Q_OBJECT

public:
    explicit MedicalFormLoader(QObject *parent = nullptr);

    QWidget *createWidget(const QString &className, QWidget *parent = nullptr,
                          const QString &name = QString()) override;

    // Loads the form of className as the dialog's only child, in a margin-0
    // vertical layout, and gives the dialog the form's size hint as minimum
    // size and size. prepare (when given) runs on the loaded form before the
    // size is taken, so fonts set there count. Null (after a level-2 log line)
    // when the form is missing.
    static QWidget *loadForm(QWidget *dialog, const QString &className,
                             const std::function<void(QWidget *form)> &prepare = {});
    // The resource path of className's form for the current resolution setting.
    static QString formPath(const QString &className);
};

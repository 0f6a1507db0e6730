#include "SetupPage.h"

#include <QLayout>

SetupPage::SetupPage(QWidget *formPage, const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    if (!formPage)
        return;
    setStyleSheet(formPage->styleSheet());
    const QObjectList children = formPage->children();
    // The layout first: taking it over brings its widgets along (a widget
    // moved on its own would leave its old layout behind).
    if (QLayout *layout = formPage->layout())
        setLayout(layout);
    // Then anything outside the layout, and the form's stacking order again.
    for (QObject *child : children) {
        if (!child->isWidgetType())
            continue;
        auto *widget = static_cast<QWidget *>(child);
        if (widget->parentWidget() != this)
            widget->setParent(this);
        widget->raise();
    }
}

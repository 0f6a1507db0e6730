#pragma once

#include <PTZAccount.h>

#include <QString>
#include <QWidget>

// One page of the setup area, made from the page of the same name in the
// setup form: it takes over that page's style, children and layout, so the
// widget tree and its look stay those of the form.
class SetupPage : public QWidget
{
    Q_OBJECT

public:
    // formPage may be null (the form did not load): the page starts empty.
    SetupPage(QWidget *formPage, const QString &name, QWidget *parent);

    // The name under which the setup area logs a widget missing from the form.
    static const char *formOwner() { return "StackedWidgetSetup::StackedWidgetSetup"; }
    // An administrator account (type 0); any other type is an ordinary user.
    static bool isAdminAccount(const PTZAccount &account) { return account.type == 0; }
};

/*
 * Fills the shared container pointers from a loaded form. A missing scroll area or widget is
 * replaced by an empty one, but layouts are not widgets, so a missing layout leaves its pointer
 * null.
 */
#include "LoginDialogFrame.h"

#include "LoginFormChildren.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>

void LoginDialogFrame::find(QWidget *form, const char *owner)
{
    LoginFormChildren::find(form, scrollArea, "scrollArea", owner);
    LoginFormChildren::find(form, scrollAreaWidgetContents, "scrollAreaWidgetContents", owner);
    LoginFormChildren::find(form, widget, "widget", owner);
    LoginFormChildren::find(form, verticalLayout, "verticalLayout", owner);
    LoginFormChildren::find(form, verticalLayout_2, "verticalLayout_2", owner);
    LoginFormChildren::find(form, verticalLayout_3, "verticalLayout_3", owner);
    LoginFormChildren::find(form, gridLayout, "gridLayout", owner);
}

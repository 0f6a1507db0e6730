#!/usr/bin/env python3
"""Writes the Designer forms of the three notification dialogs in both layouts.

The building blocks are those of the schedule forms (same look). The .ui files
are committed; run this after changing it:
    python3 vantiro/notify/tools/make_notify_forms.py
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
FORMS = os.path.join(HERE, "..", "forms")

_spec = importlib.util.spec_from_file_location(
    "make_schedule_forms", os.path.join(HERE, "..", "..", "automation", "tools", "make_schedule_forms.py"))
S = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(S)
Xml, MAX = S.Xml, S.MAX

LAYOUTS = {
    # The editor opens over the list: at least as large, so none of it shows.
    1080: dict(S.LAYOUTS[1080], list_min=(915, 850), edit_min=(915, 850), mail_min=(600, 300),
               mail_margins=(40, 30, 40, 30), mail_edit_h=34, grid_spacing=(40, 20),
               tooltip="QToolTip{color:#000000;background-color:#ffffff;border:1px solid #565656;}"),
    720: dict(S.LAYOUTS[720], list_min=(604, 514), edit_min=(610, 547), mail_min=(400, 200),
              mail_margins=(27, 20, 27, 20), mail_edit_h=22, grid_spacing=(27, 13),
              tooltip=""),
}


def list_form(L):
    # The table's sheet gains the tooltip colours of the 1080 look.
    return S.list_form(L, "DialogSystemNotificationForm", "System Notifications", "btnAddNoti", "Add",
                       "tableWidgetNoti", L["tooltip"])


def modify_form(L):
    x = Xml()
    S.editor_start(x, L, "DialogSystemNotiModifyForm", "Add Device to be Notified", "0,0,0,0,1,0,0")

    # Conditions and the recipients button.
    x.open("item")
    x.open("layout", class_="QGridLayout", name="gridLayout")
    x.prop("horizontalSpacing", "number", L["grid_spacing"][0])
    x.prop("verticalSpacing", "number", L["grid_spacing"][1])
    cells = (
        (0, 0, lambda: S.label(x, "label_Conditions", "Conditions")),
        (0, 1, lambda: S.check_box(x, "checkBox_Firmware", "New firmware available")),
        (0, 2, lambda: S.check_box(x, "checkBox_Connection", "Camera lost connection")),
        (1, 0, lambda: S.label(x, "label_SendEmail", "Send E-mail")),
    )
    for row, column, build in cells:
        x.open("item", row=row, column=column)
        build()
        x.close("item")
    x.open("item", row=1, column=1)
    x.open("widget", class_="QPushButton", name="btnSettingEmail")
    S.fixed(x, L["button"])
    x.prop("focusPolicy", "enum", "Qt::TabFocus")
    x.prop("autoDefault", "bool", "false")
    x.prop("styleSheet", "notr",
           "QPushButton{border-radius:%dpx;background-color:#464646;color:#ffffff;border:0px;}"
           "QPushButton:hover{background-color:#595959;}QPushButton:pressed{background-color:#0599ff;}"
           % L["radius"])
    x.prop("text", "string", "Settings")
    x.close("widget")
    x.close("item")
    x.open("item", row=0, column=3)
    x.open("spacer", name="horizontalSpacer_Grid")
    x.prop("orientation", "enum", "Qt::Horizontal")
    x.prop("sizeHint", "size", (40, 20), stdset="0")
    x.close("spacer")
    x.close("item")
    x.close("layout")
    x.close("item")

    x.open("item")
    S.hline(x, "line")
    x.close("item")

    return S.editor_end(x, L, 0)


def tool_button(x, L, name, text):
    """A button Tab reaches; a click leaves the focus in the address field."""
    x.open("item")
    x.open("widget", class_="QToolButton", name=name)
    S.fixed(x, L["button"])
    x.prop("focusPolicy", "enum", "Qt::TabFocus")
    x.prop("styleSheet", "notr",
           "QToolButton{border-radius:%dpx;background-color:#464646;color:#ffffff;border:0px;}"
           "QToolButton:hover{background-color:#595959;}QToolButton:pressed{background-color:#0599ff;}"
           % L["radius"])
    x.prop("text", "string", text)
    x.close("widget")
    x.close("item")


def mail_form(L):
    x = Xml()
    S.frame_start(x, "DialogSysNotiEmailForm", L["mail_min"])
    x.open("item")
    x.open("widget", class_="QLabel", name="labelTitleMsg")
    x.prop("minimumSize", "size", (0, L["title_h"]))
    x.prop("maximumSize", "size", (MAX, L["title_h"]))
    x.prop("styleSheet", "notr",
           "QLabel{border-image: url(%sdialog_bar.png);color:#ffffff;padding-left:%dpx;}"
           % (L["pictures"], L["title_pad"]))
    x.prop("text", "string", "E-Mail Settings")
    x.close("widget")
    x.close("item")
    x.open("item")
    x.open("widget", class_="QWidget", name="widget")
    x.open("layout", class_="QVBoxLayout", name="verticalLayout_3")
    S.margins(x, L["mail_margins"], L["row_spacing"])
    x.open("item")
    S.label(x, "label_To", "To")
    x.close("item")
    x.open("item")
    x.open("widget", class_="QLineEdit", name="lineEditMail")
    x.prop("minimumSize", "size", (0, L["mail_edit_h"]))
    x.prop("styleSheet", "notr",
           "QLineEdit{background-color:#313131;color:#ffffff;border:1px solid #565656;border-radius:%dpx;"
           "padding-left:%dpx;}QLineEdit:focus{border:1px solid #0599ff;}" % (L["radius"], L["radius"] + 3))
    x.close("widget")
    x.close("item")
    x.open("item")
    x.open("widget", class_="QLabel", name="labelErrorMsg")
    x.prop("styleSheet", "notr", "QLabel{color:rgb(226, 87, 72);background-color:transparent;}")
    x.prop("text", "string", "")
    x.prop("wordWrap", "bool", "true")
    x.close("widget")
    x.close("item")
    S.spacer(x, "verticalSpacer", horizontal=False, size=(20, 10))
    x.open("item")
    x.open("layout", class_="QHBoxLayout", name="horizontalLayout_Buttons")
    S.margins(x, (0, 0, 0, 0), L["row_spacing"] * 2)
    S.spacer(x, "horizontalSpacer_Buttons")
    tool_button(x, L, "toolButtonCancel", "Cancel")
    # The same word at both sizes.
    tool_button(x, L, "toolButtonOK", "Save")
    x.close("layout")
    x.close("item")
    x.close("layout")
    x.close("widget")
    x.close("item")
    S.frame_end(x)
    return x.text()


def main():
    os.makedirs(FORMS, exist_ok=True)
    for L in LAYOUTS.values():
        for name, build in (("DialogSystemNotification", list_form),
                            ("DialogSystemNotiModify", modify_form),
                            ("DialogSysNotiEmail", mail_form)):
            path = os.path.join(FORMS, name + L["suffix"] + ".ui")
            with open(path, "w") as out:
                out.write(build(L))


if __name__ == "__main__":
    main()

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
               tooltip="QToolTip{color:#000000;background-color:#ffffff;border:1px solid #565656;}",
               ok_text="Save"),
    720: dict(S.LAYOUTS[720], list_min=(604, 514), edit_min=(610, 547), mail_min=(400, 200),
              mail_margins=(27, 20, 27, 20), mail_edit_h=22, grid_spacing=(27, 13),
              tooltip="", ok_text="OK"),
}


def filter_button(x, L):
    x.open("item")
    x.open("widget", class_="QToolButton", name="btnFilter")
    S.fixed(x, L["filter_btn"])
    x.prop("styleSheet", "notr",
           "QToolButton{border:none;border-image:url(%(p)sfilter_normal.png);}"
           "QToolButton:hover{border-image:url(%(p)sfilter_hover.png);}"
           "QToolButton:pressed{border-image:url(%(p)sfilter_pressed.png);}"
           "QToolButton:disabled{border-image:url(%(p)sfilter_disabled.png);}" % {"p": L["pictures"]})
    x.close("widget")
    x.close("item")


def list_form(L):
    x = Xml()
    S.frame_start(x, "DialogSystemNotificationForm", L["list_min"])
    S.title(x, L, "System Notifications")
    x.open("item")
    x.open("widget", class_="QWidget", name="widget")
    x.open("layout", class_="QVBoxLayout", name="verticalLayout_3", stretch="0,1")
    S.margins(x, L["list_margins"], L["list_spacing"])
    x.open("item")
    x.open("layout", class_="QHBoxLayout", name="horizontalLayout")
    S.margins(x, (0, 0, 0, 0), L["row_spacing"])
    S.line_edit(x, L, L["filter_edit"])
    filter_button(x, L)
    S.spacer(x, "horizontalSpacer")
    S.push_button(x, "btnAddNoti", "Add", L["add_btn"], L["radius"], focus=False)
    x.close("layout")
    x.close("item")
    x.open("item")
    S.table(x, L, "tableWidgetNoti")
    if L["tooltip"]:
        # The table's sheet gains the tooltip colours of the 1080 look.
        at = max(i for i, text in enumerate(x.lines) if "QTableWidget{" in text)
        x.lines[at] = x.lines[at].replace("</string>", L["tooltip"] + "</string>")
    x.close("item")
    x.close("layout")
    x.close("widget")
    x.close("item")
    S.frame_end(x)
    return x.text()


def line(x, name):
    x.open("widget", class_="QFrame", name=name)
    x.prop("minimumSize", "size", (0, 1))
    x.prop("maximumSize", "size", (MAX, 1))
    x.prop("styleSheet", "notr", "QFrame{background-color:#464646;border:none;}")
    x.prop("frameShape", "enum", "QFrame::HLine")
    x.close("widget")


def modify_form(L):
    x = Xml()
    S.frame_start(x, "DialogSystemNotiModifyForm", L["edit_min"])
    S.title(x, L, "Add Device to be Notified")
    x.open("item")
    x.open("widget", class_="QWidget", name="widget")
    x.open("layout", class_="QVBoxLayout", name="verticalLayout_3", stretch="0,0,0,0,1,0,0")
    S.margins(x, L["edit_margins"], L["edit_spacing"])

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
    x.prop("focusPolicy", "enum", "Qt::NoFocus")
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
    line(x, "line")
    x.close("item")

    # Target kind.
    x.open("item")
    x.open("layout", class_="QHBoxLayout", name="horizontalLayout_Target")
    S.margins(x, (0, 0, 0, 0), L["day_spacing"])
    for name, text in (("rbtnAll", "All"), ("rbtnGroup", "Group"), ("rbtnSelectDevice", "Select Device")):
        x.open("item")
        x.open("widget", class_="QRadioButton", name=name)
        x.prop("styleSheet", "notr",
               "QRadioButton{color:#ffffff;background-color:transparent;}"
               "QRadioButton::indicator{border:1px solid #8a8a8a;border-radius:%(r)dpx;background-color:#1a1a1a;}"
               "QRadioButton::indicator:checked{border:1px solid #0599ff;background-color:qradialgradient("
               "cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 #0599ff, stop:0.5 #0599ff, stop:0.6 #1a1a1a,"
               " stop:1 #1a1a1a);}" % {"r": L["radio_radius"]})
        x.prop("text", "string", text)
        x.close("widget")
        x.close("item")
    S.spacer(x, "horizontalSpacer_Target")
    x.close("layout")
    x.close("item")

    # Filter.
    x.open("item")
    x.open("layout", class_="QHBoxLayout", name="horizontalLayout_Filter")
    S.margins(x, (0, 0, 0, 0), L["row_spacing"])
    S.line_edit(x, L, L["filter_edit"])
    x.open("item")
    x.open("widget", class_="QComboBox", name="comboBoxFilter")
    S.fixed(x, L["combo"])
    x.prop("styleSheet", "notr",
           "QComboBox{background-color:#464646;color:#ffffff;border:1px solid #565656;border-radius:%dpx;"
           "padding-left:%dpx;}QComboBox:hover{border:1px solid #0599ff;}"
           "QComboBox::drop-down{border:none;}"
           "QComboBox::down-arrow{image:url(%scombo_arrow.png);}"
           "QComboBox QAbstractItemView{background-color:#313131;color:#ffffff;"
           "selection-background-color:#0599ff;}" % (L["radius"], L["radius"] + 3, L["pictures"]))
    x.close("widget")
    x.close("item")
    S.spacer(x, "horizontalSpacer_Filter")
    x.close("layout")
    x.close("item")

    # The stacked tables: page 0 groups, page 1 cameras.
    x.open("item")
    x.open("widget", class_="QStackedWidget", name="stackedWidget")
    x.prop("minimumSize", "size", (0, L["table_min_h"]))
    x.prop("currentIndex", "number", 1)
    for page, name in (("page", "tableWidget"), ("page_2", "tableWidget_Device")):
        x.open("widget", class_="QWidget", name=page)
        x.open("layout", class_="QVBoxLayout", name="verticalLayout_" + page)
        S.margins(x, (0, 0, 0, 0), 0)
        x.open("item")
        S.table(x, L, name)
        x.close("item")
        x.close("layout")
        x.close("widget")
    x.close("widget")
    x.close("item")
    S.target_filler(x)

    # Cancel and Save.
    x.open("item")
    x.open("layout", class_="QHBoxLayout", name="horizontalLayout_Buttons")
    S.margins(x, (0, 0, 0, 0), L["row_spacing"] * 2)
    S.spacer(x, "horizontalSpacer_Buttons")
    S.push_button(x, "btnCancel", "Cancel", L["button"], L["radius"], focus=False)
    S.push_button(x, "btnSave", "Save", L["button"], L["radius"], focus=False)
    x.close("layout")
    x.close("item")

    x.close("layout")
    x.close("widget")
    x.close("item")
    S.frame_end(x)
    return x.text()


def tool_button(x, L, name, text):
    x.open("item")
    x.open("widget", class_="QToolButton", name=name)
    S.fixed(x, L["button"])
    x.prop("focusPolicy", "enum", "Qt::NoFocus")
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
    tool_button(x, L, "toolButtonOK", L["ok_text"])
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

#!/usr/bin/env python3
"""Writes the Designer forms of the two schedule dialogs in both layouts.

The 720 values are not two thirds of the 1080 ones, so each layout has its own
table of sizes below. The .ui files are committed; run this after changing it:
    python3 vantiro/automation/tools/make_schedule_forms.py
"""
import os
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
FORMS = os.path.join(HERE, "..", "forms")

LAYOUTS = {
    1080: dict(
        suffix="", pictures=":/picture/Picture/", title_h=45, title_pad=25,
        list_min=(1445, 850), list_margins=(50, 40, 50, 40), list_spacing=25, row_spacing=10,
        filter_edit=(240, 34), filter_btn=(34, 34), add_btn=(200, 34), radius=5, item_pad=15,
        edit_min=(1120, 860), edit_margins=(50, 30, 50, 40), edit_spacing=20, spin=(70, 34),
        caption_h=24, combo=(180, 34), button=(120, 40), line_gap=15, day_spacing=25, radio_radius=8,
        action_spacing=60, table_min_h=260,
    ),
    720: dict(
        suffix="_720p", pictures=":/picture720p/Picture_720p/", title_h=30, title_pad=15,
        list_min=(870, 512), list_margins=(30, 23, 30, 20), list_spacing=15, row_spacing=6,
        filter_edit=(145, 22), filter_btn=(22, 22), add_btn=(130, 22), radius=3, item_pad=9,
        edit_min=(820, 570), edit_margins=(30, 20, 30, 24), edit_spacing=12, spin=(46, 22),
        caption_h=16, combo=(115, 22), button=(80, 26), line_gap=9, day_spacing=15, radio_radius=5,
        action_spacing=28, table_min_h=170,
    ),
}


class Xml:
    def __init__(self):
        self.lines = []
        self.depth = 0

    def open(self, tag, **attrs):
        text = "".join(' %s="%s"' % (k.rstrip("_"), escape(str(v), {'"': "&quot;"})) for k, v in attrs.items())
        self.lines.append("  " * self.depth + "<%s%s>" % (tag, text))
        self.depth += 1

    def close(self, tag):
        self.depth -= 1
        self.lines.append("  " * self.depth + "</%s>" % tag)

    def leaf(self, tag, value, **attrs):
        text = "".join(' %s="%s"' % (k, v) for k, v in attrs.items())
        self.lines.append("  " * self.depth + "<%s%s>%s</%s>" % (tag, text, escape(str(value)), tag))

    def prop(self, name, kind, value, stdset=None):
        if stdset is None:
            self.open("property", name=name)
        else:
            self.open("property", name=name, stdset=stdset)
        if kind == "size":
            self.open("size")
            self.leaf("width", value[0])
            self.leaf("height", value[1])
            self.close("size")
        elif kind == "rect":
            self.open("rect")
            for tag, v in zip(("x", "y", "width", "height"), value):
                self.leaf(tag, v)
            self.close("rect")
        elif kind == "notr":
            self.leaf("string", value, notr="true")
        else:
            self.leaf(kind, value)
        self.close("property")

    def text(self):
        return "\n".join(self.lines) + "\n"


MAX = 16777215


def margins(x, values, spacing=None):
    if spacing is not None:
        x.prop("spacing", "number", spacing)
    for name, v in zip(("leftMargin", "topMargin", "rightMargin", "bottomMargin"), values):
        x.prop(name, "number", v)


def spacer(x, name, horizontal=True, size=None):
    x.open("item")
    x.open("spacer", name=name)
    x.prop("orientation", "enum", "Qt::Horizontal" if horizontal else "Qt::Vertical")
    x.prop("sizeHint", "size", size or ((40, 20) if horizontal else (20, 40)), stdset="0")
    x.close("spacer")
    x.close("item")


def target_filler(x):
    """A vertical spacer of no height below the target tables: while the
    tables show it gets nothing (they have the stretch); when "All" hides them
    it takes their height, so the rows above stay together at the top."""
    spacer(x, "verticalSpacer_Targets", horizontal=False, size=(20, 0))


def fixed(x, size):
    x.prop("minimumSize", "size", size)
    x.prop("maximumSize", "size", size)


def title(x, L, text):
    x.open("item")
    x.open("widget", class_="QLabel", name="labelTitle")
    x.prop("minimumSize", "size", (0, L["title_h"]))
    x.prop("maximumSize", "size", (MAX, L["title_h"]))
    x.prop("styleSheet", "notr",
           "QLabel{border-image: url(%sdialog_bar.png);color:#ffffff;padding-left:%dpx;}"
           % (L["pictures"], L["title_pad"]))
    x.prop("text", "string", text)
    x.close("widget")
    x.close("item")


def push_button(x, name, text, size, radius):
    x.open("item")
    x.open("widget", class_="QPushButton", name=name)
    fixed(x, size)
    # Tab reaches it; a click leaves the focus where it was (a field being
    # edited keeps it). Never the dialog's default: Return in a field must
    # not press it.
    x.prop("focusPolicy", "enum", "Qt::TabFocus")
    x.prop("autoDefault", "bool", "false")
    x.prop("styleSheet", "notr",
           "QPushButton{border-radius:%dpx;background-color:#464646;color:#ffffff;border:0px;}"
           "QPushButton:hover{background-color:#595959;}QPushButton:pressed{background-color:#0599ff;}"
           "QPushButton:disabled{color:#787878;}" % radius)
    x.prop("text", "string", text)
    x.close("widget")
    x.close("item")


def line_edit(x, L, size):
    x.open("item")
    x.open("widget", class_="QLineEdit", name="lineEditFilter")
    x.prop("minimumSize", "size", size)
    x.prop("maximumSize", "size", (size[0], size[1]))
    x.prop("styleSheet", "notr",
           "QLineEdit{background-color:#313131;color:#ffffff;border:1px solid #565656;border-radius:%dpx;"
           "padding-left:%dpx;}QLineEdit:focus{border:1px solid #0599ff;}" % (L["radius"], L["radius"] + 3))
    x.close("widget")
    x.close("item")


def table(x, L, name):
    x.open("widget", class_="QTableWidget", name=name)
    x.prop("focusPolicy", "enum", "Qt::NoFocus")
    x.prop("styleSheet", "notr",
           "QTableWidget{background-color:#313131;color:#ffffff;border:none;gridline-color:#1a1a1a;"
           "selection-background-color:#004b7d;selection-color:#ffffff;}"
           "QTableWidget::item{border-bottom:1px solid #1a1a1a;padding-left:%dpx;}" % L["item_pad"])
    x.prop("frameShape", "enum", "QFrame::NoFrame")
    x.prop("showGrid", "bool", "false")
    x.close("widget")


def frame_start(x, form_name, min_size):
    x.lines.append('<?xml version="1.0" encoding="UTF-8"?>')
    x.open("ui", version="4.0")
    x.leaf("class", form_name)
    x.open("widget", class_="QWidget", name=form_name)
    x.prop("geometry", "rect", (0, 0, min_size[0], min_size[1]))
    x.prop("minimumSize", "size", min_size)
    x.prop("styleSheet", "notr",
           "QWidget#%s{background-color:#1a1a1a;}QWidget{background-color:#1a1a1a;color:#ffffff;}" % form_name)
    x.open("layout", class_="QVBoxLayout", name="verticalLayout")
    margins(x, (0, 0, 0, 0), 0)
    x.open("item")
    x.open("widget", class_="QScrollArea", name="scrollArea")
    x.prop("frameShape", "enum", "QFrame::NoFrame")
    x.prop("widgetResizable", "bool", "true")
    x.open("widget", class_="QWidget", name="scrollAreaWidgetContents")
    x.open("layout", class_="QVBoxLayout", name="verticalLayout_2", stretch="0,1")
    margins(x, (0, 0, 0, 0), 0)


def frame_end(x, custom=None):
    x.close("layout")  # verticalLayout_2
    x.close("widget")  # scrollAreaWidgetContents
    x.close("widget")  # scrollArea
    x.close("item")
    x.close("layout")  # verticalLayout
    x.close("widget")
    if custom:
        x.open("customwidgets")
        for cls, base, header in custom:
            x.open("customwidget")
            x.leaf("class", cls)
            x.leaf("extends", base)
            x.leaf("header", header)
            x.close("customwidget")
        x.close("customwidgets")
    x.lines.append("  <resources/>")
    x.lines.append("  <connections/>")
    x.close("ui")


def filter_button(x, L):
    x.open("item")
    x.open("widget", class_="QToolButton", name="btnFilter")
    fixed(x, L["filter_btn"])
    x.prop("styleSheet", "notr",
           "QToolButton{border:none;border-image:url(%(p)sfilter_normal.png);}"
           "QToolButton:hover{border-image:url(%(p)sfilter_hover.png);}"
           "QToolButton:pressed{border-image:url(%(p)sfilter_pressed.png);}"
           "QToolButton:disabled{border-image:url(%(p)sfilter_disabled.png);}" % {"p": L["pictures"]})
    x.close("widget")
    x.close("item")


def hline(x, name):
    x.open("widget", class_="QFrame", name=name)
    x.prop("minimumSize", "size", (0, 1))
    x.prop("maximumSize", "size", (MAX, 1))
    x.prop("styleSheet", "notr", "QFrame{background-color:#464646;border:none;}")
    x.prop("frameShape", "enum", "QFrame::HLine")
    x.close("widget")


def target_section(x, L, top_margin):
    """The target part of an editor (TargetSection): the three kind buttons,
    the filter line and its column combo, the stacked group and camera tables
    and the filler below them."""
    x.open("item")
    x.open("layout", class_="QHBoxLayout", name="horizontalLayout_Target")
    margins(x, (0, top_margin, 0, 0), L["day_spacing"])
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
    spacer(x, "horizontalSpacer_Target")
    x.close("layout")
    x.close("item")

    # Filter.
    x.open("item")
    x.open("layout", class_="QHBoxLayout", name="horizontalLayout_Filter")
    margins(x, (0, 0, 0, 0), L["row_spacing"])
    line_edit(x, L, L["filter_edit"])
    x.open("item")
    x.open("widget", class_="QComboBox", name="comboBoxFilter")
    fixed(x, L["combo"])
    x.prop("styleSheet", "notr",
           "QComboBox{background-color:#464646;color:#ffffff;border:1px solid #565656;border-radius:%dpx;"
           "padding-left:%dpx;}QComboBox:hover{border:1px solid #0599ff;}"
           "QComboBox::drop-down{border:none;}"
           "QComboBox::down-arrow{image:url(%scombo_arrow.png);}"
           "QComboBox QAbstractItemView{background-color:#313131;color:#ffffff;"
           "selection-background-color:#0599ff;}" % (L["radius"], L["radius"] + 3, L["pictures"]))
    x.close("widget")
    x.close("item")
    spacer(x, "horizontalSpacer_Filter")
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
        margins(x, (0, 0, 0, 0), 0)
        x.open("item")
        table(x, L, name)
        x.close("item")
        x.close("layout")
        x.close("widget")
    x.close("widget")
    x.close("item")
    target_filler(x)


def cancel_save(x, L):
    """The editor's Cancel and Save row."""
    x.open("item")
    x.open("layout", class_="QHBoxLayout", name="horizontalLayout_Buttons")
    margins(x, (0, 0, 0, 0), L["row_spacing"] * 2)
    spacer(x, "horizontalSpacer_Buttons")
    push_button(x, "btnCancel", "Cancel", L["button"], L["radius"])
    push_button(x, "btnSave", "Save", L["button"], L["radius"])
    x.close("layout")
    x.close("item")


def list_form(L, form_name, title_text, add_name, add_text, table_name, table_extra=""):
    """A list dialog (TargetListDialog): the title, the filter line and button,
    the add button and the table (whose sheet may gain table_extra)."""
    x = Xml()
    frame_start(x, form_name, L["list_min"])
    title(x, L, title_text)
    x.open("item")
    x.open("widget", class_="QWidget", name="widget")
    x.open("layout", class_="QVBoxLayout", name="verticalLayout_3", stretch="0,1")
    margins(x, L["list_margins"], L["list_spacing"])
    x.open("item")
    x.open("layout", class_="QHBoxLayout", name="horizontalLayout")
    margins(x, (0, 0, 0, 0), L["row_spacing"])
    line_edit(x, L, L["filter_edit"])
    filter_button(x, L)
    spacer(x, "horizontalSpacer")
    push_button(x, add_name, add_text, L["add_btn"], L["radius"])
    x.close("layout")
    x.close("item")
    x.open("item")
    table(x, L, table_name)
    if table_extra:
        at = max(i for i, text in enumerate(x.lines) if "QTableWidget{" in text)
        x.lines[at] = x.lines[at].replace("</string>", table_extra + "</string>")
    x.close("item")
    x.close("layout")
    x.close("widget")
    x.close("item")
    frame_end(x)
    return x.text()


def editor_start(x, L, form_name, title_text, stretch):
    """An editor (TargetEditorDialog) up to its own rows."""
    frame_start(x, form_name, L["edit_min"])
    title(x, L, title_text)
    x.open("item")
    x.open("widget", class_="QWidget", name="widget")
    x.open("layout", class_="QVBoxLayout", name="verticalLayout_3", stretch=stretch)
    margins(x, L["edit_margins"], L["edit_spacing"])


def editor_end(x, L, target_top_margin, custom=None):
    """The rest of an editor: the target section, Cancel and Save."""
    target_section(x, L, target_top_margin)
    cancel_save(x, L)
    x.close("layout")
    x.close("widget")
    x.close("item")
    frame_end(x, custom)
    return x.text()


def scheduling_form(L):
    return list_form(L, "DialogSchedulingForm", "Scheduling", "btnAddSchedule", "Add Schedule",
                     "tableWidgetSchedule")


def check_box(x, name, text):
    x.open("widget", class_="QCheckBox", name=name)
    x.prop("styleSheet", "notr", "QCheckBox{color:#ffffff;background-color:transparent;}")
    x.prop("text", "string", text)
    x.close("widget")


def label(x, name, text, align=None):
    x.open("widget", class_="QLabel", name=name)
    x.prop("styleSheet", "notr", "QLabel{color:#ffffff;background-color:transparent;}")
    x.prop("text", "string", text)
    if align:
        x.prop("alignment", "set", align)
    x.close("widget")


def spin(x, L, name, maximum):
    x.open("widget", class_="ScheduleSettingSpinBox", name=name)
    fixed(x, L["spin"])
    x.prop("styleSheet", "notr",
           "QSpinBox{background-color:#313131;color:#ffffff;border:1px solid #565656;border-radius:%dpx;}"
           "QSpinBox:focus{border:1px solid #0599ff;}QSpinBox:disabled{color:#787878;}" % L["radius"])
    x.prop("wrapping", "bool", "false")
    x.prop("alignment", "set", "Qt::AlignCenter")
    x.prop("prefix", "string", "0")
    x.prop("minimum", "number", 0)
    x.prop("maximum", "number", maximum)
    x.close("widget")


def action(x, L, index, box, box_text, hr, mn, hr_label, mn_label, colon):
    x.open("item")
    x.open("layout", class_="QGridLayout", name="gridLayout_%d" % index)
    x.prop("horizontalSpacing", "number", L["row_spacing"])
    x.prop("verticalSpacing", "number", 2)
    for row, column, build in (
        (0, 1, lambda: label(x, hr_label, "HR", "Qt::AlignCenter")),
        (0, 3, lambda: label(x, mn_label, "MIN", "Qt::AlignCenter")),
        (1, 0, lambda: check_box(x, box, box_text)),
        (1, 1, lambda: spin(x, L, hr, 23)),
        (1, 2, lambda: label(x, colon, ":", "Qt::AlignCenter")),
        (1, 3, lambda: spin(x, L, mn, 59)),
    ):
        x.open("item", row=row, column=column)
        build()
        x.close("item")
    x.close("layout")
    x.close("item")


def control_schedule_form(L):
    x = Xml()
    editor_start(x, L, "DialogDeviceControlScheduleForm", "Device Control Schedule", "0,0,0,0,0,1,0,0")

    # Repeat row.
    x.open("item")
    x.open("layout", class_="QHBoxLayout", name="horizontalLayout_Repeat")
    margins(x, (0, 0, 0, 0), L["day_spacing"])
    x.open("item")
    label(x, "label_Repeat", "Repeat:")
    x.close("item")
    for name, text in (("checkBox_EveryDay", "Every Day"), ("checkBox_Mon", "Mon."), ("checkBox_Tue", "Tue."),
                       ("checkBox_Wed", "Wed."), ("checkBox_Thu", "Thu."), ("checkBox_Fri", "Fri."),
                       ("checkBox_Sat", "Sat."), ("checkBox_Sun", "Sun.")):
        x.open("item")
        check_box(x, name, text)
        x.close("item")
    spacer(x, "horizontalSpacer_Repeat")
    x.close("layout")
    x.close("item")

    # A line.
    x.open("item")
    hline(x, "line")
    x.close("item")

    # The three actions: On Time, Reboot Time, Off Time.
    x.open("item")
    x.open("layout", class_="QHBoxLayout", name="horizontalLayout_Actions")
    margins(x, (0, 0, 0, 0), L["action_spacing"])
    action(x, L, 1, "checkBox_OnTime", "On Time", "spinBox_OnTime_HR", "spinBox_OnTime_MIN",
           "label_HR_OnTime", "label_Min_OnTime", "label_9")
    action(x, L, 2, "checkBox_RebootTime", "Reboot Time", "spinBox_Reboot_HR", "spinBox_Reboot_MIN",
           "label_HR_Reboot", "label_Min_Reboot", "label_10")
    action(x, L, 3, "checkBox_OffTime", "Off Time", "spinBox_OffTime_HR", "spinBox_OffTime_MIN",
           "label_HR_OffTime", "label_Min_OffTime", "label_11")
    spacer(x, "horizontalSpacer_Actions")
    x.close("layout")
    x.close("item")

    return editor_end(x, L, L["line_gap"],
                      custom=[("ScheduleSettingSpinBox", "QSpinBox", "Scheduling/ScheduleSettingSpinBox.h")])


def main():
    for L in LAYOUTS.values():
        for name, build in (("DialogScheduling", scheduling_form),
                            ("DialogDeviceControlSchedule", control_schedule_form)):
            path = os.path.join(FORMS, name + L["suffix"] + ".ui")
            with open(path, "w") as out:
                out.write(build(L))


if __name__ == "__main__":
    main()

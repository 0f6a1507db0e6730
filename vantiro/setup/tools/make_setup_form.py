#!/usr/bin/env python3
"""Writes the setup area's forms, forms/StackedWidgetSetup.ui (1080 layout) and
forms/StackedWidgetSetup_720p.ui (720 layout). Both hold the same widgets; the
720 sizes are written out below, not derived. The forms are committed, so the
build does not need this; run it after changing the layout here.

The top widget is a plain QStackedWidget named StackedWidgetSetup with the
pages page (devices), page_2 (users) and page_3 (system); the setup frame moves
the three pages into itself.
"""
import argparse
import os

HERE = os.path.dirname(os.path.abspath(__file__))
FORMS = os.path.join(HERE, "..", "forms")

SIZES = {
    1080: dict(width=1840, height=860, margin=20, spacing=10, tool=(120, 40), row_gap=14,
               caption=190, line_edit=(500, 34), small=(34, 34), control=(240, 34), item=31,
               grid_top=30, pictures="picture/Picture", arrow=12),
    720: dict(width=1226, height=572, margin=13, spacing=7, tool=(80, 27), row_gap=9,
              caption=127, line_edit=(310, 22), small=(22, 22), control=(155, 22), item=21,
              grid_top=20, pictures="picture720p/Picture_720p", arrow=8),
}

TOOL_BUTTON = ("QToolButton{border-radius:5px;border:none;background-color:#464646;color:#ffffff;}"
               "QToolButton:hover{background-color:#595959;}"
               "QToolButton:pressed{background-color:#0599ff;}"
               "QToolButton:disabled{color:#787878;}")
USER_TABLE = ("QTableWidget{color:#ffffff;background-color:#313131;border:none;"
              "selection-background-color:#004b7d;selection-color:#ffffff;}"
              "QTableWidget::item{border-bottom:1px solid #1a1a1a;padding-left:15px;}"
              "QTableWidget::item:selected{background-color:#004b7d;color:#ffffff;}")
LABEL = "color:#ffffff;background-color:transparent;"
LINE_EDIT = ("QLineEdit{background-color:#0e0e0e;color:#ffffff;border:1px solid #565656;"
             "padding-left:12px;border-radius:5px;}QLineEdit:disabled{color:#787878;}")
SMALL_TOOL = ("QToolButton{background-color:#0e0e0e;color:#ffffff;border:1px solid #565656;"
              "border-radius:5px;}QToolButton:hover{background-color:#595959;}"
              "QToolButton:pressed{background-color:#0599ff;}QToolButton:disabled{color:#787878;}")
PUSH = TOOL_BUTTON.replace("QToolButton", "QPushButton")
PRIVACY = "color:#0489e5;background-color:transparent;text-decoration:underline;"


def combo_style(s):
    pic = s["pictures"]
    return ("QComboBox{border-radius:5px;background-color:#0e0e0e;color:#ffffff;border:1px solid #565656;"
            "padding-left:15px;selection-background-color:#0599ff;}"
            "QComboBox:disabled{color:#787878;}"
            "QComboBox::drop-down{border:none;width:%dpx;}"
            "QComboBox::down-arrow{image:url(:/%s/arrow1_hover.png);margin-right:8px;}"
            "QComboBox::down-arrow:on{image:url(:/%s/arrow1_pressed.png);}"
            "QComboBox QAbstractItemView{background-color:#0e0e0e;color:#ffffff;border:1px solid #565656;"
            "selection-background-color:#0599ff;outline:none;}"
            "QComboBox QAbstractItemView::item{min-height:%dpx;}"
            % (s["control"][1], pic, pic, s["item"]))


def add_menu_style(s):
    # The Add button's menu is a drop list behind the button: its entries need
    # the page's light text on the dark ground, the highlighted one on the dark
    # blue the camera lists use (white on the lighter blue is hard to read).
    return ("QComboBox QAbstractItemView{background-color:#0e0e0e;color:#ffffff;border:1px solid #565656;"
            "selection-background-color:#004b7d;selection-color:#ffffff;outline:none;}"
            "QComboBox QAbstractItemView::item{min-height:%dpx;}" % s["item"])


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def prop(name, body, stdset=True):
    extra = "" if stdset else ' stdset="0"'
    return f'<property name="{name}"{extra}>{body}</property>'


def string(name, text):
    return prop(name, f"<string>{esc(text)}</string>")


def number(name, value):
    return prop(name, f"<number>{value}</number>")


def size(name, w, h):
    return prop(name, f"<size><width>{w}</width><height>{h}</height></size>")


def fixed(w, h):
    return [size("minimumSize", w, h), size("maximumSize", w, h)]


def policy(h, v):
    return prop("sizePolicy", f'<sizepolicy hsizetype="{h}" vsizetype="{v}">'
                "<horstretch>0</horstretch><verstretch>0</verstretch></sizepolicy>")


def widget(cls, name, props=(), children=""):
    return f'<widget class="{cls}" name="{name}">' + "".join(props) + children + "</widget>"


def item(content, row=None, col=None):
    attrs = f' row="{row}" column="{col}"' if row is not None else ""
    return f"<item{attrs}>{content}</item>"


def layout(cls, name, items, margins=(0, 0, 0, 0), spacing=0, vspacing=None):
    body = "".join(number(k, v) for k, v in zip(("leftMargin", "topMargin", "rightMargin", "bottomMargin"),
                                                margins))
    if cls == "QGridLayout":
        body += number("horizontalSpacing", spacing)
        body += number("verticalSpacing", spacing if vspacing is None else vspacing)
    else:
        body += number("spacing", spacing)
    return f'<layout class="{cls}" name="{name}">' + body + "".join(items) + "</layout>"


def spacer(name, horizontal=True):
    orientation = "Qt::Horizontal" if horizontal else "Qt::Vertical"
    return (f'<spacer name="{name}">' + prop("orientation", f"<enum>{orientation}</enum>") +
            prop("sizeType", "<enum>QSizePolicy::Expanding</enum>") +
            prop("sizeHint", "<size><width>0</width><height>0</height></size>", stdset=False) + "</spacer>")


# Tab reaches the pages' buttons and drop-lists; a click leaves the focus
# where it was.
TAB_ONLY = prop("focusPolicy", "<enum>Qt::TabFocus</enum>")


def tool(name, text, s):
    return widget("QToolButton", name, [string("text", text), *fixed(*s["tool"]), TAB_ONLY])


def device_page(s):
    add_cell = layout("QGridLayout", "gridLayoutAddDevice", [
        # Only the list of the Add button over it, which opens it.
        item(widget("CustComboBox", "comboBoxAddDevice", [string("styleSheet", add_menu_style(s)),
                                                           *fixed(*s["tool"]),
                                                           prop("focusPolicy", "<enum>Qt::NoFocus</enum>")]), 0, 0),
        item(tool("toolButtonAddDevice", "Add", s), 0, 0),
    ])
    top = layout("QHBoxLayout", "horizontalLayoutDeviceButtons", [
        item(tool("toolButtonGroup", "Group", s)),
        item(add_cell),
        item(tool("toolButtonDeleteDevice", "Delete", s)),
        item(spacer("horizontalSpacerDevice")),
        item(tool("toolButtonSortDevice", "Sort", s)),
        item(tool("toolButtonNDIManager", "NDI Manager", s)),
        item(tool("toolButtonEditDevice", "Edit", s)),
        item(tool("toolButtonSetupDevice", "Go to Web", s)),
    ], spacing=s["spacing"])
    bottom = layout("QHBoxLayout", "horizontalLayoutImportExport", [
        item(spacer("horizontalSpacerImport")),
        item(tool("toolButtonImport", "Import", s)),
        item(tool("toolButtonExport", "Export", s)),
    ], spacing=s["spacing"])
    table = widget("GroupStackedTable", "widgetStackedDeviceTable", [policy("Expanding", "Expanding")])
    m = s["margin"]
    body = layout("QVBoxLayout", "verticalLayoutDevicePage",
                  [item(top), item(table), item(bottom)], margins=(m, m, m, m), spacing=s["row_gap"])
    return widget("QWidget", "page", [string("styleSheet", TOOL_BUTTON)], body)


def user_page(s):
    top = layout("QHBoxLayout", "horizontalLayoutUserButtons", [
        item(tool("toolButtonAddUser", "Add", s)),
        item(tool("toolButtonEditUser", "Edit", s)),
        item(tool("toolButtonDeleteUser", "Delete", s)),
        item(spacer("horizontalSpacerUser")),
    ], spacing=s["spacing"])
    table = widget("QTableWidget", "tableWidgetUser", [
        string("styleSheet", USER_TABLE), policy("Expanding", "Expanding"),
        prop("frameShape", "<enum>QFrame::NoFrame</enum>"), prop("showGrid", "<bool>false</bool>"),
        prop("selectionBehavior", "<enum>QAbstractItemView::SelectRows</enum>"),
        prop("selectionMode", "<enum>QAbstractItemView::SingleSelection</enum>")])
    m = s["margin"]
    body = layout("QVBoxLayout", "verticalLayoutUserPage", [item(top), item(table)],
                  margins=(m, m, m, m), spacing=s["row_gap"])
    return widget("QWidget", "page_2", [string("styleSheet", TOOL_BUTTON)], body)


def system_page(s):
    combo = combo_style(s)

    def caption(name, text):
        return widget("QLabel", name, [string("text", text), string("styleSheet", LABEL),
                                       size("minimumSize", s["caption"], s["control"][1])])

    def combo_box(name, cls="QComboBox"):
        return widget(cls, name, [string("styleSheet", combo), *fixed(*s["control"]), TAB_ONLY])

    def push(name, text):
        return widget("QPushButton", name, [string("text", text), string("styleSheet", PUSH),
                                            *fixed(*s["control"]), TAB_ONLY])

    def pair(name, first, second):
        return layout("QHBoxLayout", name, [item(first), item(second), item(spacer(name + "Spacer"))],
                      spacing=s["spacing"])

    rows = [
        (caption("labelVersion", "Version"),
         widget("QLabel", "labelVersionNum", [string("text", "1.1.1037.0"), string("styleSheet", LABEL)])),
        (caption("labelSnapshotFolder", "Snapshot Folder"),
         pair("horizontalLayoutSnapshot",
              widget("QLineEdit", "lineEditSnapshotFolder", [string("styleSheet", LINE_EDIT),
                                                             size("minimumSize", *s["line_edit"]),
                                                             size("maximumSize", 16777215, s["line_edit"][1]),
                                                             prop("readOnly", "<bool>true</bool>")]),
              widget("QToolButton", "toolButtonSnapshotFolder", [string("text", "..."),
                                                                 string("styleSheet", SMALL_TOOL),
                                                                 *fixed(*s["small"]), TAB_ONLY]))),
        (caption("labelLanguage", "Language Selection"), combo_box("comboLanguageSelection")),
        (caption("labelSupportList", "Supported Camera Update"), push("btnUpdateSupportList", "Update")),
        (caption("labelResolutionSetting", "Adjust Resolution"), combo_box("comboResolution")),
        (caption("labelUserDataCollect", "Usage Data"),
         pair("horizontalLayoutUsageData", combo_box("comboUserDataCollect"),
              widget("ClickableLabel", "labelPrivacyPolicy", [string("text", "Privacy Policy"),
                                                               string("styleSheet", PRIVACY)]))),
        (caption("labelPTZCntroller", "Camera Controller"),
         pair("horizontalLayoutController", combo_box("comboBoxPTZController"),
              push("btnPTZController", "Setting"))),
        (caption("labelUserManual", "User Manual"), push("btnUserManual", "Read")),
    ]
    items = []
    for row, (left, right) in enumerate(rows):
        items.append(item(left, row, 0))
        items.append(f'<item row="{row}" column="1">{right}</item>' if right.startswith("<layout")
                     else item(right, row, 1))
    items.append(item(spacer("horizontalSpacerSystem"), 0, 2))
    items.append(item(spacer("verticalSpacerSystem", horizontal=False), len(rows), 0))
    m = s["margin"]
    grid = layout("QGridLayout", "gridLayout", items, margins=(m, s["grid_top"], m, m),
                  spacing=5, vspacing=10)
    return widget("QWidget", "page_3", [], grid)


def form(resolution):
    s = SIZES[resolution]
    geometry = prop("geometry", f"<rect><x>0</x><y>0</y><width>{s['width']}</width>"
                                f"<height>{s['height']}</height></rect>")
    top = widget("QStackedWidget", "StackedWidgetSetup",
                 [geometry, string("styleSheet", "background-color:#1a1a1a"), number("currentIndex", 0)],
                 device_page(s) + user_page(s) + system_page(s))
    custom = ("<customwidgets>"
              "<customwidget><class>CustComboBox</class><extends>QComboBox</extends>"
              "<header>CustComboBox.h</header></customwidget>"
              "<customwidget><class>ClickableLabel</class><extends>QLabel</extends>"
              "<header>ClickableLabel.h</header></customwidget>"
              "<customwidget><class>GroupStackedTable</class><extends>QWidget</extends>"
              "<header>GroupStackedTable.h</header><container>1</container></customwidget>"
              "</customwidgets>")
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<ui version="4.0"><class>StackedWidgetSetup</class>'
            + top + custom + "<resources/><connections/></ui>")


def pretty(text):
    import xml.dom.minidom
    return xml.dom.minidom.parseString(text).toprettyxml(indent="  ", encoding="UTF-8").decode()


def main(folder):
    for resolution, name in ((1080, "StackedWidgetSetup.ui"), (720, "StackedWidgetSetup_720p.ui")):
        with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
            out.write(pretty(form(resolution)))


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", default=FORMS, help="folder to write the forms into (default: forms/)")
    main(parser.parse_args().out)

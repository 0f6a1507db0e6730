#!/usr/bin/env python3
"""Writes the main page's form, forms/DialogMainPage.ui (the 1080-line layout,
1920 x 1009). The 720 form is made from it at build time (vantiro_uiscale, two
thirds of every size). The form is committed, so the build does not need this;
run it after changing the layout here.

The tree is the one the page looks up by object name: the navigation bar
(widget_3_btn) over stackedWidgetMain with the pages CameraPage, SetupPage and
ManagementPage. The camera page holds the live view (stackedWidgetView) with
its bar of selectors and layout buttons and the control panel (frameControl);
the setup page the setup tabs over stackedWidgetSetup; the management page its
buttons over the group tables (widgetStackedManageTable).
"""
import argparse
import os
import xml.dom.minidom

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "forms", "DialogMainPage.ui")

PAGE_BG = "#1a1a1a"
PANEL_BG = "#262626"
BUTTON = ("QPushButton{border-radius:5px;border:none;background-color:#464646;color:#ffffff;}"
          "QPushButton:hover{background-color:#595959;}"
          "QPushButton:pressed{background-color:#0599ff;}"
          "QPushButton:disabled{background-color:#464646;color:#787878;}")
TOOL_BUTTON = BUTTON.replace("QPushButton", "QToolButton")
# The preset last recalled on the camera is lit (the panel sets "recalled");
# the focus has an edge like the mark every other control has, so a preset
# found with "Go to" or reached by Tab does not look recalled.
PRESET_BUTTON = BUTTON.replace("QPushButton:disabled",
                               'QPushButton[recalled="true"]{background-color:#0599ff;}'
                               'QPushButton:focus{border:2px solid #ffffff;}QPushButton:disabled')
LABEL = "color:#ffffff;background-color:transparent;"
# The captions beside the panel's fields: light while the panel is on, the
# disabled grey of the fields while it is off.
FIELD_LABEL = "QLabel{color:#c8c8c8;background-color:transparent;}QLabel:disabled{color:#787878;}"
RADIO = ("QRadioButton{color:#ffffff;background-color:transparent;}QRadioButton:disabled{color:#787878;}"
         "QRadioButton::indicator{width:14px;height:14px;border-radius:8px;border:2px solid #8c8c8c;"
         "background-color:#313131;}"
         "QRadioButton::indicator:checked{border-color:#0599ff;background-color:#0599ff;}"
         "QRadioButton::indicator:disabled{border-color:#464646;}")
# The drop-down button draws the program's arrow: left to the style, it is a
# narrow light strip with a tiny arrow beside the rounded box.
COMBO = ("QComboBox{border-radius:5px;border:none;background-color:#464646;color:#ffffff;padding-left:10px;}"
         "QComboBox:disabled{color:#787878;}"
         "QComboBox::drop-down{border:none;width:30px;subcontrol-origin:padding;subcontrol-position:top right;}"
         "QComboBox::down-arrow{image:url(:/picture/Picture/combo_arrow.png);width:12px;height:8px;}"
         "QComboBox QAbstractItemView{background-color:#464646;color:#ffffff;"
         "selection-background-color:#0599ff;}")
LINE_EDIT = ("QLineEdit{border-radius:5px;border:1px solid #464646;background-color:#313131;color:#ffffff;"
             "padding-left:8px;}QLineEdit:disabled{color:#787878;}")
DIVIDER = "background-color:#464646;"

_counter = [0]


def uid(prefix):
    _counter[0] += 1
    return f"{prefix}_{_counter[0]}"


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def prop(name, body, stdset=True):
    extra = "" if stdset else ' stdset="0"'
    return f'<property name="{name}"{extra}>{body}</property>'


def string(name, text):
    return prop(name, f"<string>{esc(text)}</string>")


def number(name, value):
    return prop(name, f"<number>{value}</number>")


def boolean(name, value):
    return prop(name, f"<bool>{'true' if value else 'false'}</bool>")


def size(name, w, h):
    return prop(name, f"<size><width>{w}</width><height>{h}</height></size>")


def font(points):
    return prop("font", f"<font><pointsize>{points}</pointsize></font>")


def fixed(w, h):
    return [size("minimumSize", w, h), size("maximumSize", w, h)]


def fixed_height(h):
    return [size("minimumSize", 0, h), size("maximumSize", 16777215, h)]


def fixed_width(w):
    return [size("minimumSize", w, 0), size("maximumSize", w, 16777215)]


def policy(h, v):
    return prop("sizePolicy", f'<sizepolicy hsizetype="{h}" vsizetype="{v}">'
                "<horstretch>0</horstretch><verstretch>0</verstretch></sizepolicy>")


def align(flags):
    return prop("alignment", f"<set>{flags}</set>")


def widget(cls, name, props=(), children=""):
    return f'<widget class="{cls}" name="{name}">' + "".join(props) + children + "</widget>"


def item(content, row=None, col=None, rowspan=None, colspan=None, alignment=None):
    attrs = ""
    if row is not None:
        attrs += f' row="{row}" column="{col}"'
    if rowspan:
        attrs += f' rowspan="{rowspan}"'
    if colspan:
        attrs += f' colspan="{colspan}"'
    if alignment:
        attrs += f' alignment="{alignment}"'
    return f"<item{attrs}>{content}</item>"


def layout(cls, name, items, margins=(0, 0, 0, 0), spacing=0, grid=False):
    body = "".join(number(k, v) for k, v in zip(("leftMargin", "topMargin", "rightMargin", "bottomMargin"),
                                                margins))
    if grid:
        body += number("horizontalSpacing", spacing) + number("verticalSpacing", spacing)
    else:
        body += number("spacing", spacing)
    return f'<layout class="{cls}" name="{name}">' + body + "".join(items) + "</layout>"


def hbox(items, **kw):
    return layout("QHBoxLayout", uid("horizontalLayout"), items, **kw)


def vbox(items, **kw):
    return layout("QVBoxLayout", uid("verticalLayout"), items, **kw)


def gridbox(items, **kw):
    return layout("QGridLayout", uid("gridLayout"), items, grid=True, **kw)


def spacer(horizontal=True, w=0, h=0, kind="Expanding"):
    orientation = "Qt::Horizontal" if horizontal else "Qt::Vertical"
    return (f'<spacer name="{uid("spacer")}">' + prop("orientation", f"<enum>{orientation}</enum>") +
            prop("sizeType", f"<enum>QSizePolicy::{kind}</enum>") +
            prop("sizeHint", f"<size><width>{w}</width><height>{h}</height></size>", stdset=False) +
            "</spacer>")


# Tab reaches the page's buttons, radio buttons and slider; a click leaves
# the focus where it was (a preset number being typed keeps it).
TAB_ONLY = prop("focusPolicy", "<enum>Qt::TabFocus</enum>")


def button(name, text, w=None, h=None, cls="QPushButton", tip=None, style=BUTTON, points=11):
    props = [string("text", text), string("styleSheet", style), font(points), TAB_ONLY]
    if w and h:
        props += fixed(w, h)
    elif h:
        props += fixed_height(h)
    if tip:
        props.append(string("toolTip", tip))
    return widget(cls, name, props)


def text_label(name, text, style=LABEL, w=None, h=None, alignment=None):
    props = [string("text", text), string("styleSheet", style), font(11)]
    if w and h:
        props += fixed(w, h)
    elif h:
        props += fixed_height(h)
    elif w:
        props += fixed_width(w)
    if alignment:
        props.append(align(alignment))
    return widget("QLabel", name, props)


def panel(name, content, extra=()):
    return widget("QWidget", name,
                  [string("styleSheet", f"QWidget#{name}{{background-color:{PANEL_BG};border-radius:6px;}}"),
                   *extra], content)


def divider(name, w, h):
    return widget("QLabel", name, [string("text", ""), string("styleSheet", DIVIDER), *fixed(w, h)])


def radio(name, text):
    return widget("QRadioButton", name, [string("text", text), string("styleSheet", RADIO), font(10), TAB_ONLY])


# ---- navigation bar ----
def navigation_bar():
    tab = [policy("Fixed", "Fixed"), *fixed(300, 52), string("text", ""), align("Qt::AlignCenter")]
    items = [
        item(widget("QLabel", "label", [string("text", "Vantiro"),
                                       string("styleSheet", "color:#ffffff;background-color:transparent;"
                                                            "font-size:22px;padding-left:24px;"),
                                       *fixed(260, 52)])),
        item(widget("ClickableLabel", "labelCameraBtn", tab)),
        item(widget("ClickableLabel", "labelSetupBtn", tab)),
        item(widget("ClickableLabel", "labelManageBtn", tab)),
        item(spacer()),
        item(button("btnAbout", "About", 90, 36, points=12)),
        item(spacer(w=16, kind="Fixed")),
        item(widget("ClickableLabel", "labelLogout", [string("text", ""), string("toolTip", "Logout"),
                                                     *fixed(52, 52)])),
        item(spacer(w=8, kind="Fixed")),
    ]
    return widget("QWidget", "widget_3_btn",
                  [string("styleSheet", "QWidget#widget_3_btn{background-color:#0d0d0d;}"), *fixed_height(52)],
                  hbox(items))


# ---- camera page ----
def camera_bar():
    items = [
        item(button("btnCameraSelect", "Camera", 150, 36, points=12)),
        item(spacer(w=10, kind="Fixed")),
        item(widget("QComboBox", "comboBoxGroupList", [string("styleSheet", COMBO), font(12), *fixed(260, 36)])),
        item(spacer()),
        item(button("btnDivideNon", "1", 44, 36, tip="Single view")),
        item(spacer(w=6, kind="Fixed")),
        item(button("btnQuarter", "4", 44, 36, tip="Four views")),
        item(spacer(w=6, kind="Fixed")),
        item(button("btnSixteenth", "16", 44, 36, tip="Sixteen views")),
        item(spacer(w=12, kind="Fixed")),
        item(divider("labelMicDiv_1", 2, 28)),
        item(spacer(w=12, kind="Fixed")),
        item(button("btnRecord", "Mic", 60, 36, tip="Hold to talk")),
        item(spacer(w=6, kind="Fixed")),
        item(divider("labelMicDiv_2", 2, 28)),
        item(spacer(w=6, kind="Fixed")),
        item(button("btnRecSetting", "Mic Setting", 110, 36)),
        item(spacer(w=12, kind="Fixed")),
        item(divider("labelMicDiv_3", 2, 28)),
        item(spacer(w=12, kind="Fixed")),
        item(button("btnMute", "Mute", 60, 36)),
        item(spacer(w=6, kind="Fixed")),
        item(widget("QStackedWidget", "stackedWidgetBraxelNDI", [*fixed(24, 36)],
                    widget("QWidget", "braxelModeBar") + widget("QWidget", "ndiModeBar"))),
    ]
    return widget("QWidget", "widget_1_4_16_btn",
                  [string("styleSheet", f"QWidget#widget_1_4_16_btn{{background-color:{PAGE_BG};}}"),
                   *fixed_height(50)],
                  hbox(items, margins=(12, 7, 12, 7)))


def camera_channel():
    view = widget("StackedWidgetView", "stackedWidgetView",
                  [policy("Expanding", "Expanding"), size("minimumSize", 640, 360)])
    page_buttons = [
        item(spacer(horizontal=False)),
        item(button("btnPreviousCameraPage", "\u2039", 20, 45)),
        item(spacer(horizontal=False, h=12, kind="Fixed")),
        item(button("btnNextCameraPage", "\u203a", 20, 45)),
        item(spacer(horizontal=False)),
    ]
    panel_widget = widget("QWidget", "widget_PageUpDownPanel", [*fixed_width(20)], vbox(page_buttons))
    return widget("QWidget", "widget_cameraChannel", [policy("Expanding", "Expanding")],
                  hbox([item(view), item(panel_widget)], spacing=4))


def ptz_widget():
    pad_names = [["btnDirUpLeft", "btnDirUp", "btnDirUpRight"],
                 ["btnDirLeft", "btnHome", "btnDirRight"],
                 ["btnDirLoLeft", "btnDirLo", "btnDirLoRight"]]
    pad_texts = [["\u2196", "\u2191", "\u2197"], ["\u2190", "\u2302", "\u2192"], ["\u2199", "\u2193", "\u2198"]]
    pad = []
    for r in range(3):
        for c in range(3):
            pad.append(item(button(pad_names[r][c], pad_texts[r][c], 56, 56), row=r, col=c))
    pad_widget = widget("QWidget", "widget_DirectionPad", [*fixed(180, 180)], gridbox(pad, spacing=6))

    def pair(label_name, label_text, minus, plus, extra=()):
        row = [item(button(minus, "\u2212", 40, 34))]
        row += list(extra)
        row.append(item(button(plus, "+", 40, 34)))
        return (item(text_label(label_name, label_text, FIELD_LABEL, h=24)),
                item(widget("QWidget", uid("widgetPair"), [*fixed_height(34)], hbox(row, spacing=6))))

    slider = widget("QSlider", "sliderSpeed", [
        prop("orientation", "<enum>Qt::Horizontal</enum>"), number("minimum", 1), number("maximum", 18),
        number("value", 9), number("pageStep", 1), TAB_ONLY])
    speed = pair("labelPanTiltSpeed", "Pan / Tilt Speed", "btnDecSpeed", "btnIncSpeed", [item(slider)])
    zoom = pair("labelZoomInOut", "Zoom In / Out", "btnDecZoom", "btnIncZoom", [item(spacer())])
    focus = pair("labelFocusFarNear", "Focus Far / Near", "btnDecFocus", "btnIncFocus",
                 [item(spacer()), item(button("btnAutoFocus", "Auto", 60, 34))])
    right = vbox([*speed, item(spacer(horizontal=False, h=6, kind="Fixed")), *zoom,
                  item(spacer(horizontal=False, h=6, kind="Fixed")), *focus], spacing=4)
    top = hbox([item(spacer()), item(button("btnSnapshot", "Snapshot", 100, 32))])
    body = hbox([item(pad_widget), item(spacer(w=16, kind="Fixed")),
                 item(widget("QWidget", "widget_PTZSettings", [], right))])
    return panel("widget_PTZ", vbox([item(widget("QWidget", "widget_PTZTop", [], top)),
                                     item(widget("QWidget", "widget_PTZBody", [], body))],
                                    margins=(14, 10, 14, 12), spacing=6))


def preset_widget():
    grid = [item(button("btnPresetPreviousPage", "\u2039", 24, 80), row=0, col=0, rowspan=2)]
    for n in range(16):
        r, c = divmod(n, 8)
        preset = button(f"btnPreset_{n + 1}", str(n), 40, 36, style=PRESET_BUTTON)
        # A click gives it the focus too, which shows the preset last used.
        preset = preset.replace("<enum>Qt::TabFocus</enum>", "<enum>Qt::StrongFocus</enum>")
        grid.append(item(preset, row=r, col=c + 1))
    grid.append(item(button("btnPresetNextPage", "\u203a", 24, 80), row=0, col=9, rowspan=2))
    buttons = widget("QWidget", "widget_PresetButtons", [], gridbox(grid, spacing=4))
    save = hbox([item(text_label("labelSavePreset", "Save to", FIELD_LABEL, w=70)),
                 item(widget("QLineEdit", "lineEditSavePreset", [string("styleSheet", LINE_EDIT), font(11), *fixed(90, 32),
                                                                 string("placeholderText", "0-255")])),
                 item(spacer(w=8, kind="Fixed")),
                 item(button("btnSavePreset", "Save", 70, 32)),
                 item(spacer())], spacing=4)
    goto = hbox([item(text_label("labelPointNumber", "Go to", FIELD_LABEL, w=70)),
                 item(widget("CustomLineEditText", "lineEditPointNumber", [font(11), *fixed(90, 32),
                                                                          string("placeholderText", "0-255")])),
                 item(spacer())], spacing=4)
    cruise = hbox([item(text_label("labelCruise", "Cruise", FIELD_LABEL, w=70)),
                   item(widget("QComboBox", "comboCruise", [string("styleSheet", COMBO), font(11), *fixed(120, 32)])),
                   item(spacer(w=8, kind="Fixed")),
                   item(button("btnCruiseSetting", "Setting", 80, 32)),
                   item(spacer())], spacing=4)
    rows = [item(text_label("labelPreset", "Preset", LABEL, h=26)), item(buttons),
            item(widget("QWidget", "widget_SavePreset", [*fixed_height(34)], save)),
            item(widget("QWidget", "widget_GoToPreset", [*fixed_height(34)], goto)),
            item(widget("QWidget", "widget_CruiseSwitch", [*fixed_height(34)], cruise))]
    return panel("widget_PresetPoint", vbox(rows, margins=(14, 10, 14, 12), spacing=6))


def tracking_widget():
    def row(label_name, label_text, radios):
        items = [item(text_label(label_name, label_text, FIELD_LABEL, w=96))]
        items += [item(radio(n, t)) for n, t in radios]
        items.append(item(spacer()))
        return item(widget("QWidget", uid("widgetTrackingRow"), [*fixed_height(28)], hbox(items, spacing=10)))

    click = hbox([item(widget("QLabel", "labelClickTrackIcon", [string("text", "\u25ce"),
                                                                 string("styleSheet", LABEL), *fixed(28, 32),
                                                                 align("Qt::AlignCenter")])),
                  item(button("btnClickTrack", "Click Track", 130, 32)), item(spacer())], spacing=6)
    rows = [item(text_label("labelTrackingControl", "Tracking Control", LABEL, h=26)),
            row("labelTracking", "Tracking", [("radioButtonTrackingOn", "On"), ("radioButtonTrackingOff", "Off")]),
            row("labelMode", "Mode", [("radioButtonWideArea", "Presenter"), ("radioButtonSegment", "Zone"),
                                      ("radioButtonHybird", "Hybrid")]),
            row("labelAutoZoom", "Auto Zoom", [("radioButtonAutoZoomOn", "On"),
                                               ("radioButtonAutoZoomOff", "Off")]),
            item(widget("QWidget", "widget_ClickTrack", [*fixed_height(34)], click))]
    return panel("widget_TrackingControl", vbox(rows, margins=(14, 10, 14, 12), spacing=6))


def camera_page():
    left = vbox([item(camera_bar()), item(camera_channel())])
    control = widget("QFrame", "frameControl", [
        string("styleSheet", f"QFrame#frameControl{{background-color:{PAGE_BG};}}"), *fixed_width(470)],
        vbox([item(ptz_widget()), item(preset_widget()), item(tracking_widget()),
              item(widget("QWidget", "widget_Blank", [policy("Preferred", "Expanding")]))],
             margins=(10, 8, 10, 8), spacing=8))
    return widget("QWidget", "CameraPage", [string("styleSheet", f"QWidget#CameraPage{{background-color:{PAGE_BG};}}")],
                  hbox([item(widget("QWidget", "widget_cameraColumn", [policy("Expanding", "Expanding")], left)),
                        item(control)]))


# ---- setup page ----
def setup_page():
    sub_tab = [string("text", ""), font(14), *fixed(200, 44), align("Qt::AlignCenter")]
    bar = hbox([item(spacer(w=12, kind="Fixed")),
                item(divider("labelDivisionSetupDevice", 2, 44)),
                item(widget("ClickableLabel", "labelDeviceBtn", [*sub_tab, string("text", "Device")])),
                item(divider("labelDivisionSetupDeviceUser", 2, 44)),
                item(widget("ClickableLabel", "labelUserBtn", [*sub_tab, string("text", "User")])),
                item(divider("labelDivisionSetupUserSystem", 2, 44)),
                item(widget("ClickableLabel", "labelSystemBtn", [*sub_tab, string("text", "System")])),
                item(divider("labelDivisionSetupSystem", 2, 44)),
                item(spacer())], margins=(0, 4, 0, 4))
    tabs = widget("QWidget", "widget_setup_3_btn",
                  [string("styleSheet", "QWidget#widget_setup_3_btn{background-color:#1a1a1a;}"),
                   *fixed_height(52)], bar)
    setup = widget("StackedWidgetSetup", "stackedWidgetSetup", [policy("Expanding", "Expanding")])
    return widget("QWidget", "SetupPage", [string("styleSheet", f"QWidget#SetupPage{{background-color:{PAGE_BG};}}")],
                  vbox([item(tabs), item(setup)]))


# ---- management page ----
def management_page():
    buttons = hbox([item(button("btnCruise", "Cruise", 150, 40, points=12)),
                    item(button("btnShowDialogRecodingFile", "Recording", 150, 40, points=12)),
                    item(button("btnSysNotifi", "System Notifications", 220, 40, points=12)),
                    item(button("toolButtonFrmwaveUpdate", "Firmware Update", 190, 40, cls="QToolButton",
                                style=TOOL_BUTTON, points=12)),
                    item(button("btnScheduling", "Scheduling", 150, 40, points=12)),
                    item(spacer())], margins=(16, 10, 16, 10), spacing=12)
    bar = widget("QWidget", "widget_ManagementButtons", [*fixed_height(60)], buttons)
    tables = widget("GroupStackedTable", "widgetStackedManageTable", [policy("Expanding", "Expanding")])
    return widget("QWidget", "ManagementPage",
                  [string("styleSheet", f"QWidget#ManagementPage{{background-color:{PAGE_BG};}}")],
                  vbox([item(bar), item(tables)], margins=(0, 0, 0, 0)))


def form():
    stack = widget("QStackedWidget", "stackedWidgetMain", [number("currentIndex", 0)],
                   camera_page() + setup_page() + management_page())
    contents = widget("QWidget", "scrollAreaWidgetContents",
                      [string("styleSheet", f"QWidget#scrollAreaWidgetContents{{background-color:{PAGE_BG};}}")],
                      layout("QVBoxLayout", "verticalLayout", [item(navigation_bar()), item(stack)]))
    scroll = widget("QScrollArea", "scrollArea", [boolean("widgetResizable", True),
                                                  prop("frameShape", "<enum>QFrame::NoFrame</enum>")], contents)
    top = widget("QWidget", "DialogMainPage", [
        prop("geometry", "<rect><x>0</x><y>0</y><width>1920</width><height>1009</height></rect>"),
        string("windowTitle", "Vantiro"),
        string("styleSheet", f"QWidget#DialogMainPage{{background-color:{PAGE_BG};}}")],
        layout("QVBoxLayout", "verticalLayoutForm", [item(scroll)]))
    custom = "".join(
        f"<customwidget><class>{cls}</class><extends>{base}</extends><header>{cls}.h</header></customwidget>"
        for cls, base in [("ClickableLabel", "QLabel"), ("CustPushButton", "QPushButton"),
                          ("CustomLineEditText", "QLineEdit"), ("StackedWidgetView", "QStackedWidget"),
                          ("StackedWidgetSetup", "QStackedWidget"), ("GroupStackedTable", "QWidget")])
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<ui version="4.0"><class>DialogMainPage</class>' + top +
            f"<customwidgets>{custom}</customwidgets><resources/><connections/></ui>\n")


def main(path):
    text = form()
    # The six zoom, focus and speed buttons repeat while held (CustPushButton).
    for name in ("btnIncSpeed", "btnDecSpeed", "btnIncZoom", "btnDecZoom", "btnIncFocus", "btnDecFocus"):
        text = text.replace(f'<widget class="QPushButton" name="{name}">',
                            f'<widget class="CustPushButton" name="{name}">')
    pretty = xml.dom.minidom.parseString(text).toprettyxml(indent=" ", encoding="UTF-8").decode("utf-8")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(pretty)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", default=os.path.dirname(OUT), help="folder to write the form into (default: forms/)")
    main(os.path.join(parser.parse_args().out, os.path.basename(OUT)))

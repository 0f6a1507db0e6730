#!/usr/bin/env python3
"""Writes the forms of the device dialog and the automatic search dialog
(DialogModifyDevice*.ui, DialogAutoSearchDevice*.ui) in both layouts."""
import argparse
import os
import sys
from xml.sax.saxutils import escape

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "forms")

SHEET = ("QWidget{background-color:#1a1a1a;color:#FFFFFF;}"
         "QLineEdit{background-color:#313131;border:1px solid #4a4a4a;padding-left:4px;}"
         "QLineEdit:disabled{color:#6a6a6a;}QLabel:disabled{color:#6a6a6a;}"
         "QToolButton{background-color:#313131;border:1px solid #4a4a4a;}"
         "QToolButton:hover{background-color:#004b7d;}QToolButton:disabled{color:#6a6a6a;}")


def prop_string(name, value):
    return f'<property name="{name}"><string>{escape(value)}</string></property>'


def size_props(w, h):
    return (f'<property name="minimumSize"><size><width>{w}</width><height>{h}</height></size></property>')


def label(name, text, h):
    return (f'<widget class="QLabel" name="{name}">{prop_string("text", text)}'
            f'<property name="minimumSize"><size><width>0</width><height>{h}</height></size></property></widget>')


def line_edit(name, h, password=False):
    extra = '<property name="echoMode"><enum>QLineEdit::Password</enum></property>' if password else ""
    return (f'<widget class="QLineEdit" name="{name}">'
            f'<property name="minimumSize"><size><width>0</width><height>{h}</height></size></property>{extra}</widget>')


def radio(name, text):
    return f'<widget class="QRadioButton" name="{name}">{prop_string("text", text)}</widget>'


def button(name, text, w, h):
    return f'<widget class="QToolButton" name="{name}">{prop_string("text", text)}{size_props(w, h)}</widget>'


def hbox(name, items, stretch_end=True, spacing=16):
    body = "".join(f"<item>{i}</item>" for i in items)
    if stretch_end:
        body += ('<item><spacer name="%s_spacer"><property name="orientation"><enum>Qt::Horizontal</enum>'
                 '</property></spacer></item>' % name)
    return (f'<layout class="QHBoxLayout" name="{name}"><property name="spacing"><number>{spacing}</number>'
            f'</property>{body}</layout>')


def form(cls, w, h, body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<ui version="4.0">'
            f'<class>{cls}Form</class><widget class="QWidget" name="{cls}Form">'
            f'<property name="geometry"><rect><x>0</x><y>0</y><width>{w}</width><height>{h}</height></rect></property>'
            f'{size_props(w, h)}{prop_string("styleSheet", SHEET)}{body}</widget></ui>\n')


def modify_device(big):
    s = 1.0 if big else 2.0 / 3.0
    rh = int(40 * s)
    m = int(24 * s)
    w, h = int(720 * s), int(900 * s)
    rows = [
        ("labelModifyCameraAutoSearch", "PTZ Camera",
         hbox("horizontalLayoutType", [radio("radioBraxel", "Braxel PTZ"), radio("radioNDI", "NDI"),
                                       button("toolButtonAutoSearch", "Auto Search", int(150 * s), rh)])),
        ("labelModifyCameraName", "Camera Name", line_edit("lineEditCameraName", rh)),
        ("labelModifyCameraIP", "Camera Address",
         # The mode row keeps a gap to the address field in both layouts.
         f'<layout class="QVBoxLayout" name="verticalLayoutAddress"><property name="spacing"><number>{int(10 * s)}'
         '</number></property><item>'
         + hbox("horizontalLayoutAddress", [radio("radioIP", "IP"), radio("radioHostName", "Hostname")])
         + "</item><item>" + line_edit("lineEditCameraIP", rh) + "</item></layout>"),
        ("labelCameraPort", "Port", line_edit("lineEditCameraPort", rh)),
        ("labelLoginAccount", "Camera Account", line_edit("lineEditLoginAccount", rh)),
        ("labelCameraPassword", "Camera Password", line_edit("lineEditCameraPassword", rh, True)),
        ("labelCameraRemark", "Remark", line_edit("lineEditCameraRemark", rh)),
        ("labelGroup", "Group",
         f'<widget class="QTableWidget" name="tableWidgetGroup">{size_props(int(420 * s), int(260 * s))}</widget>'),
    ]
    grid = ""
    for i, (name, text, field) in enumerate(rows):
        grid += f'<item row="{i}" column="0" alignment="Qt::AlignLeft|Qt::AlignTop">{label(name, text, rh)}</item>'
        grid += f'<item row="{i}" column="1">{field}</item>'
    body = (f'<layout class="QVBoxLayout" name="verticalLayout">'
            f'<property name="leftMargin"><number>{m}</number></property>'
            f'<property name="topMargin"><number>{m}</number></property>'
            f'<property name="rightMargin"><number>{m}</number></property>'
            f'<property name="bottomMargin"><number>{m}</number></property>'
            f'<item>{label("labelTitleText", "Add Device", rh)}</item>'
            f'<item><layout class="QGridLayout" name="gridLayout">'
            f'<property name="horizontalSpacing"><number>{int(20 * s)}</number></property>{grid}</layout></item>'
            '<item>' + hbox("horizontalLayoutButtons", [], True).replace(
                "</layout>", f'<item>{button("toolButtonCancelDevice", "Cancel", int(150 * s), rh)}</item>'
                f'<item>{button("toolButtonSaveDevice", "Save", int(150 * s), rh)}</item></layout>')
            + '</item></layout>')
    return form("DialogModifyDevice", w, h, body)


def auto_search(big):
    s = 1.0 if big else 2.0 / 3.0
    rh = int(40 * s)
    m = int(24 * s)
    w, h = (1040, 700) if big else (690, 470)
    body = (f'<layout class="QVBoxLayout" name="verticalLayout">'
            f'<property name="leftMargin"><number>{m}</number></property>'
            f'<property name="topMargin"><number>{m}</number></property>'
            f'<property name="rightMargin"><number>{m}</number></property>'
            f'<property name="bottomMargin"><number>{m}</number></property>'
            f'<item>{label("labelTitleText", "Auto Search", rh)}</item>'
            '<item>' + hbox("horizontalLayoutFilter", [radio("radioAll", "All"), radio("radioBraxel", "Braxel PTZ"),
                                                      radio("radioNDI", "NDI")]) + '</item>'
            f'<item><widget class="QTableWidget" name="tableWidgetAutoSearch">{size_props(0, int(460 * s))}</widget></item>'
            '<item>' + hbox("horizontalLayoutButtons", [button("toolButtonRefresh", "Refresh", int(150 * s), rh)]).replace(
                "</layout>", f'<item>{button("toolButtonCancel", "Cancel", int(150 * s), rh)}</item>'
                f'<item>{button("toolButtonOk", "OK", int(150 * s), rh)}</item></layout>')
            + '</item></layout>')
    return form("DialogAutoSearchDevice", w, h, body)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for name, maker in (("DialogModifyDevice", modify_device), ("DialogAutoSearchDevice", auto_search)):
        for big, suffix in ((True, ""), (False, "_720p")):
            with open(os.path.join(folder, f"{name}{suffix}.ui"), "w", encoding="utf-8") as f:
                f.write(maker(big))
    return 0


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", default=OUT, help="folder to write the forms into (default: forms/)")
    sys.exit(main(parser.parse_args().out))

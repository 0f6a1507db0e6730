#!/usr/bin/env python3
"""Writes the forms of the user dialog and the device order dialog
(DialogModifyUser*.ui, DialogSortDeviceList*.ui) in both layouts."""
import argparse
import os
import sys
from xml.sax.saxutils import escape

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "forms")

BUTTON_SHEET = ("QToolButton,QPushButton{border-radius:5px;background-color:#464646;color:#FFFFFF;}"
                "QToolButton:hover,QPushButton:hover{background-color:#595959;}"
                "QToolButton:pressed,QPushButton:pressed{background-color:#0599ff;}"
                "QToolButton:disabled,QPushButton:disabled{color:#787878;}")
EDIT_SHEET = ("QLineEdit{background-color:#313131;color:#FFFFFF;border:1px solid #4a4a4a;padding-left:6px;}"
              "QLineEdit:disabled{color:#787878;}"
              "QComboBox{background-color:#313131;color:#FFFFFF;border:1px solid #4a4a4a;padding-left:6px;}"
              "QComboBox::drop-down{border:none;}"
              "QComboBox QAbstractItemView{background-color:#313131;color:#FFFFFF;"
              "selection-background-color:#004b7d;}")
TABLE_SHEET = ("QTableWidget{background-color:#313131;color:#FFFFFF;selection-background-color:#004b7d;"
               "border:none;}")
SORT_TABLE_SHEET = ("QTableWidget{background-color:#313131;color:#FFFFFF;selection-background-color:#004b7d;"
                    "border:1px solid #222222;}")


def string(name, value):
    return f'<property name="{name}"><string>{escape(value)}</string></property>'


def number(name, value):
    return f'<property name="{name}"><number>{value}</number></property>'


def size(name, w, h):
    return f'<property name="{name}"><size><width>{w}</width><height>{h}</height></size></property>'


def margins(l, t, r, b):
    return number("leftMargin", l) + number("topMargin", t) + number("rightMargin", r) + number("bottomMargin", b)


def spacer(name, horizontal=True):
    orient = "Qt::Horizontal" if horizontal else "Qt::Vertical"
    return (f'<spacer name="{name}"><property name="orientation"><enum>{orient}</enum></property>'
            f'{size("sizeHint", 40 if horizontal else 0, 0 if horizontal else 20)}</spacer>')


def label(name, text, sheet="color:#FFFFFF;"):
    return f'<widget class="QLabel" name="{name}">{string("text", text)}{string("styleSheet", sheet)}</widget>'


def line_edit(name, w, h, password=False):
    echo = '<property name="echoMode"><enum>QLineEdit::Password</enum></property>' if password else ""
    return f'<widget class="QLineEdit" name="{name}">{size("minimumSize", w, h)}{echo}</widget>'


def tool_button(name, text, w, h):
    return f'<widget class="QToolButton" name="{name}">{string("text", text)}{size("minimumSize", w, h)}</widget>'


def frameless_table(name, sheet, extra=""):
    return (f'<widget class="QTableWidget" name="{name}">'
            '<property name="frameShape"><enum>QFrame::NoFrame</enum></property>'
            f'<property name="showGrid"><bool>false</bool></property>{string("styleSheet", sheet)}{extra}</widget>')


def form(cls, w, h, body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<ui version="4.0">'
            f'<class>{cls}Form</class><widget class="QWidget" name="{cls}Form">'
            f'<property name="geometry"><rect><x>0</x><y>0</y><width>{w}</width><height>{h}</height></rect>'
            f'</property>{size("minimumSize", w, h)}{body}</widget></ui>\n')


def scroll_area(inner, horizontal_bar=True):
    policy = "" if horizontal_bar else (
        '<property name="horizontalScrollBarPolicy"><enum>Qt::ScrollBarAlwaysOff</enum></property>')
    return ('<widget class="QScrollArea" name="scrollArea">'
            '<property name="frameShape"><enum>QFrame::NoFrame</enum></property>' + policy +
            '<property name="widgetResizable"><bool>true</bool></property>'
            f'{string("styleSheet", "QScrollArea{background-color:#1a1a1a;border:none;}")}'
            '<widget class="QWidget" name="scrollAreaWidgetContents">'
            f'{string("styleSheet", "QWidget#scrollAreaWidgetContents{background-color:#1a1a1a;}")}'
            f'{inner}</widget></widget>')


def modify_user(big):
    w, h = (770, 770) if big else (510, 530)
    title_h, title_pad = (45, 25) if big else (30, 15)
    grid_m = (50, 40, 50, 0) if big else (32, 24, 32, 0)
    grid_sp = (39, 10) if big else (10, 11)
    edit_w, edit_h = (500, 34) if big else (322, 22)
    type_w = 240 if big else 155
    tables_m = (50, 20, 50, 0) if big else (32, 11, 32, 0)
    btn_top, btn_bottom = (20, 40) if big else (16, 26)
    btn_w, btn_h = (135, 34) if big else (87, 22)
    rows = [("labelModifyUserName", "User Name", line_edit("lineEditUserName", edit_w, edit_h)),
            ("labelModifyPassword", "Password", line_edit("lineEditPassword", edit_w, edit_h, True)),
            ("labelConfirmPassword", "Confirm Password",
             line_edit("lineEditConfirmPassword", edit_w, edit_h, True)),
            ("labelModifyEmail", "E-Mail", line_edit("lineEditEmail", edit_w, edit_h))]
    grid = ""
    for i, (lname, text, field) in enumerate(rows):
        grid += f'<item row="{i}" column="0">{label(lname, text)}</item>'
        grid += f'<item row="{i}" column="1" colspan="2">{field}</item>'
    grid += f'<item row="4" column="0">{label("labelModifyType", "Type")}</item>'
    grid += (f'<item row="4" column="1"><widget class="QComboBox" name="comboBoxType">'
             f'{size("minimumSize", type_w, edit_h)}</widget></item>')
    grid += f'<item row="4" column="2">{spacer("horizontalSpacerType")}</item>'
    title_sheet = f"color:#FFFFFF;background-color:#1a1a1a;padding-left:{title_pad}px;"
    inner = ('<layout class="QVBoxLayout" name="verticalLayoutContents">'
             f'{number("spacing", 0)}{margins(0, 0, 0, 0)}'
             '<property name="stretch"><string>0,0,1,0</string></property>'
             f'<item><widget class="QLabel" name="labelTitleText">{string("text", "Add User")}'
             f'{string("styleSheet", title_sheet)}{size("minimumSize", 0, title_h)}{size("maximumSize", 16777215, title_h)}'
             '</widget></item>'
             f'<item><layout class="QGridLayout" name="gridLayout">{margins(*grid_m)}'
             f'{number("horizontalSpacing", grid_sp[0])}{number("verticalSpacing", grid_sp[1])}{grid}</layout></item>'
             f'<item><layout class="QHBoxLayout" name="horizontalLayout">{number("spacing", 10)}{margins(*tables_m)}'
             f'<item>{frameless_table("tableWidgetGroup", TABLE_SHEET)}</item>'
             f'<item>{frameless_table("tableWidgetDevice", TABLE_SHEET)}</item></layout></item>'
             f'<item><layout class="QHBoxLayout" name="horizontalLayout_2">{number("spacing", 8)}'
             f'{margins(0, btn_top, 0, btn_bottom)}'
             f'<item>{spacer("horizontalSpacerLeft")}</item>'
             f'<item>{tool_button("toolButtonCancelUser", "Cancel", btn_w, btn_h)}</item>'
             f'<item>{tool_button("toolButtonSaveUser", "Save", btn_w, btn_h)}</item>'
             f'<item>{spacer("horizontalSpacerRight")}</item></layout></item></layout>')
    body = (f'{string("styleSheet", "QWidget#DialogModifyUserForm{background-color:#1a1a1a;}" + BUTTON_SHEET + EDIT_SHEET)}'
            f'<layout class="QVBoxLayout" name="verticalLayout">{number("spacing", 0)}{margins(0, 0, 0, 0)}'
            # The labels and the 500-pixel fields overrun the width by a few
            # pixels of the right margin; no bar for that.
            f'<item>{scroll_area(inner, horizontal_bar=False)}</item></layout>')
    return form("DialogModifyUser", w, h, body)


def sort_device_list(big):
    w, h = (830, 845) if big else (587, 512)
    title_h, title_pad = (45, 25) if big else (30, 15)
    spacing = 20 if big else 12
    m = (50, 40, 50, 40) if big else (30, 18, 30, 26)
    btn_w, btn_h = (135, 34) if big else (87, 22)
    title_sheet = (f"color:#FFFFFF;background-color:#1a1a1a;padding-left:{title_pad}px;"
                   "border-bottom:1px solid #313131;")
    inner = ('<layout class="QVBoxLayout" name="verticalLayout">'
             f'{number("spacing", 0)}{margins(0, 0, 0, 0)}'
             f'<item><widget class="QLabel" name="labelTitle">{string("text", "Sort Device")}'
             f'{string("styleSheet", title_sheet)}{size("minimumSize", 0, title_h)}{size("maximumSize", 16777215, title_h)}'
             '</widget></item>'
             '<item><widget class="QWidget" name="widget">'
             f'<layout class="QVBoxLayout" name="verticalLayout_2">{number("spacing", spacing)}{margins(*m)}'
             f'<item>{frameless_table("tableWidgetSort", SORT_TABLE_SHEET)}</item>'
             f'<item alignment="Qt::AlignHCenter"><widget class="QPushButton" name="btnSave">{string("text", "Save")}'
             f'{size("minimumSize", btn_w, btn_h)}</widget></item></layout></widget></item></layout>')
    body = (f'{string("styleSheet", "QWidget#DialogSortDeviceListForm{background-color:#1a1a1a;color:#FFFFFF;}" + BUTTON_SHEET)}'
            f'<layout class="QVBoxLayout" name="verticalLayout_3">{number("spacing", 0)}{margins(0, 0, 0, 0)}'
            f'<item>{scroll_area(inner)}</item></layout>')
    return form("DialogSortDeviceList", w, h, body)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for name, maker in (("DialogModifyUser", modify_user), ("DialogSortDeviceList", sort_device_list)):
        for big, suffix in ((True, ""), (False, "_720p")):
            with open(os.path.join(folder, f"{name}{suffix}.ui"), "w", encoding="utf-8") as f:
                f.write(maker(big))
    return 0


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", default=OUT, help="folder to write the forms into (default: forms/)")
    sys.exit(main(parser.parse_args().out))

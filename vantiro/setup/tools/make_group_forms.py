#!/usr/bin/env python3
"""Writes the forms of the three group dialogs (DialogModifyGroup,
DialogGroupAddModify, DialogAddGroupDevice), each in the 1080 and the 720
layout, into ../forms.

Run from anywhere: python3 vantiro/setup/tools/make_group_forms.py
"""
import argparse
import os
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
FORMS = os.path.join(HERE, '..', 'forms')

SIZES = {
    '': dict(title_h=45, pad=25, btn=(120, 40), margin=20, spacing=16, edit_h=40, combo_w=200),
    '_720p': dict(title_h=30, pad=15, btn=(80, 27), margin=14, spacing=10, edit_h=27, combo_w=133),
}
DIALOGS = {
    'DialogModifyGroup': dict(size={'': (420, 600), '_720p': (280, 400)}),
    'DialogGroupAddModify': dict(size={'': (480, 240), '_720p': (320, 160)}),
    'DialogAddGroupDevice': dict(size={'': (740, 640), '_720p': (500, 427)}),
}

BUTTON_SHEET = ('QToolButton{background-color:#3a3a3a;color:#ffffff;border:1px solid #5a5a5a;border-radius:3px;}'
                'QToolButton:hover{background-color:#4a4a4a;}QToolButton:pressed{background-color:#2a2a2a;}'
                'QToolButton:disabled{color:#7a7a7a;background-color:#2a2a2a;}')


def num(v):
    return '<number>%d</number>' % v


def sz(w, h):
    return '<size><width>%d</width><height>%d</height></size>' % (w, h)


def prop(name, inner):
    return f'<property name="{name}">{inner}</property>'


def string(text):
    return f'<string>{escape(text)}</string>'


def margins(m):
    return ''.join(prop(side, num(m))
                   for side in ('leftMargin', 'topMargin', 'rightMargin', 'bottomMargin'))


def label(name, text, sheet='', height=None):
    extra = prop('styleSheet', string(sheet)) if sheet else ''
    if height:
        extra += prop('minimumSize', f'<size><width>0</width><height>{height}</height></size>')
        extra += prop('maximumSize', f'<size><width>16777215</width><height>{height}</height></size>')
    return f'<item><widget class="QLabel" name="{name}">{prop("text", string(text))}{extra}</widget></item>'


def button(name, text, s):
    w, h = s['btn']
    size = prop('minimumSize', sz(w, h))
    return (f'<item><widget class="QToolButton" name="{name}">{prop("text", string(text))}'
            f'{size}'
            f'{prop("styleSheet", string(BUTTON_SHEET))}</widget></item>')


def row(name, items, s, stretch_first=True):
    body = ''.join(items)
    spacing = prop('spacing', num(s['spacing']))
    spacer = (f'<item><spacer name="{name}_spacer"><property name="orientation"><enum>Qt::Horizontal</enum>'
              '</property></spacer></item>')
    return (f'<item><layout class="QHBoxLayout" name="{name}">{spacing}'
            f'{spacer if stretch_first else ""}{body}</layout></item>')


def table(name):
    return (f'<item><widget class="QTableWidget" name="{name}">'
            '<property name="styleSheet"><string>QTableWidget{background-color:#222222;color:#ffffff;'
            'gridline-color:#3a3a3a;border:none;}</string></property></widget></item>')


def body_of(dialog, s):
    edit_size = sz(0, s['edit_h'])
    combo_size = sz(s['combo_w'], s['edit_h'])
    if dialog == 'DialogModifyGroup':
        return [table('tableWidgetGroup'),
                row('horizontalLayoutButtons', [button('toolButtonAddGroup', 'Add', s),
                                                 button('toolButtonEditGroup', 'Edit', s),
                                                 button('toolButtonDeleteGroup', 'Delete', s)], s)]
    if dialog == 'DialogGroupAddModify':
        edit = (f'<item><widget class="QLineEdit" name="lineEditGroupName">{prop("maxLength", "<number>32</number>")}'
                f'{prop("minimumSize", edit_size)}'
                '<property name="styleSheet"><string>QLineEdit{background-color:#2e2e2e;color:#ffffff;'
                'border:1px solid #5a5a5a;padding-left:6px;}</string></property></widget></item>')
        return [label('labelGroupNameText', 'Group Name', 'QLabel{color:#ffffff;}'), edit,
                row('horizontalLayoutButtons', [button('toolButtonOK', 'OK', s)], s)]
    filter_edit = (f'<item><widget class="QLineEdit" name="lineEditFilter">'
                   f'{prop("minimumSize", edit_size)}'
                   '<property name="styleSheet"><string>QLineEdit{background-color:#2e2e2e;color:#ffffff;'
                   'border:1px solid #5a5a5a;padding-left:6px;}</string></property></widget></item>')
    combo = (f'<item><widget class="QComboBox" name="comboBoxFilterList">'
             f'{prop("minimumSize", combo_size)}'
             '<property name="styleSheet"><string>QComboBox{background-color:#2e2e2e;color:#ffffff;'
             'border:1px solid #5a5a5a;padding-left:6px;}</string></property></widget></item>')
    return [row('horizontalLayoutFilter', [filter_edit, combo], s, stretch_first=False),
            table('tableWidgetGroupDeviceList'),
            row('horizontalLayoutButtons', [button('toolButtonCancelDevice', 'Cancel', s),
                                             button('toolButtonSaveDevice', 'Save', s)], s)]


def form(dialog, suffix):
    s = SIZES[suffix]
    w, h = DIALOGS[dialog]['size'][suffix]
    title_sheet = f'QLabel{{background-color:#0f0f0f;color:#ffffff;padding-left:{s["pad"]}px;}}'
    titles = {'DialogModifyGroup': 'Group List', 'DialogGroupAddModify': 'Add Group',
              'DialogAddGroupDevice': 'Add existing device'}
    content = ''.join(body_of(dialog, s))
    body_spacing = prop('spacing', num(s['spacing']))
    body_margins = margins(s['margin'])
    title = label('labelTitleText', titles[dialog], title_sheet, s['title_h'])
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
<class>{dialog}Form</class>
<widget class="QWidget" name="{dialog}Form">
{prop('geometry', '<rect><x>0</x><y>0</y><width>%d</width><height>%d</height></rect>' % (w, h))}
{prop('minimumSize', sz(w, h))}
{prop('styleSheet', string('QWidget{background-color:#1a1a1a;}'))}
<layout class="QVBoxLayout" name="verticalLayout">{prop('spacing', '<number>0</number>')}{margins(0)}
{title}
<item><layout class="QVBoxLayout" name="verticalLayoutBody">{body_spacing}{body_margins}
{content}
</layout></item>
</layout>
</widget>
<resources/>
<connections/>
</ui>
'''


if __name__ == '__main__':
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--out', default=FORMS, help='folder to write the forms into (default: forms/)')
    folder = parser.parse_args().out
    for dialog in DIALOGS:
        for suffix in SIZES:
            with open(os.path.join(folder, f'{dialog}{suffix}.ui'), 'w', encoding='utf-8') as out:
                out.write(form(dialog, suffix))

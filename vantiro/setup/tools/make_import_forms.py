#!/usr/bin/env python3
"""Writes the forms of the import's three dialogs (1080 and 720 layouts) into
forms/. Run from vantiro/setup. Styles and fonts are applied by the dialogs."""
import argparse
import os
import xml.etree.ElementTree as ET

BAR = {1080: ':/picture/Picture/dialog_bar.png', 720: ':/picture720p/Picture_720p/dialog_bar.png'}


def prop(parent, name, kind, value):
    p = ET.SubElement(parent, 'property', name=name)
    if kind == 'size':
        s = ET.SubElement(p, 'size')
        ET.SubElement(s, 'width').text = str(value[0])
        ET.SubElement(s, 'height').text = str(value[1])
    else:
        ET.SubElement(p, kind).text = str(value)
    return p


def layout(parent, cls, name, margins=(0, 0, 0, 0), spacing=0):
    item = parent if parent.tag == 'widget' else ET.SubElement(parent, 'item')
    lay = ET.SubElement(item, 'layout', {'class': cls, 'name': name})
    prop(lay, 'spacing', 'number', spacing)
    for side, value in zip(('leftMargin', 'topMargin', 'rightMargin', 'bottomMargin'), margins):
        prop(lay, side, 'number', value)
    return lay


def widget(lay, cls, name):
    item = ET.SubElement(lay, 'item')
    return ET.SubElement(item, 'widget', {'class': cls, 'name': name})


def spacer(lay, name, orientation, length, fixed=False):
    item = ET.SubElement(lay, 'item')
    sp = ET.SubElement(item, 'spacer', name=name)
    prop(sp, 'orientation', 'enum', 'Qt::' + orientation)
    if fixed:
        prop(sp, 'sizeType', 'enum', 'QSizePolicy::Fixed')
    prop(sp, 'sizeHint', 'size', (length, 0) if orientation == 'Horizontal' else (0, length))


def centred(lay, name, cls, wname, text=None, minimum=None):
    row = layout(lay, 'QHBoxLayout', name)
    spacer(row, name + '_left', 'Horizontal', 40)
    w = widget(row, cls, wname)
    if text:
        prop(w, 'text', 'string', text)
    if minimum:
        prop(w, 'minimumSize', 'size', minimum)
    spacer(row, name + '_right', 'Horizontal', 40)
    return w


def title(lay, text, res, bar):
    w = widget(lay, 'QLabel', 'labelTitleText')
    h = 45 if res == 1080 else 30
    prop(w, 'minimumSize', 'size', (0, h))
    prop(w, 'maximumSize', 'size', (16777215, h))
    prop(w, 'styleSheet', 'string',
         'QLabel{color:#FFFFFF;padding-left:25px;border-image:url(%s);}' % bar)
    prop(w, 'text', 'string', text)


OUTER = set()


def name_is_outer(suffix, area):
    return area.get('name') in OUTER


def scroll(lay, suffix):
    area = widget(lay, 'QScrollArea', 'scrollArea' + suffix)
    prop(area, 'frameShape', 'enum', 'QFrame::NoFrame')
    prop(area, 'widgetResizable', 'bool', 'true')
    # Texts wrap instead of scrolling sideways; only the inner area scrolls down.
    prop(area, 'horizontalScrollBarPolicy', 'enum', 'Qt::ScrollBarAlwaysOff')
    if name_is_outer(suffix, area):
        prop(area, 'verticalScrollBarPolicy', 'enum', 'Qt::ScrollBarAlwaysOff')
    else:
        # The inner area takes the height that is left, however long its text.
        p = ET.SubElement(area, 'property', name='sizePolicy')
        sp = ET.SubElement(p, 'sizepolicy', hsizetype='Preferred', vsizetype='Ignored')
        ET.SubElement(sp, 'horstretch').text = '0'
        ET.SubElement(sp, 'verstretch').text = '1'
    contents = ET.SubElement(area, 'widget', {'class': 'QWidget', 'name': 'scrollAreaWidgetContents' + suffix})
    return contents


def label(lay, name, colour, text=''):
    w = widget(lay, 'QLabel', name)
    prop(w, 'styleSheet', 'string', 'color:%s;' % colour)
    prop(w, 'wordWrap', 'bool', 'true')
    prop(w, 'text', 'string', text)
    return w


def form(name, size, res):
    ui = ET.Element('ui', version='4.0')
    ET.SubElement(ui, 'class').text = name + 'Form'
    root = ET.SubElement(ui, 'widget', {'class': 'QWidget', 'name': name + 'Form'})
    prop(root, 'minimumSize', 'size', size)
    prop(root, 'styleSheet', 'string', 'QWidget{background-color:#1a1a1a;}')
    return ui, root


def write(ui, path):
    ET.indent(ui, space='  ')
    ET.ElementTree(ui).write(path, encoding='UTF-8', xml_declaration=True)


def m(res, a, b):
    return a if res == 1080 else b


parser = argparse.ArgumentParser(description=__doc__)
parser.add_argument('--out', default='forms', help='folder to write the forms into (default: forms/)')
OUT = parser.parse_args().out

for res in (1080, 720):
    suffix = '' if res == 1080 else '_720p'
    side, top = m(res, 50, 35), m(res, 20, 14)
    button = (m(res, 135, 87), m(res, 34, 22))
    bottom = m(res, 40, 28)

    # Confirmation.
    ui, root = form('DialogImport', m(res, (480, 640), (316, 422)), res)
    OUTER.clear()
    OUTER.add('scrollArea')
    outer = layout(root, 'QVBoxLayout', 'verticalLayout')
    contents = scroll(outer, '')
    inner = layout(contents, 'QVBoxLayout', 'verticalLayout_2')
    title(inner, 'Import', res, BAR[res])
    body = layout(inner, 'QVBoxLayout', 'verticalLayout_4', (side, top, side, top), 6)
    data = scroll(body, '_2')
    labels = layout(data, 'QVBoxLayout', 'verticalLayout_5')
    label(labels, 'labelImportData', '#FFFFFF')
    label(labels, 'labelWarning', '#FF0000')
    spacer(labels, 'verticalSpacer', 'Vertical', 20)
    centred(body, 'horizontalLayout', 'QCheckBox', 'checkBoxDeleteAllAndImport', 'Delete All and Import')
    centred(inner, 'horizontalLayout_2', 'QToolButton', 'toolButtonImport', 'OK', button)
    spacer(inner, 'bottomSpacer', 'Vertical', bottom, True)
    write(ui, os.path.join(OUT, 'DialogImport%s.ui' % suffix))

    # Conflict question.
    ui, root = form('DialogImportConfiguration', m(res, (490, 640), (326, 422)), res)
    OUTER.clear()
    OUTER.add('scrollArea_2')
    outer = layout(root, 'QVBoxLayout', 'verticalLayout_4')
    contents = scroll(outer, '_2')
    inner = layout(contents, 'QVBoxLayout', 'verticalLayout_5')
    title(inner, 'Import Configuration', res, BAR[1080])
    body = layout(inner, 'QVBoxLayout', 'verticalLayout', (side, top, side, top))
    msg = scroll(body, '')
    labels = layout(msg, 'QVBoxLayout', 'verticalLayout_2')
    label(labels, 'labelMsg', '#FFFFFF')
    spacer(labels, 'verticalSpacer', 'Vertical', 20)
    choices = layout(inner, 'QVBoxLayout', 'verticalLayout_3', (side, 0, side, top))
    for cls, name, text in (('QRadioButton', 'radioButtonReplace', 'Replace existing data with imported data'),
                            ('QRadioButton', 'radioButtonAppend', 'Append imported data'),
                            ('QCheckBox', 'checkBoxDoThisAll', 'Do this for all conflicts')):
        w = widget(choices, cls, name)
        prop(w, 'minimumSize', 'size', (0, m(res, 32, 16)))
        prop(w, 'maximumSize', 'size', (16777215, 32))
        prop(w, 'text', 'string', text)
    centred(inner, 'horizontalLayout', 'QToolButton', 'toolButtonOK', 'OK', button)
    spacer(inner, 'bottomSpacer', 'Vertical', bottom, True)
    write(ui, os.path.join(OUT, 'DialogImportConfiguration%s.ui' % suffix))

    # Progress.
    ui, root = form('DialogImportProcessing', m(res, (522, 263), (337, 170)), res)
    OUTER.clear()
    OUTER.add('scrollArea')
    outer = layout(root, 'QVBoxLayout', 'verticalLayout')
    contents = scroll(outer, '')
    inner = layout(contents, 'QVBoxLayout', 'verticalLayout_2')
    title(inner, 'Import', res, BAR[1080])
    w = label(inner, 'labelMessageText', '#FFFFFF', 'Importing...')
    prop(w, 'alignment', 'set', 'Qt::AlignCenter')
    write(ui, os.path.join(OUT, 'DialogImportProcessing%s.ui' % suffix))

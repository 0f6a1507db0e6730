#!/usr/bin/env python3
"""Writes the two forms of the live view, StackedWidgetView.ui (1080 lines,
1407 x 850, name rows 25 high) and StackedWidgetView_720p.ui (915 x 583, name
rows 16 high). The layouts are otherwise the same; the 720 form is its own
design size, not two thirds of the 1080 one. The forms are committed, so the
build does not need this; run it after changing the page layout here.

The view takes the four pages of the form's stacked widget as its own pages:
0 OneViewPage, 1 FourViewPage, 2 SixteenViewPage, 3 NDIViewPage.
"""
import argparse
import os

HERE = os.path.dirname(os.path.abspath(__file__))

NAME_STYLE = "color:#FFFFFF;background-color: #282828;"
TILE_STYLE = "border: 1px solid #1a1a1a;background-color: #313131;"
SINGLE_TILE_STYLE = "border: 4px solid #1a1a1a;background-color: #313131;"
STATE_STYLE = "color:#4a4a4a;background-color: transparent;"
CLICK_TRACK_STYLE = "border: 4px solid #0599ff;background-color: transparent;"
FOUR_SLOTS = ["UpperLeft", "UpperRight", "LowerLeft", "LowerRight"]


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def prop(name, body):
    return f'<property name="{name}">{body}</property>'


def string(name, text):
    return prop(name, f"<string>{esc(text)}</string>")


def number(name, value):
    return prop(name, f"<number>{value}</number>")


def policy(h, v):
    return prop("sizePolicy", f'<sizepolicy hsizetype="{h}" vsizetype="{v}">'
                "<horstretch>0</horstretch><verstretch>0</verstretch></sizepolicy>")


def size(name, w, h):
    return prop(name, f"<size><width>{w}</width><height>{h}</height></size>")


def widget(cls, name, props, children=""):
    return f'<widget class="{cls}" name="{name}">' + "".join(props) + children + "</widget>"


def margins(layout_props):
    return "".join(number(m, 0) for m in ("leftMargin", "topMargin", "rightMargin", "bottomMargin")) + \
        "".join(layout_props)


def name_label(name, text, row_height):
    return widget("QLabel", name, [
        policy("Ignored", "Fixed"),
        size("minimumSize", 0, row_height),
        size("maximumSize", 16777215, row_height),
        string("styleSheet", NAME_STYLE),
        string("text", text),
        number("indent", 7),
        prop("alignment", "<set>Qt::AlignLeading|Qt::AlignLeft|Qt::AlignVCenter</set>"),
    ])


def tile(name, style=TILE_STYLE):
    return widget("CameraLabel", name, [
        policy("Ignored", "Ignored"),
        string("styleSheet", style),
        string("text", ""),
        prop("alignment", "<set>Qt::AlignCenter</set>"),
    ])


def state_label(name, margin):
    return widget("QLabel", name, [
        policy("Ignored", "Ignored"),
        string("styleSheet", STATE_STYLE),
        string("text", "Offline"),
        prop("alignment", "<set>Qt::AlignBottom|Qt::AlignHCenter</set>"),
        prop("wordWrap", "<bool>true</bool>"),
        number("margin", margin),
    ])


def click_track(name):
    return widget("QLabel", name, [
        policy("Ignored", "Ignored"),
        string("styleSheet", CLICK_TRACK_STYLE),
        string("text", ""),
    ])


def item(row, col, content):
    return f'<item row="{row}" column="{col}">{content}</item>'


def page(name, background, layout):
    return widget("QWidget", name, [string("styleSheet", f"QWidget#{name}{{background-color: {background};}}")],
                  layout)


def single_page(name, suffix, row_height):
    layout = f'<layout class="QGridLayout" name="gridLayout{name}">' + \
        margins([number("horizontalSpacing", 0), number("verticalSpacing", 0)]) + \
        item(0, 0, name_label(f"labelSingleCameraName{suffix}", "CameraName1", row_height))
    cell = [tile(f"labelSingleCamera{suffix}", SINGLE_TILE_STYLE),
            state_label(f"labelSingleCameraState{suffix}", 40),
            click_track(f"labelClickTrack{suffix}")]
    if suffix:
        # The NDI page's widgets in the order of its table.
        cell = [click_track(f"labelClickTrack{suffix}"), tile(f"labelSingleCamera{suffix}", SINGLE_TILE_STYLE),
                state_label(f"labelSingleCameraState{suffix}", 40)]
    layout += "".join(item(1, 0, w) for w in cell) + "</layout>"
    return page(name, "#1a1a1a", layout)


def grid_page(name, names, tiles, states, columns, margin, row_height):
    layout = f'<layout class="QGridLayout" name="gridLayout_{name}">' + \
        margins([number("horizontalSpacing", 2), number("verticalSpacing", 2)])
    for k, (n, t, s) in enumerate(zip(names, tiles, states)):
        row, col = divmod(k, columns)
        layout += item(row * 2, col, name_label(n, f"CameraName{k + 1}", row_height))
        layout += item(row * 2 + 1, col, tile(t)) + item(row * 2 + 1, col, state_label(s, margin))
    layout += "</layout>"
    return page(name, "#282828", layout)


def full_page(name, name_label_name, tile_name, row_height):
    layout = f'<layout class="QVBoxLayout" name="verticalLayout_{name}">' + \
        margins([number("spacing", 0)]) + \
        f'<item>{name_label(name_label_name, "CameraName1", row_height)}</item>' + \
        f'<item>{tile(tile_name)}</item></layout>'
    return page(name, "#282828", layout)


def inner_stack(name, grid, full):
    return widget("QStackedWidget", name, [number("currentIndex", 0)], grid + full)


def multi_page(name, background, stack):
    layout = f'<layout class="QVBoxLayout" name="verticalLayout_{name}">' + margins([number("spacing", 0)]) + \
        f"<item>{stack}</item></layout>"
    return page(name, background, layout)


def form(width, height, row_height):
    four = multi_page("FourViewPage", "#000000", inner_stack(
        "stackedWidget_4_channel",
        grid_page("page_4_channel", [f"label{s}Name" for s in FOUR_SLOTS], [f"label{s}" for s in FOUR_SLOTS],
                  [f"label{s}State" for s in FOUR_SLOTS], 2, 30, row_height),
        full_page("page_4_full", "labelFourFullCameraName", "labelFullInFour", row_height)))
    sixteen = multi_page("SixteenViewPage", "#1a1a1a", inner_stack(
        "stackedWidget_16_channel",
        grid_page("page_16_channel", [f"labelImageName{i}" for i in range(1, 17)],
                  [f"labelImage{i}" for i in range(1, 17)], [f"labelState{i}" for i in range(1, 17)], 4, 15,
                  row_height),
        full_page("page_16_full", "labelSixteenFullCameraName", "labelFullInSixteen", row_height)))
    body = widget("QStackedWidget", "StackedWidgetView", [
        prop("geometry", f"<rect><x>0</x><y>0</y><width>{width}</width><height>{height}</height></rect>"),
        number("currentIndex", 2),
    ], single_page("OneViewPage", "", row_height) + four + sixteen +
        single_page("NDIViewPage", "NDI", row_height))
    return ('<?xml version="1.0" encoding="UTF-8"?><ui version="4.0"><class>StackedWidgetView</class>' + body +
            "<customwidgets><customwidget><class>CameraLabel</class><extends>QLabel</extends>"
            "<header>CameraLabel.h</header></customwidget></customwidgets><resources/><connections/></ui>")


def pretty(xml):
    # One element per line keeps diffs of the committed forms readable; texts
    # stay inside their elements untouched.
    from xml.dom import minidom
    return minidom.parseString(xml).toprettyxml(indent=" ", encoding="UTF-8").decode("utf-8")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", default=os.path.join(HERE, "forms"),
                        help="folder to write the forms into (default: forms/)")
    folder = parser.parse_args().out
    os.makedirs(folder, exist_ok=True)
    for file_name, (w, h, rows) in {"StackedWidgetView.ui": (1407, 850, 25),
                                    "StackedWidgetView_720p.ui": (915, 583, 16)}.items():
        with open(os.path.join(folder, file_name), "w", encoding="utf-8") as f:
            f.write(pretty(form(w, h, rows)))

#!/usr/bin/env python3
"""Writes the translations of texts.tsv into the .ts files that lupdate keeps.

The table is keyed by the English source text alone, not by the class that
shows it, so a text keeps its translation when its code moves to another
class (lupdate files it under the new context; this script fills it again).

    fill_translations.py TABLE TS_FILE...

Each .ts file's language attribute (zh_TW, ko_KR) picks the table column.
Texts that need no translation (style sheets, numbers and symbols) are left
as lupdate wrote them. Prints every other text the table lacks and exits 1
when there is one, so a new text is not shipped in English by accident.
"""
import re
import sys
import xml.etree.ElementTree as ET

COLUMNS = {"zh_TW": 1, "ko_KR": 2}

STYLE_BLOCK = re.compile(r"\{[^{}]*:[^{}]*\}")
DECLARATIONS = re.compile(r"^\s*([a-z-]+\s*:\s*[^;:{}]+;?\s*)+$")


def unescape(text):
    return text.replace("\\n", "\n").replace("\\t", "\t").replace("\\\\", "\\")


def needs_no_translation(source):
    """Style sheets and texts without a word of two letters."""
    if STYLE_BLOCK.search(source) or DECLARATIONS.match(source):
        return True
    return re.search(r"[A-Za-z]{2}", source) is None


def read_table(path):
    table = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 3:
                sys.exit(f"{path}:{number}: expected source, zh_TW and ko_KR, got {len(fields)} fields")
            source = unescape(fields[0])
            if source in table:
                sys.exit(f"{path}:{number}: {fields[0]!r} is in the table twice")
            table[source] = [unescape(field) for field in fields]
    return table


def fill(ts_path, table):
    tree = ET.parse(ts_path)
    root = tree.getroot()
    language = root.get("language")
    if language not in COLUMNS:
        return []
    column = COLUMNS[language]
    missing = []
    for message in root.iter("message"):
        source = message.find("source").text or ""
        translation = message.find("translation")
        if translation is None:
            translation = ET.SubElement(message, "translation")
        if source in table:
            text = table[source][column]
            # "=" keeps the English text (names, abbreviations).
            translation.text = source if text == "=" else text
            translation.attrib.pop("type", None)
        elif needs_no_translation(source):
            continue
        elif translation.get("type") in ("vanished", "obsolete"):
            continue
        else:
            missing.append(source)
    tree.write(ts_path, encoding="utf-8", xml_declaration=True)
    # lupdate's own layout: the DOCTYPE line after the declaration.
    with open(ts_path, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("<?xml version='1.0' encoding='utf-8'?>\n",
                        '<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n', 1)
    with open(ts_path, "w", encoding="utf-8") as f:
        f.write(text if text.endswith("\n") else text + "\n")
    return missing


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    table = read_table(sys.argv[1])
    failed = False
    for ts_path in sys.argv[2:]:
        missing = fill(ts_path, table)
        for source in sorted(set(missing)):
            print(f"{ts_path}: no translation for {source!r}")
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

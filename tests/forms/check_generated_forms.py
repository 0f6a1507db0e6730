#!/usr/bin/env python3
"""Runs each form generator into a temporary folder and compares what it writes
with the committed forms; fails naming every committed form that differs (or
is missing). The committed .ui files are never written.

Generators with an --out option write straight into the temporary folder. The
others are run from a copy of their tools folders under a temporary tree of
the same shape, so their own output folder (tools/../forms) is the copy's."""
import difflib
import os
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                         os.path.join(os.path.dirname(__file__), '..', '..'))

# (generator, folder of its committed forms, whether it takes --out)
GENERATORS = [
    ('vantiro/setup/tools/make_about_forms.py', 'vantiro/setup/forms', True),
    ('vantiro/setup/tools/make_device_dialog_forms.py', 'vantiro/setup/forms', True),
    ('vantiro/setup/tools/make_group_forms.py', 'vantiro/setup/forms', True),
    ('vantiro/setup/tools/make_import_forms.py', 'vantiro/setup/forms', True),
    ('vantiro/setup/tools/make_setup_form.py', 'vantiro/setup/forms', True),
    ('vantiro/setup/tools/make_user_sort_forms.py', 'vantiro/setup/forms', True),
    ('vantiro/view/viewpages/make_forms.py', 'vantiro/view/viewpages/forms', True),
    ('vantiro/mainpage/tools/make_form.py', 'vantiro/mainpage/forms', True),
    ('vantiro/automation/tools/make_schedule_forms.py', 'vantiro/automation/forms', False),
    ('vantiro/notify/tools/make_notify_forms.py', 'vantiro/notify/forms', False),
]
# Tools folders a copied generator reads besides its own (the notification
# forms reuse the schedule forms' building blocks).
COPIED_TOOLS = ['vantiro/automation/tools', 'vantiro/notify/tools']


def run(generator, takes_out, work):
    """Runs one generator; returns the folder it wrote its forms into."""
    if takes_out:
        out = os.path.join(work, 'out')
        os.makedirs(out)
        command = [sys.executable, '-B', os.path.join(SOURCE, generator), '--out', out]
        subprocess.run(command, cwd=work, check=True)
        return out
    tree = os.path.join(work, 'tree')
    for folder in COPIED_TOOLS:
        shutil.copytree(os.path.join(SOURCE, folder), os.path.join(tree, folder),
                        ignore=shutil.ignore_patterns('*.sh', '__pycache__'))
    out = os.path.join(tree, os.path.dirname(os.path.dirname(generator)), 'forms')
    os.makedirs(out, exist_ok=True)
    subprocess.run([sys.executable, '-B', os.path.join(tree, generator)], cwd=work, check=True)
    return out


def compare(generator, committed, written):
    """The committed forms that differ from those the generator wrote."""
    faults = []
    names = sorted(n for n in os.listdir(written) if n.endswith('.ui'))
    if not names:
        return ['%s wrote no form' % generator]
    for name in names:
        path = os.path.join(committed, name)
        with open(os.path.join(written, name), encoding='utf-8') as f:
            fresh = f.read()
        if not os.path.isfile(os.path.join(SOURCE, path)):
            faults.append('%s is missing (written by %s)' % (path, generator))
            continue
        with open(os.path.join(SOURCE, path), encoding='utf-8') as f:
            stored = f.read()
        if stored != fresh:
            diff = list(difflib.unified_diff(stored.splitlines(), fresh.splitlines(),
                                             path, generator, lineterm='', n=1))
            faults.append('%s differs from what %s writes:\n%s' % (path, generator, '\n'.join(diff[:20])))
    return faults


def main():
    faults = []
    checked = 0
    for generator, committed, takes_out in GENERATORS:
        with tempfile.TemporaryDirectory() as work:
            written = run(generator, takes_out, work)
            faults += compare(generator, committed, written)
            checked += len([n for n in os.listdir(written) if n.endswith('.ui')])
    for fault in faults:
        print('FAIL: ' + fault)
    print('%d forms of %d generators checked, %d differ' % (checked, len(GENERATORS), len(faults)))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())

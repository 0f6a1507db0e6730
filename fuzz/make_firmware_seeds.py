#!/usr/bin/env python3
"""Writes the seed corpora of the firmware file fuzz targets: update
configurations, and listings printed by the real 7za (p7zip-full) for archives
made here, hostile names included. Run from this folder; the files are
committed."""
import os
import stat
import subprocess
import tempfile
import zipfile

KEYS = ['KS10', 'OS20', 'HR30', 'FC40', 'MR50', 'PL60', 'SW70']


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as out:
        out.write(data)


def config(groups, extra=''):
    text = '; update configuration\n'
    for key, (version, path) in groups.items():
        text += '[%s]\n' % key
        if version is not None:
            text += 'Version=%s\n' % version
        if path is not None:
            text += 'Path=%s\n' % path
    return (text + extra).encode()


def config_corpus():
    full = {k: ('1.0.%d' % i, 'http://127.0.0.1/fw/%s_fw.zip' % k) for i, k in enumerate(KEYS)}
    seeds = {'complete': config(full)}
    missing = dict(full)
    missing['SW70'] = ('2.0', None)
    seeds['sw70_no_path'] = config(missing)
    odd = dict(full)
    odd['KS10'] = ('1.0.1', 'file:///etc/passwd')
    odd['OS20'] = ('1.0.2a', 'https://user:pw@h/a%20b%2F..%2Fc.zip?x=1#f')
    odd['HR30'] = ('"1.0, beta"', 'http://h/x,y.zip')
    odd['FC40'] = ('', 'http://h/..')
    odd['MR50'] = ('9.9.9', 'http:///nohost.zip')
    odd['PL60'] = ('1..2..', 'ftp://h/p.zip')
    seeds['odd_values'] = config(odd)
    seeds['escapes'] = (b'[General]\nx=1\n[SW70]\nVersion = 1.2.3 \nPath = "http://h/q\\"uote.zip"\n'
                        b'[KS10]\r\nVersion=\\x41\r\nPath=http://h/\\u00fc.zip\r\n[%53W70]\nVersion=2\n')
    seeds['empty'] = b''
    return seeds


def sevenza(args, cwd):
    done = subprocess.run(['7za'] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.stdout + done.stderr


def listing_corpus():
    seeds = {}
    with tempfile.TemporaryDirectory() as tmp:
        os.makedirs(os.path.join(tmp, 'update'))
        with open(os.path.join(tmp, 'update', 'product.sh'), 'w') as f:
            f.write('echo "BX-S800"\n')
        with open(os.path.join(tmp, 'fw data.bin'), 'wb') as f:
            f.write(b'x' * 5000)
        sevenza(['a', '--', 'my fw.zip', 'update', 'fw data.bin'], tmp)
        sevenza(['a', '-ms=on', '--', 'outer.dat', 'my fw.zip', 'fw data.bin'], tmp)
        seeds['solid_7z'] = sevenza(['l', '--', 'outer.dat'], tmp)
        seeds['inner_zip'] = sevenza(['l', '--', 'my fw.zip'], tmp)
        with zipfile.ZipFile(os.path.join(tmp, 'evil.zip'), 'w') as z:
            for name in ['../x.dat', 'a/../../y.dat', '/abs/z.dat', '..\\w.dat', 'C:/d.dat']:
                z.writestr(name, 'evil')
            info = zipfile.ZipInfo('link')
            info.external_attr = (stat.S_IFLNK | 0o777) << 16
            z.writestr(info, '../../outside')
        seeds['hostile_zip'] = sevenza(['l', '--', 'evil.zip'], tmp)
        with open(os.path.join(tmp, 'corrupt.dat'), 'wb') as f:
            f.write(b'7z\xbc\xaf\x27\x1c' + b'\x11' * 100)
        seeds['corrupt'] = sevenza(['l', '--', 'corrupt.dat'], tmp)
        seeds['missing'] = sevenza(['l', '--', 'missing.dat'], tmp)
        sevenza(['a', '-psecret', '-mhe=on', '--', 'locked.7z', 'my fw.zip'], tmp)
        seeds['encrypted'] = sevenza(['l', '--', 'locked.7z'], tmp)
    # First byte: 0 = the output as it is, 1 = header and separator put first.
    out = {name: b'\x00' + text for name, text in seeds.items()}
    out['table_only'] = (b'\x01' + b'2026-01-01 00:00:00 ....A           10           10  inner.zip\n'
                         + b'------------------- ----- ------------ ------------  ------------------------\n')
    return out


if __name__ == '__main__':
    for name, data in config_corpus().items():
        write('corpus/camupdatecfg', name, data)
    for name, data in listing_corpus().items():
        write('corpus/archivelisting', name, data)

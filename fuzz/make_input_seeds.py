#!/usr/bin/env python3
"""Writes the seed corpora of the NDI message body, firmware package, product
script, snapshot picture, stored id list and download reply fuzz targets.
Pictures come from ImageMagick (/usr/bin/convert), archives from Python's
zipfile. Run from this folder; the files are committed."""
import io
import json
import os
import struct
import subprocess
import tempfile
import zipfile


def write(target, name, data):
    folder = os.path.join('corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def compact(obj):
    return json.dumps(obj, separators=(',', ':'), sort_keys=True, ensure_ascii=False)


# ---- NDI link bodies: byte 0 even = UTF-8, odd = UTF-16 code units (little-endian)
def body_utf8(text):
    return b'\x00' + text.encode('utf-8', 'surrogatepass')


def body_utf16(text):
    return b'\x01' + text.encode('utf-16-le', 'surrogatepass')


RECORD = {'Bandwidth': '0', 'CompanyName': 'MAKER', 'DeviceDid': '-1', 'DeviceName': 'UNIT 1',
          'FPS': '0', 'IPAddress': '127.0.0.2', 'NdiFullName': 'MAKER (UNIT 1)', 'NdiIndex': '0',
          'OnlineStatus': '1'}
bodies = {
    'start_receive': compact({'IPAddress': '127.0.0.2', 'DeviceName': 'Cam 1', 'Bandwidth': '100'}),
    'device_list': compact({'Cnt': '2', 'List': [RECORD, dict(RECORD, NdiIndex='1', DeviceDid='7')]}),
    'device_list_count_wrong': compact({'Cnt': '9', 'List': [RECORD]}),
    'device_list_not_array': compact({'Cnt': '1', 'List': RECORD}),
    'device_list_odd_entries': compact({'List': [RECORD, 'text', 7, None, [], {}]}),
    'device_record': compact(dict(RECORD, DeviceDid='12', Width='1920', Height='1080')),
    'pan_tilt': compact({'PanDirection': '-1', 'TiltDirection': '1'}),
    'pan_as_number': '{"PanDirection":-1,"TiltDirection":"1"}',
    'ptz_speed': compact({'PTZSpeed': '9'}),
    'preset': compact({'PresetAction': '1', 'PresetNumber': '12'}),
    'preset_action_2': compact({'PresetAction': '2', 'PresetNumber': '3'}),
    'zoom': compact({'ZoomDirection': '-1'}),
    'focus': compact({'FocusDirection': '1'}),
    'auto_focus': compact({'IsAutoMode': '1'}),
    'audio_play': compact({'AudioPlayControl': '1'}),
    'group_list': compact({'GroupInfoCnt': '2', 'List': [{'NDIGroupInfoUid': '1', 'NDIGroupInfoName': 'public'},
                                                        {'NDIGroupInfoUid': '2', 'NDIGroupInfoName': 'studio'}]}),
    'group_edit': compact({'NDIGroupInfoUid': '3', 'NDIGroupInfoName': 'new', 'NDIGroupNameEditType': '1'}),
    'ndi_error': compact({'NDIErrorCode': '3'}),
    'audio_info': compact({'AudioNoSample': '480', 'AudioNoChannel': '2', 'AudioSampleRate': '48000'}),
    'video_notify': compact({'Width': '1920', 'Height': '1080', 'FPS': '30'}),
    'audio_data': compact({'AudioRawDataSize': '1920'}),
    'numbers_out_of_range': compact({'Width': '99999999999', 'Height': '-2147483649', 'FPS': ' 30 ',
                                     'Cnt': '+5', 'PTZSpeed': '0x10'}),
    'duplicate_keys': '{"Width":"1","Width":"2","List":[],"List":{}}',
    'escapes': '{"NDIGroupInfoName":"a\\"b\\\\c\\u0000d\\ud83d\\ude00","IPAddress":"\\u0031"}',
    'register_text': 'This is command socket!',
    'empty': '',
    'not_object': '["Width","1"]',
    'deep': '{"List":' + '[' * 100 + ']' * 100 + '}',
}
for name, text in bodies.items():
    write('ndimessagebody', name, body_utf8(text))
write('ndimessagebody', 'utf16_video_notify', body_utf16(bodies['video_notify']))
write('ndimessagebody', 'utf16_lone_surrogate', body_utf16('{"DeviceName":"\ud800x","Width":"5"}'))
write('ndimessagebody', 'utf16_odd_length', body_utf16(bodies['zoom']) + b'\x7b')


# ---- Firmware packages (zip)
def zip_bytes(entries, comment=b''):
    out = io.BytesIO()
    with zipfile.ZipFile(out, 'w') as z:
        for entry in entries:
            name, data = entry[0], entry[1]
            info = zipfile.ZipInfo(name)
            info.compress_type = entry[2] if len(entry) > 2 else zipfile.ZIP_STORED
            if len(entry) > 3:
                info.external_attr = entry[3]
            z.writestr(info, data)
        z.comment = comment
    return out.getvalue()


FW = b'\x42' * 300
packages = {
    'one_dat': zip_bytes([('KS10_fw_1.0.dat', FW)]),
    'deflated': zip_bytes([('fw/OS20_fw.DAT', FW * 20, zipfile.ZIP_DEFLATED)]),
    'folders_and_notes': zip_bytes([('fw/', b''), ('fw/readme.txt', b'notes'), ('fw/HR30.dat', FW)]),
    'two_dats_last_wins': zip_bytes([('a.dat', FW), ('b.dat', FW[:10])]),
    'parent_path': zip_bytes([('../escape.dat', FW)]),
    'absolute_path': zip_bytes([('/abs/root.dat', FW)]),
    'backslash_name': zip_bytes([('dir\\win.dat', FW)]),
    'drive_letter': zip_bytes([('C:/fw.dat', FW)]),
    'dot_names': zip_bytes([('./x/../y.dat', FW), ('.hidden.dat', FW)]),
    'symlink_entry': zip_bytes([('link.dat', b'/etc/passwd', zipfile.ZIP_STORED, (0o120777 << 16))]),
    'utf8_name': zip_bytes([('\u97cc\u9ad4.dat', FW)]),
    'comment': zip_bytes([('c.dat', FW)], comment=b'PK\x05\x06 fake end record in the comment'),
    'empty_archive': zip_bytes([]),
    'over_limit': zip_bytes([('big.dat', b'\x00' * (70 * 1024), zipfile.ZIP_DEFLATED)]),
}
bad_crc = bytearray(packages['one_dat'])
at = bad_crc.find(b'PK\x01\x02')
bad_crc[at + 16:at + 20] = b'\xde\xad\xbe\xef'
packages['central_crc_wrong'] = bytes(bad_crc)
short = bytearray(packages['one_dat'])
at = short.find(b'PK\x01\x02')
short[at + 24:at + 28] = struct.pack('<I', 0x7fffffff)
packages['declared_size_huge'] = bytes(short)
huge = bytearray(packages['one_dat'])
at = huge.find(b'PK\x01\x02')
huge[at + 20:at + 24] = struct.pack('<I', 0x70000000)
packages['compressed_size_beyond_package'] = bytes(huge)
packages['count_beyond_directory'] = packages['one_dat'][:-12] + struct.pack('<H', 500) + packages['one_dat'][-10:]
packages['truncated'] = packages['folders_and_notes'][:-30]
packages['not_a_zip'] = b'this is not an archive'
for name, data in packages.items():
    write('firmwarepackage', name, data)

# ---- product.sh scripts
scripts = {
    'plain': b'#!/bin/sh\necho "KS10"\nexit 0\n',
    'crlf_quoted': b'#!/bin/sh\r\nset -e\r\nECHO  "model" "os20"\r\n',
    'no_echo': b'#!/bin/sh\nprintf HR30\n',
    'echo_in_word': b'X=1\nmy_echoes FC40 more\n',
    'only_separators': b'echo " " ""\n',
    'cr_only': b'a\rb\recho MR50\r',
    'unicode': 'echo "\u00dfmodel"\n'.encode(),
    'bad_utf8': b'echo \xff\xfe\xc3\n',
    'long_first_line': b'#' * 70000 + b'\necho PL60\n',
    'echo_after_limit': b'\n' * 65535 + b'echo SW70\n',
    'empty': b'',
}
for name, data in scripts.items():
    write('productscript', name, data)


# ---- Snapshot pictures
def convert(*args):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'p.jpg')
        subprocess.run(['/usr/bin/convert', *args, out], check=True)
        with open(out, 'rb') as f:
            return f.read()


pictures = {
    'gradient_420': convert('-size', '32x16', 'gradient:red-blue', '-sampling-factor', '2x2', '-quality', '80'),
    'gradient_444': convert('-size', '16x8', 'gradient:green-white', '-sampling-factor', '1x1'),
    'gray': convert('-size', '24x24', 'gradient:', '-colorspace', 'Gray'),
    'progressive': convert('-size', '40x30', 'plasma:fractal', '-seed', '1', '-interlace', 'Plane'),
    'cmyk': convert('-size', '8x8', 'xc:orange', '-colorspace', 'CMYK'),
    'one_pixel': convert('-size', '1x1', 'xc:white'),
}
pictures['truncated'] = pictures['gradient_420'][:len(pictures['gradient_420']) * 2 // 3]


def with_size(jpeg, width, height):
    data = bytearray(jpeg)
    for marker in (b'\xff\xc0', b'\xff\xc2'):
        at = data.find(marker)
        if at >= 0:
            data[at + 5:at + 9] = struct.pack('>HH', height, width)
            return bytes(data)
    raise ValueError('no frame header')


pictures['side_9000'] = with_size(pictures['one_pixel'], 9000, 1)
pictures['height_0'] = with_size(pictures['one_pixel'], 1, 0)
pictures['header_only'] = pictures['one_pixel'][:200]
pictures['not_jpeg'] = b'\x89PNG\r\n\x1a\n'
for name, data in pictures.items():
    write('snapshotjpeg', name, data)

# ---- Stored id lists: account groups, account cameras, then group members
lists = {
    'plain': '1,2\n3\n4,5\n6,7,8\n',
    'no_rights': '\n\n1,2,3\n',
    'padded_and_signed': ' 1,+2\n05, 6 ,-7\n1,01,+1\n',
    'garbage_parts': 'x,,2\nabc,0\n,,\n0x3,3.0\n',
    'huge_ids': '99999999999,2147483647\n-2147483648\n2147483648,1\n',
    'many_groups': '1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n\n' + '\n'.join(str(i) for i in range(20)) + '\n',
    'repeats': '1,1,1\n2,2\n3,3,3\n',
    'unicode_digits': '\u0661\n\uff12\n1\n',
}
for name, text in lists.items():
    write('storedidlists', name, text.encode())

# ---- Download server replies: byte 0 even = model list body, odd = Content-Disposition
CODES = ['ks10', 'os20', 'hr30', 'fc40', 'mr50', 'pl60', 'sw70']
full = '[SupportModel]\r\nModel=%s\r\n' % ','.join(CODES)
for i, code in enumerate(CODES):
    full += '[%s]\r\nSeriesCnt=1\r\nSeries_1=BX-%d00,BX-%d10\r\n' % (code, i, i)
replies = {
    'list_complete': b'\x00' + full.encode(),
    'list_one_missing': b'\x00' + full.replace(',sw70', '').encode(),
    'list_html_error_page': b'\x00<html><body>404 Not Found</body></html>',
    'list_empty': b'\x00',
    'manual_plain': b'\x01attachment; filename=Vantiro_UM_EN_2030.01.01.pdf',
    'manual_quoted': b'\x01attachment; filename="Vantiro UM.pdf"; size=10',
    'manual_path': b'\x01attachment; filename="../../etc/Vantiro.pdf"',
    'manual_windows_path': b'\x01attachment; filename=C:\\docs\\Vantiro.pdf',
    'manual_encoded_only': b"\x01attachment; filename*=UTF-8''Vantiro%2Epdf",
    'manual_not_pdf': b'\x01attachment; filename=run.sh',
    'manual_hidden': b'\x01inline;filename=.pdf',
    'manual_newline': b'\x01attachment; filename=a.pdf\nb',
    'manual_quote_inside_name': b'\x01attachment; filename="../etc/a.pdf"b.pdf',
}
for name, data in replies.items():
    write('downloadreply', name, data)

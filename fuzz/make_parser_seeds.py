#!/usr/bin/env python3
"""Writes the seed corpora of the CGI reply, zone, model list, VISCA receive and
Scribora fuzz targets from the answers the cameras and the web service give.
Run from this folder; the files are committed."""
import os
import struct


def write(target, name, data):
    folder = os.path.join('corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


# ---- CgiReplyParser: first byte = reader (low nibble mod 12) + variant (high nibble)
STORKS_INFO = b'osd_disp=1;model_name=BX-K100;fw_ver=1.0.0;mac=02:00:00:00:00:01;serial=S1;ip=10.0.0.5;\r\n'
WEBUI_INFO = (b'<html><head><title>PTZ Camera</title></head><body>\r\nsys_cam_name="BX-O300"\r\n'
              b'sys_serial="S2"\r\nsys_fw_version="1.0.0"\r\nnet_mac="02:00:00:00:00:02"\r\n</body></html>\r\n')
CGIBIN_INFO = b'sys_name="BX-H400"&real_ipv4="10.0.0.7"&net_mac="02:00:00:00:00:03"&sys_fw_version="1.0.0"\r\n'
STORKS_AV = b'enc_stream_switch:1;fps:30;enc_codec:h264;\r\n'
WEBUI_STREAM = b'vdo_enc_stm=2,h264\r\n'
CGIBIN_STREAM = b'sys_vdo_mode=3\r\n'
CGIBIN_FPS = b'vdo_net_stm_fr,3=60\r\n'
CGIBIN_NDI = b'ndi_camera_id="cam"&ndi_group="public"\r\n'
WEBUI_LOGIN_FAIL = b'<html>>>> Fail to Pass Authentication</html>'
WEBUI_LOGIN_OK = b'<html>>>> Pass Authentication</html>'


def reader(index, variant=0):
    return bytes([(variant << 4) | index])


cgi = {
    'valueof_semicolon': reader(0, 0) + b'fps:\x00' + STORKS_AV,
    'valueof_query': reader(0, 4) + b'net_mac="\x00' + CGIBIN_INFO,
    'valueof_no_terminator': reader(0, 3) + b'key=\x00key=value',
    'dialect_storks': reader(1) + STORKS_INFO,
    'dialect_webui': reader(1) + WEBUI_INFO,
    'dialect_cgibin': reader(1) + CGIBIN_INFO,
    'stream_dialect': reader(2) + WEBUI_STREAM,
    'fps_dialect': reader(3) + CGIBIN_FPS,
    'webui_marker_case': reader(4) + b'<TiTlE>',
    'device_storks': reader(5, 0) + STORKS_INFO,
    'device_webui': reader(5, 1) + WEBUI_INFO,
    'device_cgibin': reader(5, 2) + CGIBIN_INFO,
    'device_empty_values': reader(5, 2) + b'sys_name=""&net_mac=""&sys_fw_version=""\r\n',
    'login_refused': reader(6, 1) + WEBUI_LOGIN_FAIL,
    'login_passed': reader(6, 1) + WEBUI_LOGIN_OK,
    'login_no_family': reader(6, 4) + WEBUI_LOGIN_OK,
    'stream_value': reader(7, 2) + b'3',
    'stream_storks': reader(8) + STORKS_AV,
    'stream_webui': reader(8) + WEBUI_STREAM,
    'stream_cgibin': reader(8) + CGIBIN_STREAM,
    'ndi_cgibin': reader(9, 2) + CGIBIN_NDI,
    'ndi_storks_refused': reader(9, 0) + STORKS_AV,
    'fps_storks': reader(10) + STORKS_AV,
    'fps_cgibin': reader(10, 2) + CGIBIN_FPS,
    'fps_zero': reader(10, 2) + b'vdo_net_stm_fr,3=0\r\n',
    'fps_huge': reader(10, 2) + b'vdo_net_stm_fr,3=99999999999999999999\r\n',
    'webui_model_rule': reader(11) + b'BX-H400',
    'bad_utf8': reader(5, 2) + b'sys_name="\xff\xfe\xc3"&net_mac="\xed\xa0\x80"\r\n',
}
for name, data in cgi.items():
    write('cgireplyparser', name, data)

# ---- ZoneInfo: first byte even = zone list, odd = zone count
zones = {
    'two_zones_focus_1': b'\x00focus:1\nzone[0]:10,20,300,400\nzone[1]:500,100,200,200\n',
    'no_focus': b'\x00zone[0]:1,2,3,4\n',
    'short_line': b'\x00focus:0\nzone[0]:1,2,3\nzone[1]:5,6,7,8\n',
    'numbers_skipped': b'\x00focus:2\nzone[7]:1,2,3,4\nzone[3]:5,6,7,8\nzone[9]:9,9,9,9\n',
    'huge_numbers': b'\x00focus:99999999999\nzone[0]:-2147483649,2147483648,1e9,x\n',
    'many_zones': b'\x00focus:70\n' + b''.join(b'zone[%d]:%d,1,2,3\n' % (i, i) for i in range(80)),
    'count_2': b'\x01 2 \r\n',
    'count_negative': b'\x01-3',
    'count_huge': b'\x0199999999999999',
    'count_text': b'\x01two',
}
for name, data in zones.items():
    write('zoneinfo', name, data)

# ---- SupportModelList.cfg
CODES = ['ks10', 'os20', 'hr30', 'fc40', 'mr50', 'pl60', 'sw70']
full = '[SupportModel]\nModel=' + ','.join(CODES) + '\n'
for i, code in enumerate(CODES):
    full += '[%s]\nSeriesCnt=1\nSeries_1=BX-T%d00,BX-T%d10\n' % (code, i, i)
models = {
    'all_families': full.encode(),
    'two_codes': b'[SupportModel]\nModel=ks10,hr30\n[ks10]\nSeries_1=BX-K100\n[hr30]\nSeriesCnt=2\nSeries_1=BX-H400,BX-H410\nSeries_2=BX-H999\n',
    'series_count_wild': b'[SupportModel]\nModel=fc40\n[fc40]\nSeriesCnt=2147483647\nSeries_1=BX-F500\n',
    'empty_series': b'[SupportModel]\nModel=pl60\n[pl60]\nSeries_1=,,\n',
    'unknown_code': b'[SupportModel]\nModel=zz99,KS10\n[zz99]\nSeries_1=A\n',
    'quoted_and_escapes': b'[SupportModel]\nModel="ks10,os20"\n[os20]\nSeries_1="BX-O300, \\"x\\"",%U\\xff\n',
    'no_groups': b'Model=ks10\n',
    'empty': b'',
    'binary': b'\x00\xff[\n]=\r\n[SupportModel\nModel=\xc3(\n',
}
for name, data in models.items():
    write('modellist', name, data)

# ---- VISCA receive: byte 0 = inquiry asked, byte 1 = patch flags (1 seq, 2 length)
def reply(payload, ptype=0x0111, seq=0, length=None):
    length = len(payload) if length is None else length
    return struct.pack('>HHI', ptype, length, seq) + payload


visca = {
    'focus_mode_auto': b'\x00\x03' + reply(bytes.fromhex('905002ff')),
    'focus_position': b'\x01\x03' + reply(bytes.fromhex('905001020304ff')),
    'zoom_position': b'\x02\x03' + reply(bytes.fromhex('90500a0b0c0dff')),
    'power_on': b'\x03\x03' + reply(bytes.fromhex('905002ff')),
    'power_error_form': b'\x03\x03' + reply(bytes.fromhex('906003ff')),
    'white_balance': b'\x04\x03' + reply(bytes.fromhex('905005ff')),
    'exposure': b'\x05\x03' + reply(bytes.fromhex('90500dff')),
    'back_light': b'\x06\x03' + reply(bytes.fromhex('905002ff')),
    'ack': b'\x07\x03' + reply(bytes.fromhex('9041ff')),
    'completion': b'\x07\x03' + reply(bytes.fromhex('9051ff')),
    'wrong_sequence': b'\x00\x02' + reply(bytes.fromhex('905002ff'), seq=0xFFFFFFFF),
    'length_too_long': b'\x00\x01' + reply(bytes.fromhex('905002ff'), length=200),
    'payload_17': b'\x02\x03' + reply(bytes.fromhex('9050') + bytes(14) + b'\xff'),
    'header_only': b'\x00\x00' + struct.pack('>HHI', 0x0111, 0, 1),
    'other_type': b'\x00\x03' + reply(bytes.fromhex('905002ff'), ptype=0x0200),
    'no_terminator': b'\x00\x03' + reply(bytes.fromhex('90500202')),
    'empty': b'\x00\x00',
}
for name, data in visca.items():
    write('viscareceive', name, data)

# ---- Scribora: byte 0 = level (signed), byte 1 = road (0 literal, 1 %s argument, 2 module names)
scribora = {
    'literal_latin1': b'\x03\x00caf\xc3\xa9 \xe4\xb8\xad',
    'literal_percent': b'\x02\x00%s%n%d %1 100%',
    'argument': b'\x04\x01camera "Lobby" at 10.0.0.5 %s%n',
    'argument_surrogates': b'\x02\x01\xf0\x9f\x98\x80 \xed\xa0\x80',
    'level_negative': b'\xff\x00dropped',
    'level_high': b'\x7f\x00dropped',
    'level_trace': b'\x07\x00above the threshold',
    'modules': b'\x00\x02Vantiro\x00Lumavex\x00Clinova\x00Vantiro\x00\x00caf\xc3\xa9',
    'module_percent': b'\x00\x02%4%s\x00',
}
for name, data in scribora.items():
    write('scribora', name, data)

#!/usr/bin/env python3
"""Writes the device-list fixtures of tst_devicelistfile (and the seeds of
fuzz_devicelistfile, which are the same files).

- the same three records (two devices, one group) in every encoding and line
  end a file may come in: UTF-8 with a byte-order mark and CR LF (this
  program's writer), no mark and Windows-1252 bytes with CR LF (a Windows
  writer of the code page), UTF-16 LE and BE with a mark, plain UTF-8 with LF;
- bad_lines.csv: one line of every kind the reader refuses, between lines it
  takes; its expected error text is written out in the test.

Run from anywhere: python3 tests/setup/devicelist/make_devicelist_fixtures.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SEEDS = os.path.join(HERE, '..', '..', '..', 'fuzz', 'corpus', 'devicelistfile')

RECORDS = [
    'Café Entrée|192.168.001.020|00-11-22-aa-bb-cc|80|operator|Pässwörd€-01|Front door|VX-H400|1.2.3|7'
    '|{"HostName":"lobby-cam"}',
    'Bühne €|10.0.0.5|bad-mac|080|admin|Secret-Pw-02|Remark é|BX-H400|2.0|12',
    '{"GroupName":"Salle €","GroupUnits":"7,12"}',
]

ENCODINGS = {
    'utf8_bom_crlf.csv': ('utf-8-sig', '\r\n'),
    'windows1252_crlf.csv': ('cp1252', '\r\n'),
    'utf16le_bom_crlf.csv': ('utf-16-le', '\r\n'),
    'utf16be_bom_lf.csv': ('utf-16-be', '\n'),
    'utf8_lf.csv': ('utf-8', '\n'),
}

LONG = 'x' * 33
BAD_LINES = [
    '{"GroupName":"Stage","GroupUnits":"7,12"}',                       # 1 group, accepted
    '',                                                                # 2 empty: Group=[1]
    'Short|10.0.0.1|x',                                                # 3 too few fields
    'PortZero|10.0.0.1||0|a|Pw-Bad-04|r|m|f',                          # 4 port 0
    'PortHigh|10.0.0.1||65536|a|Pw-Bad-05|r|m|f',                      # 5 port 65536
    'PortText|10.0.0.1||abc|a|Pw-Bad-06|r|m|f',                        # 6 port abc
    'NoAddress|999.1.1||80|a|Pw-Bad-07|r|m|f',                         # 7 no address, no host name
    'N' * 43 + '|10.0.0.1||80|a|Pw-Bad-08|r|m|f',                      # 8 name of 43
    'LongAccount|10.0.0.1||80|' + LONG + '|Pw-Bad-09|r|m|f',           # 9 account of 33
    'LongPassword|10.0.0.1||80|a|Pw-Bad-10' + 'y' * 24 + '|r|m|f',     # 10 password of 33
    'LongRemark|10.0.0.1||80|a|Pw-Bad-11|' + LONG + '|m|f',            # 11 remark of 33
    'LongModel|10.0.0.1||80|a|Pw-Bad-12|r|' + 'M' * 65 + '|f',         # 12 model of 65
    'LongFirmware|10.0.0.1||80|a|Pw-Bad-13|r|m|' + 'F' * 65,           # 13 firmware of 65
    'DashHost|||80|a|Pw-Bad-14|r|m|f|5|{"HostName":"-cam"}',           # 14 host name -cam
    '[1,2]',                                                           # 15 array: Group=[1]
    '{"GroupUnits":"1"}',                                              # 16 no GroupName
    '{"GroupName":"NoUnits"}',                                         # 17 no GroupUnits
    '{"GroupName":null,"GroupUnits":"1"}',                             # 18 null GroupName
    'not json',                                                        # 19 parse error
    '{"GroupName":"Numbers","GroupUnits":7}',                          # 20 accepted, no members
    '{"GroupName":"Mixed","GroupUnits":"3,abc,0,-4,,05"}',             # 21 accepted as 3,5
    'BrokenJson|10.0.0.9||80|a|Pw-Good-22|r|m|f|9|{"HostName":',      # 22 accepted, logged
    'EmptyJson|10.0.0.10|00:11:22:33:44:55|80|a|Pw-Good-23|r|m|f|10|{}',  # 23 accepted, logged
    'HostOnly|not-an-ip|zz:1:2:3:4:5|80|a|Pw-Good-24|r|m|f|5|{"HostName":"cam-1"}',  # 24 host mode
    'BigId|10.0.0.11||80|a|Pw-Good-25|r|m|f|4294967295',              # 25 did 0
    'Nine|10.0.0.12||080|a|Pw-Good-26|r|m|f',                          # 26 exactly nine fields
]


def write(name, raw):
    for folder in (HERE, SEEDS):
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(raw)


def main():
    for name, (codec, end) in ENCODINGS.items():
        data = end.join(RECORDS) + end
        raw = data.encode(codec)
        if codec == 'utf-16-le':
            raw = b'\xff\xfe' + raw
        elif codec == 'utf-16-be':
            raw = b'\xfe\xff' + raw
        write(name, raw)
    write('bad_lines.csv', ('\r\n'.join(BAD_LINES) + '\r\n').encode('utf-8-sig'))


if __name__ == '__main__':
    main()

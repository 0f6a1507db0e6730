#!/usr/bin/env python3
"""Writes the seed corpora of fuzz_orvenasettings (the configuration file
"PhysicServerInfo.ini") and fuzz_orvenawebreply (bodies of the ward web
service). Run from this folder; the files are committed."""
import json
import os


def settings(host='ws.example.invalid', typ='QODBC', dsn='DRIVER={SQL SERVER};SERVER=db.invalid;DATABASE=r',
             user='reader', password='pw', table='records', root='Orvena'):
    return json.dumps({root: {'CGI_Info': {'HostName': host},
                              'DB_Info': {'Type': typ, 'DataSourceName': dsn, 'UserName': user,
                                          'Password': password, 'TableName': table}}}, indent=4).encode() + b'\n'


SETTINGS = {
    'complete': settings(),
    'bom_utf8': b'\xef\xbb\xbf' + settings(),
    'utf16_le': settings(user='\u8b77\u7406').decode().encode('utf-16'),
    'other_client': settings(root='Other'),
    'empty_password': settings(password=''),
    'number_values': json.dumps({'Orvena': {'CGI_Info': {'HostName': 80},
                                            'DB_Info': {'Type': True, 'DataSourceName': None,
                                                        'UserName': [], 'Password': {}, 'TableName': 1.5}}}).encode(),
    'root_array': b'[{"Orvena":{}}]',
    'client_not_object': b'{"Orvena":"text"}',
    'empty_client': b'{"Orvena":{}}',
    'not_json': b'[Setting]\nHostName=ws\n',
    'truncated': settings()[:60],
    'extra_keys': json.dumps({'Orvena': {'CGI_Info': {'HostName': 'h', 'Port': 8080},
                                         'DB_Info': {'Type': 'QODBC', 'DataSourceName': 'd', 'UserName': 'u',
                                                     'Password': 'p', 'TableName': 't', 'Timeout': 5}},
                              'Other': {}}).encode(),
    'empty': b'',
    # A value opening with an escaped U+FEFF: read whole, but written back the
    # U+FEFF is raw in a string without escapes, and Qt's reader drops it there.
    'escaped_bom_in_value': (b'{"Orvena":{"CGI_Info":{"HostName":"\\ufeffh"},"DB_Info":{"Type":"QODBC",'
                             b'"DataSourceName":"d","UserName":"u","Password":"p","TableName":"t"}}}'),
    # "DB_Info" twice: the second object is the one read (Qt's reader leaks the
    # first, which the fuzz targets' leak suppression names).
    'duplicate_db_info': (b'{"Orvena":{"CGI_Info":{"HostName":"h"},"DB_Info":{"Type":"QODBC"},'
                          b'"DB_Info":{"Type":"QODBC","DataSourceName":"d","UserName":"u","Password":"p",'
                          b'"TableName":"t"}}}'),
}


def wrap(obj):
    return (b'<?xml version="1.0" encoding="utf-8"?>\r\n<string xmlns="http://tempuri.org/">' +
            json.dumps(obj, ensure_ascii=False).encode() + b'</string>')


def areas(*pairs):
    return wrap({'returnList': [{'AREA_CODE': c, 'AREA_NAME': n} for c, n in pairs]})


def beds(*rows):
    return wrap({'returnList': [{'CHART_NO': c, 'IPD_NO': i, 'BED_NO': b, 'PATIENT_NAME': n}
                                for c, i, b, n in rows]})


WEB = {
    'areas': areas(('A', 'Ward A'), ('B', 'Ward B'), ('C', 'ICU')),
    'areas_duplicate': areas(('A', 'first'), ('A', 'second')),
    'areas_amp': wrap({'returnList': [{'AREA_CODE': 'A&amp;B', 'AREA_NAME': 'R&amp;D <b>x</b>'}]}),
    'areas_numbers': wrap({'returnList': [{'AREA_CODE': 12, 'AREA_NAME': 'n'}, {'AREA_CODE': 'X', 'AREA_NAME': 3}]}),
    'areas_missing_keys': wrap({'returnList': [{}, {'AREA_NAME': 'no code'}, 'text', 7, None]}),
    'beds': beds(('C1', 'I1', '01', 'Chen'), ('C2', 'I2', '02', '\u738b\u5927\u660e')),
    'beds_same_number': beds(('C1', 'I1', '01', 'a'), ('C2', 'I2', '01', 'b')),
    'beds_empty_values': beds(('', '', '', '')),
    'no_return_list': wrap({'list': []}),
    'return_list_object': wrap({'returnList': {'AREA_CODE': 'A'}}),
    'empty_list': wrap({'returnList': []}),
    'invalid_json': b'<string>{"returnList":[{"AREA_CODE":"A",}</string>',
    'braces_reversed': b'} nothing {',
    'garbage': bytes(range(256)),
    'bad_utf8': b'{"returnList":[{"AREA_CODE":"\xff\xfe","AREA_NAME":"\xc3"}]}',
    'escaped_surrogate': b'{"returnList":[{"AREA_CODE":"\\ud800","PATIENT_NAME":"\\udc00x"}]}',
    'nested_braces': wrap({'returnList': [{'AREA_CODE': '{', 'AREA_NAME': '}'}]}),
    'deep': b'{"returnList":' + b'[' * 200 + b']' * 200 + b'}',
}

for folder, seeds in (('corpus/orvenasettings', SETTINGS), ('corpus/orvenawebreply', WEB)):
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)

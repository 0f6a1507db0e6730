#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_medicalrecord: rows separated by 0x1E, values
by 0x1F (data_time, fio2_ana, pressure_peep, vt, mv, log, then the rest). Run
from this folder; the files are committed."""
import os

RS, US = b'\x1e', b'\x1f'


def row(*values):
    return US.join(v.encode('utf-8') for v in values)


SEEDS = {
    'later_first': RS.join([row('2024-03-05 10:00:00', '21', '5', '450', '7.2', 'ok'),
                            row('2024-03-05 09:59:59', '21', '5', '450', '7.2')]),
    'longer_wins': RS.join([row('2024-3-5 10:00', '21'), row('2024-03-05 09:00', '0')]),
    'tie_keeps_first': RS.join([row('2024-03-05 10:00', '1', '2', '3', '4', 'first'),
                                row('2024-03-05 10:00', '1', '2', '3', '4', 'second')]),
    'all_empty': RS.join([row('', '21'), row('', '5')]),
    'no_row': b'',
    'zero_readings': RS.join([row('1', '', '0', '0.0', 'abc'), row('2', 'nan', '-0', '0e5', ' ')]),
    'brackets_in_values': row('2024', '21] \n', ':[5', '450', '7.2', 'a] \nb:[c'),
    'unicode_digits': RS.join([row('\u0669\u0668'), row('98'), row('\u00b2\u00b2')]),
    'table_names': RS.join([row('records'), row('dbo.records')]),
    'table_name_quote': row("rec'ords;DROP"),
    'many_values': row(*['v%d' % i for i in range(90)]),
}

os.makedirs('corpus/medicalrecord', exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join('corpus/medicalrecord', name), 'wb') as f:
        f.write(data)

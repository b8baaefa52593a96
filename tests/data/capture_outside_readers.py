#!/usr/bin/env python3
# Captures what ffprobe and mediainfo read from each MXF fixture into
# outside/<fixture>.txt, so that the structural tests compare against them
# without either tool. Rerun after a fixture changes.
#
# Lines:
#   ffprobe.<flat key>=<value>       ffprobe's format and stream tags and the
#                                    streams' frame and sample values (absent
#                                    when ffprobe cannot open the file)
#   mediainfo.<key>=<value>          mediainfo's general duration (ms) and
#                                    video frame size
#   partition=<kind> <BodySID> <IndexSID>   each partition pack, from mediainfo
#   set=<name>                       each set of the header partition, from
#   item=<name>=<value>              mediainfo's trace, with its items; a
#                                    UID item's value is its bytes in hex
import glob
import os
import re
import subprocess

os.chdir(os.path.dirname(os.path.abspath(__file__)))

TOP = re.compile(r'^([0-9A-F]+) (\S.*?) \((\d+) bytes\)$')
ITEM = re.compile(r'^([0-9A-F]+)  (\w+)(?: - (.*?))? \((\d+) bytes\)$')
SUB = re.compile(r'^([0-9A-F]+)   +(\w[\w /(),]*?):\s+(.*)$')
PACKSID = re.compile(r'^([0-9A-F]+)  (IndexSID|BodySID):\s+(\d+)')
HEX = re.compile(r'\(0x([0-9A-F]{2})\)')
KIND = {'Header': 2, 'Body': 3, 'Footer': 4}


def ffprobe(path):
    run = subprocess.run(['ffprobe', '-v', 'error', '-show_entries', 'format_tags:stream_tags:stream=index,codec_type,width,height,sample_rate,channels,bits_per_sample',
                          '-of', 'flat', path], capture_output=True, text=True)
    if run.returncode != 0 or 'streams.stream.0' not in run.stdout:
        return []
    return ['ffprobe.' + line for line in run.stdout.splitlines() if line]


def mediainfoValues(path):
    out = []
    for key, inform in (('duration', 'General;%Duration%'), ('width', 'Video;%Width%'), ('height', 'Video;%Height%')):
        value = subprocess.run(['mediainfo', '--Output=' + inform, path], capture_output=True, text=True,
                               check=True).stdout.strip()
        if value:
            out.append('mediainfo.%s=%s' % (key, value))
    return out


def mediainfo(path):
    trace = subprocess.run(['mediainfo', '--Details=1', path], capture_output=True, text=True,
                           check=True).stdout.splitlines()
    out = []
    partition = None
    sids = {}
    header = True
    item = None
    parts = {}
    for line in trace:
        top = TOP.match(line)
        if top:
            if item:
                out.append(item())
                item = None
            name = top.group(2)
            m = re.search(r'(Header|Body|Footer) Partition Pack', name)
            if m:
                if partition:
                    out.append('partition=%d %s %s' % (partition, sids.get('BodySID', '0'), sids.get('IndexSID', '0')))
                partition = KIND[m.group(1)]
                sids = {}
                header = partition == 2
                if header:
                    out.append('set=Partition Pack')
                continue
            if header and partition:
                out.append('set=' + re.sub(r' - .*', '', name))
            continue
        it = ITEM.match(line)
        if it and partition:
            if item:
                out.append(item())
                item = None
            if header:
                name, summary = it.group(2), it.group(3) or ''
                parts = {'name': name, 'summary': summary, 'uid': '', 'hex': {}}
                item = lambda p=parts: 'item=%s=%s' % (p['name'], p['uid'] or bytesOf(p) or p['summary'])
            continue
        pack = PACKSID.match(line)
        if pack and partition:
            sids[pack.group(2)] = pack.group(3)
            continue
        sub = SUB.match(line)
        if sub and partition:
            key, value = sub.group(2), sub.group(3)
            if item and key in ('Fixed', 'UUID'):
                parts['uid'] += value.split()[0].replace('-', '')
            elif item:
                h = HEX.search(value)
                if h and sub.group(1) not in parts['hex']:
                    parts['hex'][sub.group(1)] = h.group(1)
    if item:
        out.append(item())
    if partition:
        out.append('partition=%d %s %s' % (partition, sids.get('BodySID', '0'), sids.get('IndexSID', '0')))
    return out


def bytesOf(p):
    # A 16-byte label shown byte by byte (the operational pattern).
    if p['name'] != 'OperationalPattern' or len(p['hex']) < 15:
        return ''
    offsets = sorted(p['hex'], key=lambda o: int(o, 16))[:16]
    return ''.join(p['hex'][o] for o in offsets).ljust(32, '0')


for path in sorted(glob.glob('*.mxf')):
    lines = ffprobe(path) + mediainfoValues(path) + mediainfo(path)
    with open(os.path.join('outside', path[:-4] + '.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')

with open(os.path.join('outside', 'versions.txt'), 'w') as f:
    f.write(subprocess.run(['ffprobe', '-version'], capture_output=True, text=True).stdout.splitlines()[0] + '\n')
    f.write(subprocess.run(['mediainfo', '--Version'], capture_output=True, text=True).stdout.strip() + '\n')

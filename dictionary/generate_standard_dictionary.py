#!/usr/bin/env python3
"""Generates StandardDictionaryTable.inc, the table of the standard dictionary,
from the RegXML registers (groups, elements and types).

    python3 dictionary/generate_standard_dictionary.py [--registers DIR] [--check]

DIR defaults to ../shared/registers beside the checkout. The output is
committed; rerun only when the registers or the rules below change. --check
compares instead of writing and fails when the committed table differs.

Rules:
- Every concrete class of the registers is a set, with the properties of its
  whole ParentClass chain; abstract classes only lend their properties, but
  the library's own concrete classes (FileDescriptor, the generic picture
  descriptor) are sets whatever the register says. The set key is the class
  label with byte 5 set to 53 (local set, 2-byte tags, BER lengths). The
  index table segment is no header-metadata set: primer packs list its
  properties, which become elements with their static tags and no set.
- A property's static tag is its LocalIdentification when that lies in
  01.00-7F.FF; other values give a dynamic tag. A property that one class
  gives a static tag and another none keeps the static tag.
- Req where the register entry of the class that holds the property says
  IsOptional false, else Opt; the best-effort properties of SMPTE 377M
  (BEST_EFFORT) are B.Effort in their classes, with the distinguished value
  -1. The element's "name" is the register Symbol.
- Types: the library's own property types (PART_TYPES) hold over the
  register's; everything else maps by the kind of its register type, and a
  property whose type has no value class is left out (listed at the end of
  the output).
- References may point to every set whose register class derives from the
  referenced class; the library's reference families (PART_REFERENCES) also
  to every concrete library class derived from the family's class.
- Creators: a class that derives from one of the library's concrete classes
  without being one is made as the nearest of them, under its own key and
  definition.
"""

import argparse
import os
import sys
import xml.etree.ElementTree as ET

NS = '{http://www.smpte-ra.org/schemas/2001-1b/2013/metadict}'
HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT = os.path.join(HERE, 'StandardDictionaryTable.inc')
DEFAULT_REGISTERS = os.path.normpath(os.path.join(HERE, '..', '..', 'shared', 'registers'))

GROUP_REGISTERS = ['www-smpte-ra-org-reg-395-2014-13-1-aaf.xml', 'www-smpte-ra-org-reg-395-2014.xml']
ELEMENT_REGISTERS = ['www-smpte-ra-org-reg-335-2012-13-1-aaf.xml', 'www-smpte-ra-org-reg-335-2012.xml']
TYPE_REGISTER = 'www-smpte-ra-org-reg-2003-2012.xml'

STRUCTURAL_PREFIX = '06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.'
DMS1_PREFIX = '06.0e.2b.34.02.53.01.01.0d.01.04.01.01.'

# The library's structural classes: name, parent, set key (None: abstract).
LIBRARY_CLASSES = [
    ('TrackableMetadataSet', None, None),
    ('Identification', None, STRUCTURAL_PREFIX + '30.00'),
    ('Preface', 'TrackableMetadataSet', STRUCTURAL_PREFIX + '2f.00'),
    ('ContentStorage', 'TrackableMetadataSet', STRUCTURAL_PREFIX + '18.00'),
    ('EssenceContainerData', 'TrackableMetadataSet', STRUCTURAL_PREFIX + '23.00'),
    ('GenericPackage', 'TrackableMetadataSet', None),
    ('MaterialPackage', 'GenericPackage', STRUCTURAL_PREFIX + '36.00'),
    ('SourcePackage', 'GenericPackage', STRUCTURAL_PREFIX + '37.00'),
    ('Track', 'TrackableMetadataSet', None),
    ('TimelineTrack', 'Track', STRUCTURAL_PREFIX + '3b.00'),
    ('EventTrack', 'Track', STRUCTURAL_PREFIX + '39.00'),
    ('StaticTrack', 'Track', STRUCTURAL_PREFIX + '3a.00'),
    ('Sequence', 'TrackableMetadataSet', STRUCTURAL_PREFIX + '0f.00'),
    ('StructuralComponent', 'TrackableMetadataSet', None),
    ('SourceClip', 'StructuralComponent', STRUCTURAL_PREFIX + '11.00'),
    ('TimecodeComponent', 'StructuralComponent', STRUCTURAL_PREFIX + '14.00'),
    ('DMSegment', 'StructuralComponent', STRUCTURAL_PREFIX + '41.00'),
    ('DMSourceClip', 'SourceClip', STRUCTURAL_PREFIX + '45.00'),
    ('GenericDescriptor', 'TrackableMetadataSet', None),
    ('FileDescriptor', 'GenericDescriptor', STRUCTURAL_PREFIX + '25.00'),
    ('GenericPictureEssenceDescriptor', 'FileDescriptor', STRUCTURAL_PREFIX + '27.00'),
    ('CDCIEssenceDescriptor', 'GenericPictureEssenceDescriptor', STRUCTURAL_PREFIX + '28.00'),
    ('RGBAEssenceDescriptor', 'GenericPictureEssenceDescriptor', STRUCTURAL_PREFIX + '29.00'),
    ('GenericSoundEssenceDescriptor', 'FileDescriptor', STRUCTURAL_PREFIX + '42.00'),
    ('GenericDataEssenceDescriptor', 'FileDescriptor', STRUCTURAL_PREFIX + '43.00'),
    ('MultipleDescriptor', 'FileDescriptor', STRUCTURAL_PREFIX + '44.00'),
    ('Locator', 'TrackableMetadataSet', None),
    ('NetworkLocator', 'Locator', STRUCTURAL_PREFIX + '32.00'),
    ('TextLocator', 'Locator', STRUCTURAL_PREFIX + '33.00'),
    ('SMPTE331MTimeDateItemDescriptor', 'FileDescriptor', STRUCTURAL_PREFIX + '46.00'),
    ('MPEG2VideoDescriptor', 'CDCIEssenceDescriptor', STRUCTURAL_PREFIX + '51.00'),
    ('WAVEAudioEssenceDescriptor', 'GenericSoundEssenceDescriptor', STRUCTURAL_PREFIX + '48.00'),
    ('AES3AudioEssenceDescriptor', 'WAVEAudioEssenceDescriptor', STRUCTURAL_PREFIX + '47.00'),
    ('PhysicalDescriptor', 'GenericDescriptor', None),
    ('WAVEAudioPhysicalDescriptor', 'PhysicalDescriptor', STRUCTURAL_PREFIX + '50.00'),
    ('UnknownChunkSet', 'TrackableMetadataSet', STRUCTURAL_PREFIX + '4f.00'),
    ('SubDescriptor', 'TrackableMetadataSet', None),
    ('JPEG2000PictureSubDescriptor', 'SubDescriptor', STRUCTURAL_PREFIX + '5a.00'),
    ('ANCPacketsDescriptor', 'GenericDataEssenceDescriptor', STRUCTURAL_PREFIX + '5c.00'),
    ('VBIDataDescriptor', 'GenericDataEssenceDescriptor', STRUCTURAL_PREFIX + '5b.00'),
]

CRYPTOGRAPHIC_CONTEXT = '06.0e.2b.34.02.53.01.01.0d.01.04.01.02.02.00.00'
# The three DMS-1 frameworks a DM segment of the library refers to.
DMS1_FRAMEWORKS = [DMS1_PREFIX + code + '.00' for code in ('01.01', '01.02', '01.03')]

# Value types the library gives where the register's type says otherwise:
# label -> (kind, type, sub-type).
PART_TYPES = {
    '06.0e.2b.34.01.01.01.02.05.20.07.01.08.00.00.00': ('Simple', 'UUID', None),  # generationUID
    '06.0e.2b.34.01.01.01.02.05.20.07.01.01.00.00.00': ('Simple', 'UUID', None),  # thisGenerationUID
    '06.0e.2b.34.01.01.01.02.05.20.07.01.07.00.00.00': ('Simple', 'UUID', None),  # productUID
    '06.0e.2b.34.01.01.01.02.04.07.01.00.00.00.00.00': ('Simple', 'UL', None),  # dataDefinition
    '06.0e.2b.34.01.01.01.02.06.01.01.04.01.02.00.00': ('Simple', 'UL', None),  # essenceContainer
    '06.0e.2b.34.01.01.01.02.06.01.01.04.01.03.00.00': ('Simple', 'UL', None),  # codec
    '06.0e.2b.34.01.01.01.05.04.05.01.13.00.00.00.00': ('Simple', 'SignalStandard', None),
    '06.0e.2b.34.01.01.01.05.04.01.04.04.01.00.00.00': ('Simple', 'Orientation', None),  # scanningDirection
    '06.0e.2b.34.01.01.01.02.04.01.05.03.06.00.00.00': ('Simple', 'RGBALayout', None),  # pixelLayout
    '06.0e.2b.34.01.01.01.02.04.01.05.03.08.00.00.00': ('Simple', 'DataValue', None),  # palette
    '06.0e.2b.34.01.01.01.02.04.01.05.03.09.00.00.00': ('Simple', 'RGBALayout', None),  # paletteLayout
    '06.0e.2b.34.01.01.01.0a.04.01.06.03.0b.00.00.00': ('Collection', 'Array', 'J2KPictureComponentType'),
    '06.0e.2b.34.01.01.01.0a.04.01.06.03.0c.00.00.00': ('Simple', 'J2KCodingStyleDefault', None),
    '06.0e.2b.34.01.01.01.0a.04.01.06.03.0d.00.00.00': ('Simple', 'J2KQuantisationDefault', None),
    '06.0e.2b.34.01.01.01.05.04.02.05.01.02.00.00.00': ('Collection', 'Array', 'UInt8'),  # channelStatusMode
    '06.0e.2b.34.01.01.01.05.04.02.05.01.03.00.00.00': ('Collection', 'Array', 'DataStream'),  # fixedChannelStatusData
    '06.0e.2b.34.01.01.01.05.04.02.05.01.04.00.00.00': ('Collection', 'Array', 'UInt8'),  # userDataMode
    '06.0e.2b.34.01.01.01.05.04.02.05.01.05.00.00.00': ('Collection', 'Array', 'DataStream'),  # fixedUserData
    '06.0e.2b.34.01.01.01.07.01.01.15.09.00.00.00.00': ('Simple', 'UMID64', None),  # extendedClipID
}

# The library's reference families: label -> the class every target derives from.
PART_REFERENCES = {
    '06.0e.2b.34.01.01.01.02.06.01.01.04.02.01.00.00': 'ContentStorage',  # contentStorage
    '06.0e.2b.34.01.01.01.02.06.01.01.04.06.04.00.00': 'Identification',  # identificationList
    '06.0e.2b.34.01.01.01.04.06.01.01.04.01.08.00.00': 'GenericPackage',  # primaryPackage
    '06.0e.2b.34.01.01.01.02.06.01.01.04.05.01.00.00': 'GenericPackage',  # packages
    '06.0e.2b.34.01.01.01.02.06.01.01.04.05.02.00.00': 'EssenceContainerData',  # essenceContainerData
    '06.0e.2b.34.01.01.01.02.06.01.01.04.06.05.00.00': 'Track',  # tracks
    '06.0e.2b.34.01.01.01.02.06.01.01.04.02.03.00.00': 'GenericDescriptor',  # descriptor
    '06.0e.2b.34.01.01.01.02.06.01.01.04.02.04.00.00': 'Sequence',  # sequence
    '06.0e.2b.34.01.01.01.02.06.01.01.04.06.09.00.00': 'StructuralComponent',  # structuralComponents
    '06.0e.2b.34.01.01.01.05.06.01.01.04.02.0c.00.00': 'DMS1Framework',  # dmFramework
    '06.0e.2b.34.01.01.01.02.06.01.01.04.06.03.00.00': 'Locator',  # locators
    '06.0e.2b.34.01.01.01.09.06.01.01.04.06.10.00.00': 'SubDescriptor',  # subDescriptors
    '06.0e.2b.34.01.01.01.04.06.01.01.04.06.0b.00.00': 'FileDescriptor',  # subDescriptorUIDs
    '06.0e.2b.34.01.01.01.08.06.01.01.04.06.0f.00.00': 'UnknownChunkSet',  # unknownBWFChunks
    '06.0e.2b.34.01.01.01.09.06.01.01.04.02.0d.00.00': 'CryptographicContext',  # contextHolder
}

# SMPTE 377M's best-effort properties, a value if known else -1, by the
# classes that hold them as such: the Duration of the sequences, source clips
# and timecode components of timeline tracks. Descriptive segments and clips
# keep Duration optional (a point event, or a static track, has none), and
# so does a file descriptor's ContainerDuration, which writers leave out of
# complete header metadata.
BEST_EFFORT = {
    '06.0e.2b.34.01.01.01.02.07.02.02.01.01.03.00.00': {'Sequence', 'SourceClip', 'Timecode'},  # Duration
}

# Properties of the AES3 descriptor that no register holds.
EXTRA_PROPERTIES = {
    STRUCTURAL_PREFIX + '47.00': [
        ('06.0e.2b.34.01.01.01.11.04.02.05.01.07.00.00.00', 'linkedTimecodeTrackID', 'UInt32'),
        ('06.0e.2b.34.01.01.01.11.04.02.05.01.08.00.00.00', 'smpte337mDataStreamNumber', 'UInt8'),
    ],
}

# The index table segment's properties, whose arrays the library reads as
# values of their own.
INDEX_TABLE_SEGMENT = 'urn:smpte:ul:060e2b34.027f0101.0d010201.01100100'
INDEX_TYPES = {
    '06.0e.2b.34.01.01.01.05.04.04.04.01.06.00.00.00': ('Simple', 'DeltaEntryType', None),  # deltaEntryArray
    '06.0e.2b.34.01.01.01.05.04.04.04.02.05.00.00.00': ('Simple', 'IndexEntryType', None),  # indexEntryArray
}

INTEGERS = {'UInt8', 'UInt16', 'UInt32', 'UInt64', 'Int8', 'Int16', 'Int32', 'Int64'}
RECORDS = {
    'AUID': 'UL', 'TimeStamp': 'TimestampType', 'VersionType': 'VersionType',
    'ProductVersionType': 'ProductVersionType', 'Rational': 'Rational', 'PackageIDType': 'UMID32',
    'J2KComponentSizing': 'J2KPictureComponentType',
}
RENAMES = {'PositionType': 'Position', 'LengthType': 'Length'}


class Unmappable(Exception):
    pass


def text(element, name):
    child = element.find(NS + name)
    return None if child is None else child.text


def definitions(directory, name):
    root = ET.parse(os.path.join(directory, name)).getroot()
    return list(root.find(NS + 'MetaDefinitions'))


def dotted(urn):
    """urn:smpte:ul:060e2b34.01010101.01011502.00000000 -> 06.0e.2b.34..."""
    digits = urn.replace('urn:smpte:ul:', '').replace('.', '').lower()
    assert len(digits) == 32, urn
    return '.'.join(digits[i:i + 2] for i in range(0, 32, 2))


def set_key(class_urn):
    parts = dotted(class_urn).split('.')
    parts[5] = '53'
    return '.'.join(parts)


class Registers:
    def __init__(self, directory):
        self.classes = {}
        for name in GROUP_REGISTERS:
            for e in definitions(directory, name):
                self.classes[text(e, 'Identification')] = e
        self.members = {}
        for name in ELEMENT_REGISTERS:
            for e in definitions(directory, name):
                self.members.setdefault(text(e, 'MemberOf'), []).append(e)
        self.types = {text(e, 'Identification'): e for e in definitions(directory, TYPE_REGISTER)}
        self.by_key = {set_key(urn): e for urn, e in self.classes.items()}
        self.children = {}
        for urn, e in self.classes.items():
            parent = text(e, 'ParentClass')
            if parent:
                self.children.setdefault(parent, []).append(urn)
        library = set(key for _, _, key in LIBRARY_CLASSES if key)
        self.set_keys = set(set_key(urn) for urn, e in self.classes.items()
                            if urn != INDEX_TABLE_SEGMENT
                            and (text(e, 'IsConcrete') == 'true' or set_key(urn) in library))

    def chain(self, cls):
        out = []
        while cls is not None:
            out.append(cls)
            parent = text(cls, 'ParentClass')
            cls = self.classes.get(parent) if parent else None
        return out

    def concrete_keys(self, class_urn):
        """Keys of the sets whose class is class_urn or derives from it."""
        keys, todo = [], [class_urn]
        while todo:
            urn = todo.pop()
            if urn in self.classes and set_key(urn) in self.set_keys:
                keys.append(set_key(urn))
            todo.extend(self.children.get(urn, []))
        return sorted(keys)

    def type_kind(self, type_urn):
        t = self.types.get(type_urn)
        if t is None:
            raise Unmappable('type %s is in no register' % type_urn)
        return t.tag.replace(NS + 'TypeDefinition', ''), text(t, 'Symbol'), t

    def value_type(self, type_urn):
        """The library type of a single value of a register type."""
        kind, symbol, t = self.type_kind(type_urn)
        if kind == 'Integer':
            if symbol in INTEGERS:
                return symbol
            # Other integer types (HalfFloat) are read as the integer of their size.
            return '%sInt%d' % ('' if text(t, 'IsSigned') == 'true' else 'U', 8 * int(text(t, 'Size')))
        if kind == 'Rename':
            if symbol in RENAMES:
                return RENAMES[symbol]
            return self.value_type(text(t, 'RenamedType'))
        if kind == 'Record':
            if symbol in RECORDS:
                return RECORDS[symbol]
            raise Unmappable('record type %s has no value class' % symbol)
        if kind == 'Enumeration':
            return 'Boolean' if symbol == 'Boolean' else self.value_type(text(t, 'ElementType'))
        if kind == 'ExtendibleEnumeration':
            return 'UL'
        if kind == 'String':
            element = self.type_kind(text(t, 'ElementType'))[1]
            if element == 'Character':
                return 'UTF16CharString'
            if element == 'Char':
                return 'ISO7bitCharString'
            raise Unmappable('string of %s has no value class' % element)
        if kind == 'FixedArray':
            if symbol in ('UUID', 'RGBALayout'):
                return symbol
            if self.type_kind(text(t, 'ElementType'))[1] == 'UInt8':
                return 'DataValue'
            raise Unmappable('fixed array type %s has no value class' % symbol)
        if kind == 'VariableArray' and symbol == 'DataValue':
            return 'DataValue'
        if kind == 'Stream':
            return 'DataStream'
        raise Unmappable('%s type %s has no value class' % (kind, symbol))

    def element(self, type_urn):
        """(kind, type, sub-type, referenced class) of a register type."""
        kind, symbol, t = self.type_kind(type_urn)
        if kind in ('StrongObjectReference', 'WeakObjectReference'):
            ref = 'StrongReference' if kind.startswith('Strong') else 'WeakReference'
            return 'Reference', ref, None, text(t, 'ReferencedType')
        if kind in ('VariableArray', 'Set') and symbol != 'DataValue':
            collection = 'Array' if kind == 'VariableArray' else 'Batch'
            item_kind, item_symbol, item = self.type_kind(text(t, 'ElementType'))
            if item_kind in ('StrongObjectReference', 'WeakObjectReference'):
                ref = 'StrongReference' if item_kind.startswith('Strong') else 'WeakReference'
                return 'ReferenceCollection', collection, ref, text(item, 'ReferencedType')
            if item_kind in ('VariableArray', 'Set'):
                raise Unmappable('%s of collections %s has no value class' % (kind, symbol))
            return 'Collection', collection, self.value_type(text(t, 'ElementType')), None
        return 'Simple', self.value_type(type_urn), None, None


def library_keys():
    keys = {name: key for name, _, key in LIBRARY_CLASSES}
    parents = {name: parent for name, parent, _ in LIBRARY_CLASSES}
    return keys, parents


def library_targets(family):
    if family == 'DMS1Framework':
        return sorted(DMS1_FRAMEWORKS)
    if family == 'CryptographicContext':
        return [CRYPTOGRAPHIC_CONTEXT]
    keys, parents = library_keys()
    assert family in keys, family
    out = []
    for name, key in keys.items():
        n = name
        while n is not None and n != family:
            n = parents[n]
        if n == family and key is not None:
            out.append(key)
    return sorted(out)


def nearest_library_class(registers, cls):
    """The library class a register class derives from without being one, else None."""
    keys = {key: name for name, _, key in LIBRARY_CLASSES if key}
    if set_key(text(cls, 'Identification')) in keys:
        return None
    for c in registers.chain(cls)[1:]:
        name = keys.get(set_key(text(c, 'Identification')))
        if name:
            return name
    return None


def property_row(registers, entry, overrides, set_name, left_out):
    """The element of a register entry; None (and noted) when it has no value class."""
    label = dotted(text(entry, 'Identification'))
    symbol = text(entry, 'Symbol')
    try:
        if label in overrides:
            kind, vtype, sub = overrides[label]
            ref_class = None
        else:
            kind, vtype, sub, ref_class = registers.element(text(entry, 'Type'))
    except Unmappable as e:
        left_out.setdefault(label, (symbol, str(e), []))[2].append(set_name)
        return None
    tag_value = int(text(entry, 'LocalIdentification'))
    tag = tag_value if 0x0100 <= tag_value <= 0x7FFF else None
    targets = []
    group = None
    if kind in ('Reference', 'ReferenceCollection'):
        if label in PART_REFERENCES:
            group = PART_REFERENCES[label]
            targets = sorted(set(library_targets(group)) | set(registers.concrete_keys(ref_class)))
        else:
            group = text(registers.classes[ref_class], 'Symbol') if ref_class in registers.classes \
                else 'Unregistered'
            targets = registers.concrete_keys(ref_class)
    return dict(label=label, name=symbol, kind=kind, type=vtype, sub=sub, tag=tag, group=group, targets=targets)


def merge(properties, row):
    """Files the element of a register entry; entries of one label in several classes must agree."""
    known = properties.setdefault(row['label'], row)
    if known == row:
        return
    if dict(known, tag=None) == dict(row, tag=None) and None in (known['tag'], row['tag']):
        known['tag'] = known['tag'] if known['tag'] is not None else row['tag']
        return
    raise SystemExit('property %s differs between classes' % row['label'])


def build(registers):
    properties = {}  # label -> dict
    sets = []  # (key, symbol, {label: status}, library class or None)
    left_out = {}  # label -> (symbol, reason, [set names])
    for key in sorted(registers.set_keys):
        cls = registers.by_key[key]
        symbol = text(cls, 'Symbol')
        attributes = {}
        for c in registers.chain(cls):
            for entry in registers.members.get(text(c, 'Identification'), []):
                label = dotted(text(entry, 'Identification'))
                if label in attributes:
                    continue
                row = property_row(registers, entry, PART_TYPES, symbol, left_out)
                if row is None:
                    continue
                merge(properties, row)
                attributes[label] = 'REQ' if text(entry, 'IsOptional') == 'false' else 'OPT'
        for label, name, vtype in EXTRA_PROPERTIES.get(key, []):
            properties[label] = dict(label=label, name=name, kind='Simple', type=vtype, sub=None, tag=None,
                                     group=None, targets=[])
            attributes[label] = 'OPT'
        for label, classes in BEST_EFFORT.items():
            if symbol in classes:
                if properties[label]['type'] != 'Length':
                    raise SystemExit('best-effort property %s is no Length' % label)
                attributes[label] = 'BEST'
        sets.append((key, symbol, attributes, nearest_library_class(registers, cls)))
    missing = [name for name, _, key in LIBRARY_CLASSES if key and key not in registers.set_keys]
    missing += [key for key in DMS1_FRAMEWORKS + [CRYPTOGRAPHIC_CONTEXT] if key not in registers.set_keys]
    missing += sorted(set().union(*BEST_EFFORT.values()) - set(symbol for _, symbol, _, _ in sets))
    if missing:
        raise SystemExit('no register class for %s' % ', '.join(missing))
    for entry in registers.members[INDEX_TABLE_SEGMENT]:
        row = property_row(registers, entry, INDEX_TYPES, 'the index table segment', left_out)
        if row is not None:
            merge(properties, row)
    tags = {}
    for row in properties.values():
        if row['tag'] is not None:
            other = tags.setdefault(row['tag'], row['label'])
            if other != row['label']:
                raise SystemExit('static tag %04x of both %s and %s' % (row['tag'], other, row['label']))
    return properties, sets, left_out


def tag_text(tag):
    return 'nullptr' if tag is None else '"%02x.%02x"' % (tag >> 8, tag & 0xFF)


def summary(properties, sets):
    in_sets = set(label for _, _, attributes, _ in sets for label in attributes)
    tags = sum(1 for row in properties.values() if row['tag'] is not None)
    created = sum(1 for _, _, _, library in sets if library)
    return ('%d sets (%d made as a library class), %d attributes; %d element types (%d only for the index '
            'table segment), %d static tags') % (
        len(sets), created, sum(len(a) for _, _, a, _ in sets), len(properties), len(properties) - len(in_sets),
        tags)


def render(properties, sets, left_out):
    out = []
    w = out.append
    w('// Generated by dictionary/generate_standard_dictionary.py from the RegXML')
    w('// registers. Do not edit: change the script and run it again.')
    w('// ' + summary(properties, sets) + '.')
    w('')
    groups = {}
    for row in properties.values():
        if row['group'] is not None:
            known = groups.setdefault(row['group'], row['targets'])
            assert known == row['targets'], row['group']
    for group in sorted(groups):
        w('const char* const TARGETS_%s[] = {' % group)
        for key in groups[group]:
            w('    "%s",' % key)
        w('    nullptr};')
    w('')
    w('const PropertyRow PROPERTIES[] = {')
    for label in sorted(properties):
        row = properties[label]
        w('    {"%s", "%s", Kind::%s, Id::%s, Id::%s, %s, %s},' % (
            label, row['name'], row['kind'], row['type'], row['sub'] or 'Unknown', tag_text(row['tag']),
            'TARGETS_' + row['group'] if row['group'] else 'nullptr'))
    w('};')
    w('')
    for key, symbol, attributes, _ in sets:
        w('const AttributeRow ATTRIBUTES_%s[] = {' % symbol)
        for label in sorted(attributes):
            w('    {"%s", %s}, // %s' % (label, attributes[label], properties[label]['name']))
        w('    {nullptr, OPT}};')
    w('')
    w('const SetRow SETS[] = {')
    for key, symbol, attributes, library in sets:
        creator = '&createAs<Metadata::Structural::%s>' % library if library else 'nullptr'
        w('    {"%s", "%s", ATTRIBUTES_%s, %s},' % (key, symbol, symbol, creator))
    w('};')
    w('')
    w('// Register entries of these sets left out (no value class for their type):')
    for label in sorted(left_out):
        symbol, reason, names = left_out[label]
        w('// %s %s: %s; in %s' % (label, symbol, reason, ', '.join(names)))
    return '\n'.join(out) + '\n'


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--registers', default=DEFAULT_REGISTERS)
    parser.add_argument('--check', action='store_true', help='compare with the committed table')
    args = parser.parse_args()
    properties, sets, left_out = build(Registers(args.registers))
    table = render(properties, sets, left_out)
    if args.check:
        with open(OUTPUT, encoding='utf-8') as f:
            if f.read() != table:
                sys.exit('%s is not what the registers give' % OUTPUT)
        return
    with open(OUTPUT, 'w', encoding='utf-8', newline='\n') as f:
        f.write(table)
    print('%s; %d register entries left out' % (summary(properties, sets), len(left_out)))


if __name__ == '__main__':
    main()

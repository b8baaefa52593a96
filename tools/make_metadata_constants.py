#!/usr/bin/env python3
"""Writes the constant families of header metadata: set keys and property labels.

    tools/make_metadata_constants.py [--registers DIR] [--check]

Each family becomes a header under include/Metadata/ (the accessors) and a
source under src/Metadata/ (the byte tables, the objects built from them at
load, and the accessors returning them). Values come from the SMPTE RegXML
registers (default: ../shared/registers/ beside the checkout), looked up by
the register's Symbol: set keys from the groups register with byte 5 coded as
a local set with 2-byte tags and lengths (53), property labels from the
elements registers. The few values the registers do not hold are written out
below. --check compares the files instead of writing them and exits with 1
when one differs or is missing, or with 77 when the registers are absent.

Only the standard library is used, so any python3 runs it.
"""

import argparse
import os
import sys
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NS = '{http://www.smpte-ra.org/schemas/2001-1b/2013/metadict}'

GROUP_REGISTERS = ['www-smpte-ra-org-reg-395-2014-13-1-aaf.xml', 'www-smpte-ra-org-reg-395-2014.xml']
ELEMENT_REGISTERS = ['www-smpte-ra-org-reg-335-2012.xml', 'www-smpte-ra-org-reg-335-2012-13-1-aaf.xml']

# Byte 5 of a set key: local set, 2-byte local tags, 2-byte lengths.
LOCAL_SET_CODING = 0x53


class Literal:
    """A value the registers do not hold, in dotted text."""

    def __init__(self, dotted, origin):
        self.bytes = bytes(int(b, 16) for b in dotted.split('.'))
        self.origin = origin
        assert len(self.bytes) == 16, dotted


ZERO = Literal('.'.join(['00'] * 16), 'sixteen zero bytes')

# Structural set keys, in definition order: accessor, class Symbol.
STRUCTURAL_KEYS = [
    'Sets with a class of their own',
    ('preface', 'Preface'),
    ('identification', 'Identification'),
    ('contentStorage', 'ContentStorage'),
    ('essenceContainerData', 'EssenceData'),
    ('materialPackage', 'MaterialPackage'),
    ('sourcePackage', 'SourcePackage'),
    ('timelineTrack', 'TimelineTrack'),
    ('eventTrack', 'EventTrack'),
    ('staticTrack', 'StaticTrack'),
    ('sequence', 'Sequence'),
    ('sourceClip', 'SourceClip'),
    ('timecodeComponent', 'Timecode'),
    ('dmSegment', 'DescriptiveMarker'),
    ('dmSourceClip', 'DescriptiveClip'),
    ('fileDescriptor', 'FileDescriptor'),
    ('genericPictureEssenceDescriptor', 'PictureDescriptor'),
    ('cdciEssenceDescriptor', 'CDCIDescriptor'),
    ('rgbaEssenceDescriptor', 'RGBADescriptor'),
    ('genericSoundEssenceDescriptor', 'SoundDescriptor'),
    ('genericDataEssenceDescriptor', 'DataEssenceDescriptor'),
    ('multipleDescriptor', 'MultipleDescriptor'),
    ('networkLocator', 'NetworkLocator'),
    ('textLocator', 'TextLocator'),
    ('smpte331MTimeDateItemDescriptor', 'DateTimeDescriptor'),
    ('mpeg2VideoDescriptor', 'MPEGVideoDescriptor'),
    ('waveAudioEssenceDescriptor', 'WAVEPCMDescriptor'),
    ('aes3AudioEssenceDescriptor', 'AES3PCMDescriptor'),
    ('waveAudioPhysicalDescriptor', 'BWFImportDescriptor'),
    ('unknownChunkSet', 'RIFFChunk'),
    ('jpeg2000PictureSubDescriptor', 'JPEG2000SubDescriptor'),
    ('ancPacketsDescriptor', 'ANCDataDescriptor'),
    ('vbiDataDescriptor', 'VBIDataDescriptor'),
    'Sets of essence encryption, without a class',
    ('cryptographicFramework', 'CryptographicFramework'),
    ('cryptographicContext', 'CryptographicContext'),
]

# Structural property labels, grouped by the class whose property they name
# (a text alone heads a group): accessor, property Symbol (or a Literal).
STRUCTURAL_LABELS = [
    'Every set',
    ('null', ZERO),
    ('instanceUID', 'InstanceID'),
    ('generationUID', 'LinkedGenerationID'),
    'Preface',
    ('lastModifiedDate', 'FileLastModified'),
    ('contentStorage', 'ContentStorageObject'),
    ('version', 'FormatVersion'),
    ('identificationList', 'IdentificationList'),
    ('objectModelVersion', 'ObjectModelVersion'),
    ('primaryPackage', 'PrimaryPackage'),
    ('operationalPattern', 'OperationalPattern'),
    ('essenceContainers', 'EssenceContainers'),
    ('dmSchemes', 'DescriptiveSchemes'),
    'Identification',
    ('thisGenerationUID', 'GenerationID'),
    ('companyName', 'ApplicationSupplierName'),
    ('productName', 'ApplicationName'),
    ('productVersion', 'ApplicationVersion'),
    ('versionString', 'ApplicationVersionString'),
    ('productUID', 'ApplicationProductID'),
    ('modifiedDate', 'FileModificationDate'),
    ('toolkitVersion', 'ToolkitVersion'),
    ('platform', 'ApplicationPlatform'),
    'Content storage',
    ('packages', 'Packages'),
    ('essenceContainerData', 'EssenceDataObjects'),
    'Essence container data',
    ('linkedPackageUID', 'LinkedPackageID'),
    ('indexSID', 'IndexStreamID'),
    ('bodySID', 'EssenceStreamID'),
    'Packages',
    ('packageUID', 'PackageID'),
    ('packageName', 'PackageName'),
    ('packageModifiedDate', 'PackageLastModified'),
    ('packageCreationDate', 'CreationTime'),
    ('tracks', 'PackageTracks'),
    ('descriptor', 'EssenceDescription'),
    'Generic, file and multiple descriptors',
    ('locators', 'Locators'),
    ('subDescriptors', 'SubDescriptors'),
    ('linkedTrackID', 'LinkedTrackID'),
    ('sampleRate', 'SampleRate'),
    ('containerDuration', 'EssenceLength'),
    ('essenceContainer', 'ContainerFormat'),
    ('codec', 'Codec'),
    ('subDescriptorUIDs', 'FileDescriptors'),
    'Locators',
    ('urlString', 'URL'),
    ('locatorName', 'LocationName'),
    'Tracks',
    ('trackID', 'TrackID'),
    ('trackName', 'TrackName'),
    ('trackNumber', 'EssenceTrackNumber'),
    ('sequence', 'TrackSegment'),
    ('editRate', 'EditRate'),
    ('origin', 'Origin'),
    ('eventEditRate', 'EventTrackEditRate'),
    ('eventOrigin', 'EventTrackOrigin'),
    'Sequences and components',
    ('dataDefinition', 'ComponentDataDefinition'),
    ('duration', 'ComponentLength'),
    ('structuralComponents', 'ComponentObjects'),
    ('startPosition', 'StartPosition'),
    ('sourcePackageID', 'SourcePackageID'),
    ('sourceTrackID', 'SourceTrackID'),
    ('roundedTimecodeBase', 'FramesPerSecond'),
    ('startTimecode', 'StartTimecode'),
    ('dropFrame', 'DropFrame'),
    ('eventStartPosition', 'EventPosition'),
    ('eventComment', 'EventComment'),
    ('dmSegmentTrackIDs', 'DescribedTrackIDs'),
    ('dmFramework', 'DescriptiveFrameworkObject'),
    ('dmSourceClipTrackIDs', 'DescriptiveClipDescribedTrackIDs'),
    'Timecode streams (no set class)',
    ('tcSampleRate', 'TimecodeStreamSampleRate'),
    ('sourceTimecodeType', 'TimecodeSource'),
    ('tcDataStream', 'TimecodeStreamData'),
    ('includeSync', 'IncludeSync'),
    'Generic picture descriptor',
    ('signalStandard', 'SignalStandard'),
    ('frameLayout', 'FrameLayout'),
    ('storedWidth', 'StoredWidth'),
    ('storedHeight', 'StoredHeight'),
    ('storedF2Offset', 'StoredF2Offset'),
    ('sampledWidth', 'SampledWidth'),
    ('sampledHeight', 'SampledHeight'),
    ('sampledXOffset', 'SampledXOffset'),
    ('sampledYOffset', 'SampledYOffset'),
    ('displayHeight', 'DisplayHeight'),
    ('displayWidth', 'DisplayWidth'),
    ('displayXOffset', 'DisplayXOffset'),
    ('displayYOffset', 'DisplayYOffset'),
    ('displayF2Offset', 'DisplayF2Offset'),
    ('aspectRatio', 'ImageAspectRatio'),
    ('activeFormatDescriptor', 'ActiveFormatDescriptor'),
    ('videoLineMap', 'VideoLineMap'),
    ('alphaTransparency', 'AlphaTransparency'),
    ('captureGamma', 'TransferCharacteristic'),
    ('imageAlignmentOffset', 'ImageAlignmentFactor'),
    ('imageStartOffset', 'ImageStartOffset'),
    ('imageEndOffset', 'ImageEndOffset'),
    ('fieldDominance', 'FieldDominance'),
    ('pictureEssenceCoding', 'PictureCompression'),
    'CDCI descriptor',
    ('componentDepth', 'ComponentDepth'),
    ('horizontalSubsampling', 'HorizontalSubsampling'),
    ('verticalSubsampling', 'VerticalSubsampling'),
    ('colorSiting', 'ColorSiting'),
    ('reversedByteOrder', 'ReversedByteOrder'),
    ('paddingBits', 'PaddingBits'),
    ('alphaSampleDepth', 'AlphaSampleDepth'),
    ('blackRefLevel', 'BlackRefLevel'),
    ('whiteRefLevel', 'WhiteRefLevel'),
    ('colorRange', 'ColorRange'),
    'RGBA descriptor',
    ('componentMaxRef', 'ComponentMaxRef'),
    ('componentMinRef', 'ComponentMinRef'),
    ('alphaMaxRef', 'AlphaMaxRef'),
    ('alphaMinRef', 'AlphaMinRef'),
    ('scanningDirection', 'ScanningDirection'),
    ('pixelLayout', 'PixelLayout'),
    ('palette', 'Palette'),
    ('paletteLayout', 'PaletteLayout'),
    'MPEG-2 video descriptor',
    ('singleSequence', 'SingleSequence'),
    ('constantBFrames', 'ConstantBPictureCount'),
    ('codedContentType', 'CodedContentScanning'),
    ('lowDelay', 'LowDelay'),
    ('closedGOP', 'ClosedGOP'),
    ('identicalGOP', 'IdenticalGOP'),
    ('maxGOP', 'MaxGOP'),
    ('bPictureCount', 'MaxBPictureCount'),
    ('bitRate', 'BitRate'),
    ('profileAndLevel', 'ProfileAndLevel'),
    'JPEG 2000 picture sub-descriptor',
    ('rsiz', 'Rsiz'),
    ('xsiz', 'Xsiz'),
    ('ysiz', 'Ysiz'),
    ('xOsiz', 'XOsiz'),
    ('yOsiz', 'YOsiz'),
    ('xTsiz', 'XTsiz'),
    ('yTsiz', 'YTsiz'),
    ('xTOsiz', 'XTOsiz'),
    ('yTOsiz', 'YTOsiz'),
    ('csiz', 'Csiz'),
    ('pictureComponentSizing', 'PictureComponentSizing'),
    ('codingStyleDefault', 'CodingStyleDefault'),
    ('quantisationDefault', 'QuantizationDefault'),
    'Generic sound descriptor',
    ('audioSamplingRate', 'AudioSampleRate'),
    ('lockedUnlocked', 'Locked'),
    ('audioRefLevel', 'AudioReferenceLevel'),
    ('electroSpatialFormulation', 'ElectrospatialFormulation'),
    ('channelCount', 'ChannelCount'),
    ('quantizationBits', 'QuantizationBits'),
    ('dialNorm', 'DialNorm'),
    ('soundEssenceCompression', 'SoundCompression'),
    'WAVE audio descriptor',
    ('blockAlign', 'BlockAlign'),
    ('sequenceOffset', 'SequenceOffset'),
    ('avgBps', 'AverageBytesPerSecond'),
    ('channelAssignment', 'ChannelAssignment'),
    ('peakEnvelopeVersion', 'PeakEnvelopeVersion'),
    ('peakEnvelopeFormat', 'PeakEnvelopeFormat'),
    ('pointsPerPeakValue', 'PointsPerPeakValue'),
    ('peakEnvelopeBlockSize', 'PeakEnvelopeBlockSize'),
    ('peakChannels', 'PeakChannels'),
    ('peakFrames', 'PeakFrames'),
    ('peakOfPeaksPosition', 'PeakOfPeaksPosition'),
    ('peakEnvelopeTimestamp', 'PeakEnvelopeTimestamp'),
    ('peakEnvelopeData', 'PeakEnvelopeData'),
    'AES3 audio descriptor',
    ('emphasis', 'Emphasis'),
    ('blockStartOffset', 'BlockStartOffset'),
    ('auxBitsMode', 'AuxBitsMode'),
    ('channelStatusMode', 'ChannelStatusMode'),
    ('fixedChannelStatusData', 'FixedChannelStatusData'),
    ('userDataMode', 'UserDataMode'),
    ('fixedUserData', 'FixedUserData'),
    ('linkedTimecodeTrackID',
     Literal('06.0e.2b.34.01.01.01.11.04.02.05.01.07.00.00.00', 'not in the registers')),
    ('smpte337mDataStreamNumber',
     Literal('06.0e.2b.34.01.01.01.11.04.02.05.01.08.00.00.00', 'not in the registers')),
    'WAVE audio physical descriptor and its RIFF chunks',
    ('codingHistory', 'BextCodingHistory'),
    ('fileSecurityReport', 'QltyFileSecurityReport'),
    ('fileSecurityWave', 'QltyFileSecurityWave'),
    ('basicData', 'QltyBasicData'),
    ('startModulation', 'QltyStartOfModulation'),
    ('qualityEvent', 'QltyQualityEvent'),
    ('endModulation', 'QltyEndOfModulation'),
    ('qualityParameter', 'QltyQualityParameter'),
    ('operatorComment', 'QltyOperatorComment'),
    ('cueSheet', 'QltyCueSheet'),
    ('unknownBWFChunks', 'UnknownBWFChunks'),
    ('chunkID', 'ChunkID'),
    ('chunkLength', 'ChunkLength'),
    ('chunckData', 'ChunkData'),
    'Generic data descriptor',
    ('dataEssenceCoding', 'DataEssenceCoding'),
    'SMPTE 331M time-date descriptor',
    ('dateTimeRate', 'DateTimeRate'),
    ('dateTimeDropFrame', 'DateTimeDropFrame'),
    ('dateTimeEmbeded', 'DateTimeEmbedded'),
    ('dateTimeKind', 'DateTimeKind'),
    'Cryptographic framework and context (no set class)',
    ('contextHolder', 'CryptographicContextObject'),
    ('cryptographicContextID', 'CryptographicContextID'),
    ('sourceContainerFormat', 'SourceContainerFormat'),
    ('cipherAlgorithm', 'CipherAlgorithm'),
    ('mICAlgorithm', 'MICAlgorithm'),
    ('cryptographicKeyID', 'CryptographicKeyID'),
]

# SMPTE RP 224 data-definition labels: the registers used here hold no
# labels, so the values are written out.
RP224 = 'SMPTE RP 224'
DATA_DEFINITION_LABELS = [
    ('picture', Literal('06.0e.2b.34.04.01.01.01.01.03.02.02.01.00.00.00', RP224)),
    ('audio', Literal('06.0e.2b.34.04.01.01.01.01.03.02.02.02.00.00.00', RP224)),
    ('data', Literal('06.0e.2b.34.04.01.01.01.01.03.02.02.03.00.00.00', RP224)),
    ('descriptiveMetadata', Literal('06.0e.2b.34.04.01.01.01.01.03.02.01.10.00.00.00', RP224)),
    ('timecode12MInactive', Literal('06.0e.2b.34.04.01.01.01.01.03.02.01.01.00.00.00', RP224)),
    ('timecode12MActive', Literal('06.0e.2b.34.04.01.01.01.01.03.02.01.02.00.00.00', RP224)),
    ('timecode309M', Literal('06.0e.2b.34.04.01.01.01.01.03.02.01.03.00.00.00', RP224)),
    ('auxiliaryData', Literal('06.0e.2b.34.04.01.01.05.01.03.02.03.01.00.00.00', RP224)),
    ('parsedText', Literal('06.0e.2b.34.04.01.01.07.01.03.02.03.02.00.00.00', RP224)),
]

INDEX_TABLE_LABELS = [
    ('indexEditRate', 'IndexEditRate'),
    ('indexStartPosition', 'IndexStartPosition'),
    ('indexDuration', 'IndexDuration'),
    ('editUnitByteCount', 'EditUnitByteCount'),
    ('sliceCount', 'SliceCount'),
    ('positionTableCount', 'PositionTableCount'),
    ('deltaEntryArray', 'DeltaEntryArray'),
    ('indexEntryArray', 'IndexEntryArray'),
]

METADATA_KEYS = [
    ('preface', 'Preface'),
]

METADATA_LABELS = [
    ('null', ZERO),
    ('instanceUID', 'InstanceID'),
    ('thisGenerationUID', 'GenerationID'),
    ('linkedPackageUID', 'LinkedPackageID'),
    ('trackID', 'TrackID'),
    ('packageUID', 'PackageID'),
    ('packages', 'Packages'),
]

# Only the label the set loader needs so far; the other DMS-1 labels follow.
DMS1_LABELS = [
    ('extendedClipID', 'ExtendedClipID'),
]


class Family:
    def __init__(self, name, namespaces, kind, summary, rows):
        self.name = name
        self.namespaces = namespaces  # below Velmora
        self.kind = kind  # 'key' or 'label'
        self.summary = summary
        self.rows = rows  # (accessor, source) pairs and group headings

    @property
    def entries(self):
        return [row for row in self.rows if not isinstance(row, str)]

    @property
    def directory(self):
        return '/'.join(self.namespaces)

    @property
    def type_name(self):
        return 'KLV::Key' if self.kind == 'key' else 'Types::UniversalLabel'

    @property
    def type_header(self):
        return 'KLV/Key.h' if self.kind == 'key' else 'Types/UniversalLabel.h'

    @property
    def object_suffix(self):
        return 'Key' if self.kind == 'key' else 'Label'


FAMILIES = [
    Family('StructuralMetadataKeys', ['Metadata', 'Structural'], 'key',
           ['Keys of the structural sets.'], STRUCTURAL_KEYS),
    Family('StructuralMetadataULs', ['Metadata', 'Structural'], 'label',
           ['Labels of the structural properties, named after the property.'], STRUCTURAL_LABELS),
    Family('DataDefinitionULs', ['Metadata', 'Structural'], 'label',
           ['Data-definition labels of sequences and structural components.'], DATA_DEFINITION_LABELS),
    Family('IndexTablesULs', ['Metadata', 'Structural'], 'label',
           ['Labels of index table segment properties, for hosts; the segments',
            'themselves are coded by their local tags.'], INDEX_TABLE_LABELS),
    Family('MetadataKeys', ['Metadata'], 'key',
           ['Set keys that the set engine needs without knowing the structural classes.'], METADATA_KEYS),
    Family('MetadataULs', ['Metadata'], 'label',
           ['Property labels that the set engine needs without knowing the structural',
            'classes.'], METADATA_LABELS),
    Family('DMS1MetadataULs', ['Metadata', 'DMS1'], 'label',
           ['Labels of descriptive metadata scheme 1 properties.'], DMS1_LABELS),
]


def read_registers(directory):
    """Symbol -> set of 16-byte values, for classes and for properties."""

    def collect(files, tags):
        found = {}
        for name in files:
            path = os.path.join(directory, name)
            for node in ET.parse(path).getroot().iter():
                if node.tag not in tags:
                    continue
                urn = node.find(NS + 'Identification').text
                value = bytes.fromhex(urn.replace('urn:smpte:ul:', '').replace('.', ''))
                found.setdefault(node.find(NS + 'Symbol').text, set()).add(value)
        return found

    classes = collect(GROUP_REGISTERS, {NS + 'ClassDefinition'})
    properties = collect(ELEMENT_REGISTERS, {NS + 'PropertyDefinition', NS + 'PropertyAliasDefinition'})
    return classes, properties


def resolve(family, source, classes, properties):
    """(16 bytes, comment) of one entry."""
    if isinstance(source, Literal):
        return source.bytes, source.origin
    table = classes if family.kind == 'key' else properties
    values = table.get(source)
    if not values:
        sys.exit('%s: no register entry with the Symbol %s' % (family.name, source))
    if len(values) != 1:
        sys.exit('%s: the Symbol %s has %d values' % (family.name, source, len(values)))
    value = bytearray(next(iter(values)))
    if family.kind == 'key':
        value[5] = LOCAL_SET_CODING
    return bytes(value), 'Symbol ' + source


GENERATED = 'Generated by tools/make_metadata_constants.py: do not edit.'


def open_namespaces(family):
    lines = ['namespace Velmora {']
    lines += ['namespace %s {' % n for n in family.namespaces]
    lines += ['namespace %s {' % family.name]
    return lines


def close_namespaces(family):
    lines = ['} // namespace %s' % family.name]
    lines += ['} // namespace %s' % n for n in reversed(family.namespaces)]
    lines += ['} // namespace Velmora']
    return lines


def header(family):
    lines = ['// ' + line for line in family.summary]
    lines += ['// ' + GENERATED, '#pragma once', '', '#include "%s"' % family.type_header, '']
    lines += open_namespaces(family)
    for row in family.rows:
        if isinstance(row, str):
            lines += ['', '// ' + row]
        else:
            if lines[-1].startswith('namespace'):
                lines += ['']
            lines += ['const %s& %s();' % (family.type_name, row[0])]
    lines += ['']
    lines += close_namespaces(family)
    return '\n'.join(lines) + '\n'


def source(family, values):
    lines = ['// ' + GENERATED,
             '#include "%s/%s.h"' % (family.directory, family.name),
             '',
             '#include "Metadata/MetadataConstants_impl.h"',
             '']
    lines += open_namespaces(family)
    lines += ['', 'namespace {', '']
    for (name, _), (value, comment) in zip(family.entries, values):
        table = ', '.join('0x%02x' % b for b in value)
        lines += ['// %s' % comment,
                  'const unsigned char %sBytes[16] = {' % name,
                  '    %s};' % table,
                  'VELMORA_METADATA_CONSTANT const %s %s%s(%sBytes);' % (
                      family.type_name, name, family.object_suffix, name),
                  '']
    lines += ['} // namespace', '']
    lines += ['const %s& %s() { return %s%s; }' % (family.type_name, name, name, family.object_suffix)
              for name, _ in family.entries]
    lines += ['']
    lines += close_namespaces(family)
    return '\n'.join(lines) + '\n'


def outputs(registers):
    classes, properties = read_registers(registers)
    files = {}
    for family in FAMILIES:
        names = [name for name, _ in family.entries]
        if len(set(names)) != len(names):
            sys.exit('%s: an accessor name is used twice' % family.name)
        values = [resolve(family, src, classes, properties) for _, src in family.entries]
        files['include/%s/%s.h' % (family.directory, family.name)] = header(family)
        files['src/%s/%s.cpp' % (family.directory, family.name)] = source(family, values)
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--registers', default=os.path.join(ROOT, '..', 'shared', 'registers'))
    parser.add_argument('--check', action='store_true',
                        help='compare the committed files instead of writing them')
    args = parser.parse_args()
    if args.check and not os.path.isdir(args.registers):
        print('no registers in %s: nothing to compare' % args.registers)
        return 77
    stale = []
    for path, text in sorted(outputs(args.registers).items()):
        full = os.path.join(ROOT, path)
        if args.check:
            try:
                with open(full, encoding='utf-8') as f:
                    if f.read() != text:
                        stale.append(path)
            except FileNotFoundError:
                stale.append(path)
        else:
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8', newline='\n') as f:
                f.write(text)
    for path in stale:
        print('differs from the generator: ' + path)
    return 1 if stale else 0


if __name__ == '__main__':
    sys.exit(main())

#!/bin/sh
# Makes the fixtures of the newer descriptor classes (iab.mxf, mga.mxf,
# timedtext.mxf, jpeg2000.mxf) with the library's own writers and the
# standard dictionary, and what the outside readers find in them. The
# outputs are committed; rerun only to change a fixture:
#
#   cmake --build --preset check --target make_descriptor_fixtures
#   sh tests/data/realfiles/make_descriptor_fixtures.sh build/check
#
# The writer runs in the repeatable identifier mode; with the same ffmpeg
# the same bytes come out every time.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
program=$1/tests/RealFiles/make_descriptor_fixtures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Three 64x48 JPEG 2000 codestreams, kept beside the file that wraps them.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=24 -frames:v 3 -pix_fmt yuv444p \
    -c:v jpeg2000 -format j2k -flags +bitexact -fflags +bitexact -f image2 "$here/jpeg2000.frame%d.j2c"
"$program" "$here" "$here/jpeg2000.frame1.j2c" "$here/jpeg2000.frame2.j2c" "$here/jpeg2000.frame3.j2c"

# Immersive-audio and MGA track files count their index entries from the
# clip's key.
python3 "$here/patch_clip_index.py" "$here/iab.mxf"
python3 "$here/patch_clip_index.py" "$here/mga.mxf"

# What the outside readers find: ffprobe's packets (stream, value size,
# position) and mediainfo's formats, wrapping and durations; opj_dump's
# reading of the first codestream's SIZ.
for name in iab mga timedtext jpeg2000; do
    f="$here/$name.mxf"
    ffprobe -v error -show_entries packet=stream_index,pos,size -of csv=print_section=0 "$f" \
        > "$here/$name.packets.csv" 2>/dev/null || true
    mediainfo --Inform="General;general,%Format_Settings%,%Duration%\n" "$f" > "$work/info"
    mediainfo --Inform="Audio;audio,%Format%,%Format_Settings_Wrapping%,%Duration%\n" "$f" >> "$work/info"
    mediainfo --Inform="Video;video,%Format%,%Width%,%Height%,%Duration%\n" "$f" >> "$work/info"
    mediainfo --Inform="Text;text,%Format%,%Format_Settings_Wrapping%,%Duration%\n" "$f" >> "$work/info"
    grep . "$work/info" > "$here/$name.mediainfo.txt"
done
opj_dump -i "$here/jpeg2000.frame1.j2c" 2>/dev/null | grep -E '(x0|x1|numcomps|dx|prec|sgnd|tx0|tdx)=' | tr -d '\t ' \
    > "$here/jpeg2000.codestream_header.txt"

{
    ffmpeg -version | head -n 1
    mediainfo --Version | tail -n 1
    opj_dump -h 2>&1 | grep 'openjp2 library' 
} > "$here/descriptor_fixtures_versions.txt"

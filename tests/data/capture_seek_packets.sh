#!/bin/sh
# Records where ffprobe finds each packet of the frame-wrapped fixtures, for
# the seek tests: one line per packet in file order, "codec_type,pos,size"
# (pos is the element's key offset, size its value length as ffmpeg passes
# it on). The tests compare the Seeker's answers with these lines, so they
# never need ffprobe; rerun when make_fixtures.sh changes a fixture.
set -eu
cd "$(dirname "$0")"
mkdir -p seek

for name in op1a_mpeg2_pcm op1a_mpeg2_longgop_bodies op1a_pipe d10_imx30 dv_pal gst_mpeg2_pcm gst_jpeg2000 opatom_pcm; do
    types=$(ffprobe -v error -show_entries stream=index,codec_type -of csv=print_section=0 "$name.mxf" |
            tr '\n' ' ')
    ffprobe -v error -show_entries packet=stream_index,pos,size -of csv=print_section=0 "$name.mxf" |
        awk -F, -v types="$types" '
            BEGIN { n = split(types, t, " "); for (i = 1; i <= n; i++) { split(t[i], p, ","); kind[p[1]] = p[2] } }
            { print kind[$1] "," $3 "," $2 }' > "seek/$name.csv"
done
ffprobe -version | head -n 1 > seek/ffprobe_version.txt

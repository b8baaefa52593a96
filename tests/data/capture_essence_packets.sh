#!/bin/sh
# Records how ffprobe reads the essence elements of the MXF fixtures, one
# line per packet in file order: stream index, size, key offset. The essence
# reading tests compare what the library delivers with these lines, so they
# never need ffprobe; rerun when make_fixtures.sh changes a fixture. Files
# ffprobe cannot read (gst_uyvy_pcm) are left out.
set -eu
cd "$(dirname "$0")"

for f in op1a_mpeg2_pcm d10_imx30 op1a_mpeg2_longgop_bodies gst_jpeg2000 op1a_pipe dv_pal gst_mpeg2_pcm \
         opatom_pcm opatom_vc3; do
    ffprobe -v error -show_entries packet=stream_index,size,pos -of csv=print_section=0 "$f.mxf" > "$f.elements.csv"
done
ffprobe -version | head -n 1 > essence_packets_ffprobe_version.txt

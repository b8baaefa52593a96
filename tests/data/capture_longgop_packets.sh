#!/bin/sh
# Records how ffprobe reads the video packets of op1a_mpeg2_longgop_bodies.mxf,
# one line per packet in stored order: its pts and its flags (K marks a key
# frame). The GOP tests compare the index segments of the file with these
# lines, so they never need ffprobe; rerun when make_fixtures.sh changes the
# fixture.
set -eu
cd "$(dirname "$0")"

ffprobe -v error -select_streams v:0 -show_entries packet=pts,flags -of csv=print_section=0 \
    op1a_mpeg2_longgop_bodies.mxf > op1a_mpeg2_longgop_bodies.packets.csv
ffprobe -version | head -n 1 > op1a_mpeg2_longgop_bodies.packets.version.txt

#!/bin/sh
# Makes the MXF fixtures of the tests with ffmpeg and GStreamer. The outputs
# are committed, so the tests never need either tool; rerun only to change a
# fixture. With bitexact flags the same ffmpeg version writes the same bytes
# every time; GStreamer's mxfmux writes fresh identifiers and the current
# time into each file.
set -eu
cd "$(dirname "$0")"

ff() {
    ffmpeg -hide_banner -loglevel error -y "$@"
}

gst() {
    gst-launch-1.0 -q "$@"
}

# How the outside readers see a fixture: ffprobe's packets (stream, value
# size, key offset) and mediainfo's track durations in milliseconds.
outside_readers() {
    ffprobe -v error -show_entries packet=stream_index,pos,size -of csv=print_section=0 "$1" > "${1%.mxf}.packets.csv"
    { mediainfo --Inform="Video;video,%ID%,%Duration%,%FrameCount%\n" "$1"
      mediainfo --Inform="Audio;audio,%ID%,%Duration%\n" "$1"; } | grep . > "${1%.mxf}.mediainfo.txt"
}

# Fixtures of the file-structure reading tests. "sh make_fixtures.sh
# reading" makes only these.
reading_fixtures() {
    # OP1a written to a pipe: an open header with FooterPartition 0, found
    # only through the RIP or a backward scan.
    ff -f lavfi -i testsrc=size=64x48:rate=25:duration=0.2 \
       -f lavfi -i sine=frequency=1000:sample_rate=48000:duration=0.2 \
       -map 0:v -map 1:a -c:v mpeg2video -flags +bitexact -g 5 -b:v 200k \
       -c:a pcm_s16le -fflags +bitexact -f mxf pipe:1 > op1a_pipe.mxf
    # Two DV 720x576 frames: essence and a constant-byte-count index in the
    # header partition.
    ff -f lavfi -i testsrc=size=720x576:rate=25:duration=0.08 \
       -c:v dvvideo -pix_fmt yuv420p -flags +bitexact -fflags +bitexact -f mxf dv_pal.mxf
    # GStreamer OP1a of an ffmpeg MPEG-2 elementary stream and PCM: KAG 1,
    # element number 01, header metadata repeated in the footer, index only
    # in the footer.
    ff -f lavfi -i testsrc=size=64x48:rate=25:duration=0.2 -c:v mpeg2video -flags +bitexact -g 5 -b:v 200k \
       -fflags +bitexact -f mpeg2video gst_mpeg2.m2v
    gst filesrc location=gst_mpeg2.m2v ! mpegvideoparse ! mux. \
        audiotestsrc num-buffers=5 samplesperbuffer=1920 ! audio/x-raw,format=S16LE,rate=48000,channels=1 ! mux. \
        mxfmux name=mux ! filesink location=gst_mpeg2_pcm.mxf
    rm gst_mpeg2.m2v
    for f in op1a_pipe.mxf dv_pal.mxf gst_mpeg2_pcm.mxf; do
        outside_readers "$f"
    done
    ffprobe -version | head -n 1 > reading_fixtures_ffprobe_version.txt
    mediainfo --Version | tail -n 1 > reading_fixtures_mediainfo_version.txt
}

# Fixtures of the essence reading tests. "sh make_fixtures.sh essence"
# makes only these.
essence_fixtures() {
    # OP-Atom of three 256x144 VC-3 frames: a label no table row knows, one
    # clip KLV, then fill.
    ff -f lavfi -i testsrc=size=256x144:rate=25:duration=0.12 \
       -c:v dnxhd -profile:v dnxhr_lb -pix_fmt yuv422p -flags +bitexact -fflags +bitexact \
       -f mxf_opatom opatom_vc3.mxf
    { mediainfo --Inform="Video;video,%ID%,%Duration%,%FrameCount%\n" opatom_vc3.mxf
      mediainfo --Inform="Audio;audio,%ID%,%Duration%\n" opatom_vc3.mxf; } | grep . > opatom_vc3.mediainfo.txt
    sh capture_essence_packets.sh
    python3 capture_outside_readers.py
}

if [ "${1:-}" = essence ]; then
    essence_fixtures
    exit 0
fi

if [ "${1:-}" = reading ]; then
    reading_fixtures
    exit 0
fi

# OP1a: 10 frames of 64x48 MPEG-2 video (GOP of 5) and mono 16-bit PCM.
ff -f lavfi -i testsrc=size=64x48:rate=25:duration=0.4 \
   -f lavfi -i sine=frequency=1000:sample_rate=48000:duration=0.4 \
   -map 0:v -map 1:a -c:v mpeg2video -flags +bitexact -g 5 -b:v 200k \
   -c:a pcm_s16le -fflags +bitexact -f mxf op1a_mpeg2_pcm.mxf

# OP-Atom: one mono 16-bit PCM track of 0.2 s.
ff -f lavfi -i sine=frequency=440:sample_rate=48000:duration=0.2 \
   -c:a pcm_s16le -fflags +bitexact -f mxf_opatom opatom_pcm.mxf

# D-10: one 30 Mbit/s IMX frame with its AES3 sound element.
ff -f lavfi -i testsrc=size=720x608:rate=25:duration=0.04 \
   -f lavfi -i sine=sample_rate=48000:duration=0.04 \
   -map 0:v -map 1:a -c:v mpeg2video -flags +bitexact+ildct+low_delay -pix_fmt yuv422p \
   -g 1 -b:v 30000k -minrate 30000k -maxrate 30000k -bufsize 1200000 -rc_init_occupancy 1200000 \
   -ps 1 -qmin 1 -qmax 12 -dc 10 -intra_vlc 1 -non_linear_quant 1 -top 1 \
   -c:a pcm_s16le -ar 48000 -fflags +bitexact -f mxf_d10 d10_imx30.mxf

# OP1a long GOP with a body partition: a new body partition and index
# segment start at a closed GOP after 250 edit units, so 263 frames
# of 16x16 MPEG-2 (GOP of 12 with B-frames) give two body partitions.
ff -f lavfi -i testsrc=size=16x16:rate=25:duration=10.52 \
   -c:v mpeg2video -flags +bitexact+cgop -sc_threshold 1000000000 -g 12 -bf 2 -qscale:v 31 \
   -fflags +bitexact -f mxf op1a_mpeg2_longgop_bodies.mxf

# GStreamer OP1a: 5 frames of 16x16 uncompressed UYVY video and mono 16-bit PCM.
gst videotestsrc num-buffers=5 ! video/x-raw,format=UYVY,width=16,height=16,framerate=25/1 ! mux. \
    audiotestsrc num-buffers=5 samplesperbuffer=1920 ! audio/x-raw,format=S16LE,rate=48000,channels=1 ! mux. \
    mxfmux name=mux ! filesink location=gst_uyvy_pcm.mxf

# GStreamer OP1a: 5 frames of 32x32 JPEG 2000 codestreams.
gst videotestsrc num-buffers=5 ! video/x-raw,width=32,height=32,framerate=25/1 ! openjpegenc ! image/x-jpc ! \
    mxfmux ! filesink location=gst_jpeg2000.mxf

reading_fixtures
essence_fixtures

ffmpeg -version | head -n 1 > fixtures_ffmpeg_version.txt
gst-launch-1.0 --version | sed -n 2p > fixtures_gstreamer_version.txt

#!/bin/sh
# Makes the fixtures of the essence parser tests: MPEG program and transport
# streams, AVI files and JPEG 2000 codestreams, with the values an outside
# reader (ffprobe, opj_dump) finds in them. The outputs are committed, so the
# tests never need the tools; rerun only to change a fixture. With bitexact
# flags the same tool versions write the same bytes every time.
set -eu
cd "$(dirname "$0")"

ff() {
    ffmpeg -hide_banner -loglevel error -y "$@"
}
# Every packet as stream_index,pts,pos,size (N/A where the reader has none).
packets() {
    ffprobe -v error -show_entries packet=stream_index,pts,pos,size -of csv=p=0 "$1" > "$1.packets.csv"
}

VIDEO="-f lavfi -i testsrc=size=64x48:rate=25:duration=0.4"
TONE="-f lavfi -i sine=frequency=1000:sample_rate=16000:duration=0.4"

# MPEG-1 system stream and an MPEG-2 program stream (VOB), video 0xE0 and
# MPEG audio 0xC0, with the elementary video stream ffmpeg finds in each.
ff $VIDEO $TONE -c:v mpeg1video -g 5 -b:v 200k -c:a mp2 -flags +bitexact -fflags +bitexact -f mpeg ps_mpeg1.mpg
ff -i ps_mpeg1.mpg -map 0:v -c copy -f mpeg1video ps_mpeg1.mpg.video
packets ps_mpeg1.mpg
ff $VIDEO $TONE -c:v mpeg2video -g 5 -b:v 200k -c:a mp2 -flags +bitexact -fflags +bitexact -f vob ps_vob.vob
ff -i ps_vob.vob -map 0:v -c copy -f mpeg2video ps_vob.vob.video
packets ps_vob.vob
# A transport stream: its video PES packets are unbounded (length 0).
ff $VIDEO -c:v mpeg2video -g 5 -b:v 200k -flags +bitexact -fflags +bitexact -f mpegts ts_mpeg2.ts
ff -i ts_mpeg2.ts -map 0:v -c copy -f mpeg2video ts_mpeg2.ts.video

# AVI: MJPEG with 16-bit PCM; 8-bit mono PCM at 11025 Hz (441-byte chunks,
# odd, so every one is padded); three streams; audio before video; written
# to a pipe (RIFF and movi sizes 0xFFFFFFFF); GStreamer's OpenDML muxer.
ff $VIDEO $TONE -c:v mjpeg -q:v 31 -c:a pcm_s16le -flags +bitexact -fflags +bitexact avi_mjpeg_pcm.avi
ff $VIDEO -f lavfi -i sine=frequency=500:sample_rate=11025:duration=0.4 \
   -c:v mjpeg -q:v 31 -c:a pcm_u8 -flags +bitexact -fflags +bitexact avi_odd.avi
ff $VIDEO $TONE -f lavfi -i sine=frequency=300:sample_rate=8000:duration=0.4 -map 0 -map 1 -map 2 \
   -c:v mjpeg -q:v 31 -c:a pcm_s16le -flags +bitexact -fflags +bitexact avi_three.avi
ff -itsoffset 0.6 $VIDEO -f lavfi -i sine=frequency=1000:sample_rate=8000:duration=1 \
   -c:v mjpeg -q:v 31 -c:a pcm_s16le -flags +bitexact -fflags +bitexact avi_audio_first.avi
ff $VIDEO $TONE -c:v mjpeg -q:v 31 -c:a pcm_s16le -flags +bitexact -fflags +bitexact -f avi pipe:1 > avi_piped.avi
gst-launch-1.0 -q videotestsrc num-buffers=10 ! video/x-raw,width=64,height=48,framerate=25/1 ! jpegenc ! \
   avimux name=mux ! filesink location=avi_gst_odml.avi \
   audiotestsrc num-buffers=10 samplesperbuffer=640 ! audio/x-raw,format=S16LE,rate=16000,channels=1 ! mux.
python3 make_avi.py
for f in avi_*.avi; do
    packets "$f"
    ffprobe -v error -show_entries stream=index,codec_type,codec_tag -of csv=p=0 "$f" > "$f.streams.csv"
done

# JPEG 2000 codestreams of one 64x48 RGB picture.
ff -f lavfi -i testsrc=size=64x48 -frames:v 1 picture.ppm
opj() {
    out=$1
    shift
    opj_compress -i picture.ppm -o "$out" "$@" > /dev/null
    opj_dump -i "$out" > "$out.dump.txt"
}
opj j2k_plain.j2k
opj j2k_tiles.j2k -t 32,32
opj j2k_sop_eph.j2k -SOP -EPH
opj j2k_plt_tlm.j2k -t 32,32 -PLT -TLM
opj j2k_comment.j2k -C "Velmora fixture"
opj j2k_tileparts.j2k -t 32,32 -TP R -n 3
opj j2k_irreversible.j2k -n 2 -b 16,16 -I
rm picture.ppm
# Hand-made: a CRG and a PPT spliced into j2k_plain.j2k, and the PLT file
# with its first Psot cleared.
python3 make_j2k.py

{
    ffmpeg -version | head -n 1
    gst-launch-1.0 --version | head -n 2 | tail -n 1
    opj_compress -h 2>&1 | grep -m1 -o "openjp2 library v[0-9.]*" || true
} > tools_versions.txt

#!/bin/sh
# Makes the audio fixtures of the essence tests with sox and ffmpeg, and the
# values the tests expect of them as those tools read them. The outputs are
# committed, so the tests never need the tools; rerun only to change a
# fixture. sox runs without dither and with a fixed seed, ffmpeg bitexact, so
# the same versions write the same bytes every time.
#
# WAVE files (*.wav) and the raw bytes ffmpeg decodes from each (*.pcm, the
# data chunk for PCM); SMPTE 302M packet streams (*.302m: ffmpeg's s302m
# encoder, muxed to MPEG-TS and taken out again packet by packet) with the
# PCM ffmpeg decodes from them (*.pcm: s16le at 16 bits, s32le at 20 and 24
# bits); *.txt: ffprobe's view of each source.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

ff() {
    ffmpeg -hide_banner -loglevel error -y "$@"
}
sx() {
    sox -D -R "$@"
}
probe() {
    ffprobe -v error -show_entries \
        stream=codec_name,sample_rate,channels,bits_per_sample,bits_per_raw_sample,block_align \
        -of default=nw=1 "$1" | sort -u > "$2"
}
# Raw decode of a WAVE file to its sample format, which for PCM is the data chunk.
decode() {
    ff -i "$1" -map 0:a -c copy -f data "$2"
}

# 16-bit stereo, plain format chunk (sox), 2400 frames, two tones.
sx -n -r 48000 -b 16 -c 2 pcm16_stereo.wav synth 0.05 sine 440 sine 660 gain -3
# 24-bit stereo: sox writes the extensible format chunk and a fact chunk.
sx -n -r 48000 -b 24 -c 2 pcm24_ext_fact.wav synth 0.05 sine 440 sine 660 gain -3
# 24-bit extensible whose valid-bits field says 20 (ffmpeg writes 24 there; the
# field, at byte 38 of the file, is set to 20 afterwards).
ff -f lavfi -i "sine=frequency=1000:sample_rate=48000:duration=0.01" -ac 2 -c:a pcm_s24le \
   -fflags +bitexact "$tmp/v20.wav"
python3 - "$tmp/v20.wav" pcm24_valid20.wav <<'EOF'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
assert data[20:22] == b'\xfe\xff' and struct.unpack_from('<H', data, 38)[0] == 24
struct.pack_into('<H', data, 38, 20)
open(sys.argv[2], 'wb').write(data)
EOF
# A LIST INFO chunk between the format and the data chunk (ffmpeg).
ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=0.01" -ac 2 -c:a pcm_s16le \
   -metadata title=Tone -metadata artist=Velmora -fflags +bitexact pcm16_list_info.wav
# A Broadcast Wave extension chunk (ffmpeg).
ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=0.01" -ac 2 -c:a pcm_s16le \
   -write_bext 1 -metadata description=Velmora -fflags +bitexact pcm16_bext.wav
# Written to a pipe: ffmpeg cannot go back, so the RIFF and data lengths stay 0xFFFFFFFF.
ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=0.01" -ac 2 -c:a pcm_s16le \
   -fflags +bitexact -f wav - | cat > pcm16_piped.wav
# An odd-length chunk with its pad byte before the data chunk, and a second
# data chunk after it that readers must not serve (sox file, chunks added).
sx -n -r 8000 -b 16 -c 1 "$tmp/mono.wav" synth 0.005 sine 500
python3 - "$tmp/mono.wav" pcm16_odd_chunk.wav <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
at = data.index(b'data')
odd = b'odd ' + struct.pack('<I', 3) + b'abc' + b'\0'
second = b'data' + struct.pack('<I', 4) + b'\x11\x22\x33\x44'
body = data[12:at] + odd + data[at:] + second
open(sys.argv[2], 'wb').write(b'RIFF' + struct.pack('<I', 4 + len(body)) + b'WAVE' + body)
EOF
# Not PCM: IEEE float (tag 3, sox), float in an extensible chunk (ffmpeg), A-law (tag 6, sox).
sx -n -r 48000 -e floating-point -b 32 -c 2 float32.wav synth 0.005 sine 440
ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=0.005" -ac 2 -c:a pcm_f32le \
   -fflags +bitexact float32_ext.wav
sx -n -r 8000 -e a-law -c 1 alaw.wav synth 0.01 sine 440

for f in pcm16_stereo pcm24_ext_fact pcm24_valid20 pcm16_list_info pcm16_bext pcm16_piped; do
    decode $f.wav $f.pcm
    probe $f.wav $f.txt
done

# SMPTE 302M: encode, mux to MPEG-TS, take the packets out as they are, and
# decode the same packets.
s302m() { # input, bits, sample format, output name
    ff -i "$1" -sample_fmt "$3" -c:a s302m -strict -2 -bits_per_raw_sample "$2" -f mpegts "$tmp/$4.ts"
    ff -i "$tmp/$4.ts" -map 0:a -c copy -f data "$4.302m"
    if [ "$2" = 16 ]; then
        ff -i "$tmp/$4.ts" -c:a pcm_s16le -f s16le "$4.pcm"
    else
        ff -i "$tmp/$4.ts" -c:a pcm_s32le -f s32le "$4.pcm"
    fi
    probe "$tmp/$4.ts" "$4.txt"
}
s302m pcm16_stereo.wav 16 s16 s302m_16_2ch
s302m pcm24_ext_fact.wav 20 s32 s302m_20_2ch
s302m pcm24_ext_fact.wav 24 s32 s302m_24_2ch
sx -n -r 48000 -b 16 -c 8 "$tmp/eight16.wav" synth 0.02 sine 100 sine 200 sine 300 sine 400 \
   sine 500 sine 600 sine 700 sine 800 gain -3
sx -n -r 48000 -b 24 -c 8 "$tmp/eight24.wav" synth 0.02 sine 100 sine 200 sine 300 sine 400 \
   sine 500 sine 600 sine 700 sine 800 gain -3
s302m "$tmp/eight16.wav" 16 s16 s302m_16_8ch
s302m "$tmp/eight24.wav" 24 s32 s302m_24_8ch

# The sound element of the D-10 fixture as ffmpeg decodes it (mono, s16le),
# and its stream as ffprobe sees it.
ff -i ../d10_imx30.mxf -map 0:a -c:a pcm_s16le -f s16le d10_imx30_audio.pcm
ffprobe -v error -select_streams a -show_entries stream=codec_name,sample_rate,channels,bits_per_sample \
    -of default=nw=1 ../d10_imx30.mxf > d10_imx30_audio.txt

{
    ffmpeg -version | head -n 1
    sox --version | sed 's/^ *//'
} > fixtures_tool_versions.txt

# Seeds of the audio fuzz targets: the small files whole, the first few
# kilobytes of the larger ones.
fuzz=../../../fuzz
for f in s302m_*.302m; do
    head -c 6000 "$f" > "$fuzz/s302m/corpus/$f"
done
for t in pcmwave wavetos302m; do
    cp pcm16_odd_chunk.wav pcm16_piped.wav pcm16_list_info.wav pcm16_bext.wav pcm24_valid20.wav \
       float32.wav float32_ext.wav alaw.wav "$fuzz/$t/corpus/"
    head -c 3000 pcm24_ext_fact.wav > "$fuzz/$t/corpus/pcm24_ext_fact_cut.wav"
done
head -c 3000 pcm16_stereo.wav > "$fuzz/wavetos302m/corpus/pcm16_stereo_cut.wav"

# Seeds of the 331M fuzz targets. Multiplexer: a first byte that chooses the
# input kind (bit 0: 302M), the edit rate (bits 1-2) and a silent first slot
# (bit 3), then a fixture. Demultiplexer: the D-10 sound element value ffmpeg
# wrote, and elements with a channel-status block made here.
seed() { # first byte (octal escape), fixture, byte count, seed name
    { printf "$1"; head -c "$3" "$2"; } > "$fuzz/s331m/corpus/$4"
}
seed '\000' pcm16_stereo.wav 3000 wave16_25
seed '\002' pcm24_ext_fact.wav 3000 wave24_ntsc
seed '\010' pcm16_bext.wav 4000 wave16_bext_silent_first
seed '\004' pcm24_valid20.wav 4000 wave24_valid20_50
seed '\000' float32.wav 2000 wave_float
seed '\000' pcm16_odd_chunk.wav 2000 wave_mono
seed '\001' s302m_16_2ch.302m 6000 aes3_16_25
seed '\003' s302m_24_2ch.302m 6000 aes3_24_ntsc
seed '\011' s302m_20_2ch.302m 2000 aes3_20_silent_first
seed '\007' s302m_16_8ch.302m 2000 aes3_16_8ch
python3 - ../d10_imx30.mxf "$fuzz/s331mdemux/corpus" <<'EOF2'
import struct, sys
data = open(sys.argv[1], 'rb').read()
at = 0
while at + 17 <= len(data):
    key, ber = data[at:at + 16], data[at + 16]
    if ber & 0x80:
        n = ber & 0x7F
        length, head = int.from_bytes(data[at + 17:at + 17 + n], 'big'), 17 + n
    else:
        length, head = ber, 17
    if key[:4] == b'\x06\x0e\x2b\x34' and key[8] == 0x0D and key[12] == 0x06:
        open(sys.argv[2] + '/d10_sound_element', 'wb').write(data[at + head:at + head + length])
    at += head + length
# Two elements of 200 and 3 samples: stereo groups at 0x0F valid, F and C
# bits of a block, one element split mid-sample by the seed's end.
out = bytearray()
frame = 0
for count, flags in ((200, 0x0F), (3, 0xFF)):
    out += bytes([0x82, count & 0xFF, count >> 8, flags])
    for s in range(count):
        for ch in range(8):
            f = 1 if frame % 192 == 0 else 0
            c = 1 if frame % 192 in (0, 9) else 0
            word = ch | f << 3 | ((s * 4099 + ch * 77) & 0xFFFFFF) << 4 | c << 30
            word |= (bin(word >> 4).count('1') & 1) << 31
            out += struct.pack('<I', word)
        frame += 1
open(sys.argv[2] + '/block_and_short_element', 'wb').write(out + out[:100])
EOF2

#!/bin/sh
# Captures ffmpeg's packet checksums of op1a_mpeg2_pcm.mxf (stream copy, no
# decoding): the sizes and hashes that a rewrap of the fixture must keep.
# Run from tests/data; records the ffmpeg version beside the capture.
set -e
ffmpeg -v error -i op1a_mpeg2_pcm.mxf -c copy -fflags +bitexact -f framemd5 - | grep -v '^#software' \
  > op1a_mpeg2_pcm.framemd5.txt
ffmpeg -version | head -1 > op1a_mpeg2_pcm.framemd5.version.txt

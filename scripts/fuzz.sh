#!/usr/bin/env bash
# Builds the libFuzzer targets of the library's FLAC, Ogg, raw ADTS and MPEG audio frame readers, its
# cache reader, its cover transcoder and the LRC lyric parser with clang and runs each for a short,
# bounded time on seeds made from real files (flac, metaflac, oggenc, vorbiscomment, ffmpeg, lame,
# mp3gain, cjpeg, jpegtran, gifsicle, cwebp, img2webp), small cache documents and lyric files (iconv).
# Fails on any crash, sanitizer report, leak, slow input or memory above the limit.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-20}
TARGETS=(picture_block comment_list ogg_pages tag_file library_cache lyrics adts_frames mpeg_frames cover_transcoder)

cmake -S fuzz -B "$BUILD_DIR" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" --parallel

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$BUILD_DIR/artifacts"
mkdir -p "$artifacts"

# Writes the body of the first metadata block of a type in a FLAC file (the walk over block headers).
flac_block_body() {
  local file=$1 type=$2 out=$3 offset=4 header
  while header=$(od -An -tu1 -j "$offset" -N4 "$file") && [ -n "${header// /}" ]; do
    read -r b0 b1 b2 b3 <<<"$header"
    local length=$(((b1 << 16) | (b2 << 8) | b3))
    if [ $((b0 & 127)) -eq "$type" ]; then
      # dd, not tail | head: tail dies of SIGPIPE when head stops early, which pipefail reports.
      dd if="$file" of="$out" bs=65536 iflag=skip_bytes,count_bytes skip=$((offset + 4)) count="$length" status=none
      return 0
    fi
    [ $((b0 & 128)) -ne 0 ] && break
    offset=$((offset + 4 + length))
  done
  echo "no block of type $type in $file" >&2
  return 1
}

# Seed files: a twentieth of a second of audio, tagged, with a tiny cover.
seeds="$work/seeds"
mkdir -p "$seeds"
sox -n -r 8000 -c 1 -b 16 "$seeds/tone.wav" synth 0.05 sine 440 vol 0.1
ffmpeg -loglevel error -f lavfi -i color=c=red:s=4x4 -frames:v 1 "$seeds/cover.png"
flac -s -f -o "$seeds/tagged.flac" "$seeds/tone.wav"
metaflac --remove-all-tags --set-tag=TITLE=Seed --set-tag=artist=Someone --set-tag=TRACKNUMBER=3 \
  --set-tag=DATE=2001-02-03 --import-picture-from="$seeds/cover.png" "$seeds/tagged.flac"
flac_block_body "$seeds/tagged.flac" 6 "$seeds/picture.bin"
flac_block_body "$seeds/tagged.flac" 4 "$seeds/comments.bin"
picture_comment="METADATA_BLOCK_PICTURE=$(base64 -w0 "$seeds/picture.bin")"
cp "$seeds/tagged.flac" "$seeds/with-picture-comment.flac"
metaflac --set-tag="$picture_comment" "$seeds/with-picture-comment.flac"
flac_block_body "$seeds/with-picture-comment.flac" 4 "$seeds/picture-comments.bin"
oggenc -Q -q 0 -o "$seeds/tagged.ogg" "$seeds/tone.wav"
vorbiscomment -w "$seeds/tagged.ogg" -t TITLE=Seed -t ARTIST=Someone -t YEAR=1999 -t "$picture_comment"

ffmpeg -loglevel error -f lavfi -i sine=frequency=440:duration=0.1 -c:a aac -b:a 32k -f adts "$seeds/plain.aac"
ffmpeg -loglevel error -f lavfi -i sine=frequency=440:duration=0.1 -c:a aac -b:a 32k -metadata title=Seed \
  -write_id3v2 1 -f adts "$seeds/tagged.aac"
# MP3s of a varying rate: with no Xing frame (MPEG-1, and MPEG-2.5 behind an ID3v2 tag), and with one.
noise=(-loglevel error -f lavfi -i anoisesrc=c=pink:a=0.5:seed=7:d=0.4)
ffmpeg "${noise[@]}" -c:a libmp3lame -q:a 4 -write_xing 0 -fflags +bitexact "$seeds/varying.mp3"
ffmpeg "${noise[@]}" -ar 8000 -c:a libmp3lame -q:a 4 -write_xing 0 -metadata title=Seed -id3v2_version 3 \
  "$seeds/varying-mpeg25.mp3"
ffmpeg "${noise[@]}" -c:a libmp3lame -q:a 4 -fflags +bitexact "$seeds/xing.mp3"
# Header frames whose counts no longer describe the file: two songs joined at different sample rates
# (the second behind an ID3v2 tag), and a song cut short.
ffmpeg "${noise[@]}" -ar 22050 -c:a libmp3lame -q:a 4 -metadata title=Seed -id3v2_version 3 -fflags +bitexact \
  "$seeds/xing-22k.mp3"
cat "$seeds/xing.mp3" "$seeds/xing-22k.mp3" >"$seeds/xing-joined.mp3"
head -c 3000 "$seeds/xing.mp3" >"$seeds/xing-cut.mp3"
# The tags that may stand where a header frame says its audio ends: songs tagged by lame and given
# track gain by mp3gain (an APE tag with its header, then an ID3v1 tag) joined; the same with a
# Lyrics3v2 tag before each ID3v1 tag, and with an APE tag of no header; and a download cut short in
# a file pre-allocated with zeros to its whole size.
ffmpeg "${noise[@]}" "$seeds/noise.wav"
lame --quiet -V 2 --add-id3v2 --tt Seed "$seeds/noise.wav" "$seeds/lame-tagged.mp3"
cp "$seeds/lame-tagged.mp3" "$seeds/gained.mp3"
mp3gain -q -r -k "$seeds/gained.mp3" >/dev/null
cat "$seeds/gained.mp3" "$seeds/gained.mp3" >"$seeds/gained-joined.mp3"
lyrics='LYRICSBEGININD0000210LYR00011[00:01]Seed'
before_id3v1() { head -c -128 "$1"; printf '%b' "$2"; tail -c 128 "$1"; }
before_id3v1 "$seeds/lame-tagged.mp3" "$lyrics$(printf '%06d' ${#lyrics})LYRICS200" >"$seeds/lyrics.mp3"
cat "$seeds/lyrics.mp3" "$seeds/lyrics.mp3" >"$seeds/lyrics-joined.mp3"
# One item ("Title": "Seed") and the footer: version 2000, 50 bytes of items and footer, one item.
ape_item='\x04\0\0\0\0\0\0\0Title\0Seed'
ape_footer='APETAGEX\xd0\x07\0\0\x32\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
before_id3v1 "$seeds/lame-tagged.mp3" "$ape_item$ape_footer" >"$seeds/ape-no-header.mp3"
cat "$seeds/ape-no-header.mp3" "$seeds/ape-no-header.mp3" >"$seeds/ape-no-header-joined.mp3"
size=$(stat -c %s "$seeds/lame-tagged.mp3")
head -c $((size / 2)) "$seeds/lame-tagged.mp3" >"$seeds/preallocated.mp3"
truncate -s "$size" "$seeds/preallocated.mp3"

mkdir -p "$work"/corpus-{picture_block,comment_list,ogg_pages,tag_file,library_cache,lyrics,adts_frames,mpeg_frames}
mkdir -p "$work/corpus-cover_transcoder"
cp "$seeds/picture.bin" "$work/corpus-picture_block/"
cp "$seeds/comments.bin" "$seeds/picture-comments.bin" "$work/corpus-comment_list/"
cp "$seeds/tagged.ogg" "$work/corpus-ogg_pages/"
cp "$seeds/tagged.flac" "$seeds/with-picture-comment.flac" "$seeds/tagged.ogg" "$work/corpus-tag_file/"
# Cache documents in the form the app writes, and one with spaces, escapes and unknown keys.
printf '%s' '[{"title":"Seed","artist":"Someone","album":"Hits","trackNumber":3,"year":2001,"genre":"Pop",'\
'"duration":215.5,"filePath":"/m/a.flac","coverImagePath":"Someone_Hits.jpg"},{"title":"\u00e9\"","artist":"",'\
'"album":"","trackNumber":99999999999999999,"year":-1,"genre":"","duration":0,"filePath":"/m/b.ogg",'\
'"coverImagePath":"default_album"}]' >"$work/corpus-library_cache/library.json"
printf '%s' ' [ {"extra":{"a":[1,true,null,"x"]},"coverImagePath":null,"title":"t","artist":"a","album":"b",'\
'"trackNumber":1e3,"year":2.0,"genre":"g","duration":-0.5,"filePath":"/f","coverImagePath":"c"} ]' \
  >"$work/corpus-library_cache/spaced.json"
printf '[]' >"$work/corpus-library_cache/empty.json"
# Lyric seeds: eight bytes of a playback time (1.5 s, a little-endian double), then LRC text.
printf '\x00\x00\x00\x00\x00\x00\xf8\x3f[ti:Seed]\n[ar:Someone]\n[00:01.00]First line\r\n[00:02.50][00:03.125] Twice \n\n[offset:+500]\n[01:00]Last\n' \
  >"$work/corpus-lyrics/song.lrc"
# Enhanced LRC: word stamps, short and long minutes, a one-digit fraction, a blank before the bracket,
# a negative offset at the end.
printf '\x00\x00\x00\x00\x00\x00\x24\x40[00:01.0 ]<00:01.00>Some <00:01.5>lyrics <00:02.00>here\n[3:05.20][105:00.00]Long\n[offset:-3000]\n' \
  >"$work/corpus-lyrics/enhanced.lrc"
# Files as other systems write them, for the decoder: GBK, UTF-16 LE with its mark and CR LF line ends,
# and GBK with a UTF-8 line, a Windows-1252 byte and a stray byte in it.
at_two_seconds='\x00\x00\x00\x00\x00\x00\x00\x40'
chinese='[ti:静夜思]\n[ar:李白]\n[00:00.50]静夜思\n[00:03.20]床前明月光\n[00:07.80]疑是地上霜\n[00:12.40]举头望明月\n[00:17.00]低头思故乡\n'
{ printf "$at_two_seconds"; printf "$chinese" | iconv -f UTF-8 -t GBK; } >"$work/corpus-lyrics/gbk.lrc"
{ printf "$at_two_seconds\xff\xfe"; printf "$chinese" | sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16LE; } >"$work/corpus-lyrics/utf16.lrc"
{ printf "$at_two_seconds"; printf "$chinese" | iconv -f UTF-8 -t GBK; printf '[00:20.00]\xe2\x80\x94 UTF-8\n[al:\xa9 2004]\n'
  printf '[00:21.00]<00:21.00>\xff<00:21.50>\xc4\n'; } >"$work/corpus-lyrics/mixed.lrc"
cp "$seeds/plain.aac" "$seeds/tagged.aac" "$work/corpus-adts_frames/"
cp "$seeds/varying.mp3" "$seeds/varying-mpeg25.mp3" "$seeds/xing.mp3" "$seeds/xing-joined.mp3" "$seeds/xing-cut.mp3" \
  "$seeds/gained-joined.mp3" "$seeds/lyrics-joined.mp3" "$seeds/ape-no-header-joined.mp3" "$seeds/preallocated.mp3" \
  "$work/corpus-mpeg_frames/"
# Cover pictures of the kinds tags carry: PNG in RGB and in a palette with a transparent entry,
# baseline, progressive (one with a stray byte) and greyscale JPEG. At 320 x 240 their JPEG outgrows the first output buffer.
covers="$work/corpus-cover_transcoder"
bars=(-loglevel error -f lavfi -i smptebars=size=320x240 -frames:v 1)
ffmpeg "${bars[@]}" -pix_fmt rgb24 "$covers/bars.png" </dev/null
ffmpeg "${bars[@]}" -pix_fmt yuvj420p "$covers/baseline.jpg" </dev/null
jpegtran -progressive -outfile "$covers/progressive.jpg" "$covers/baseline.jpg"
# The same with a stray byte after the start marker, which libjpeg skips with a warning.
{ printf '\377\330\000'; tail -c +3 "$covers/progressive.jpg"; } >"$covers/progressive-stray-byte.jpg"
ffmpeg "${bars[@]}" -pix_fmt gray "$seeds/bars.pgm" </dev/null
cjpeg -grayscale -quality 80 -outfile "$covers/grey.jpg" "$seeds/bars.pgm"
ffmpeg -loglevel error -f lavfi -i "testsrc=size=16x12:duration=0.04,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':\
b='b(X,Y)':a='if(lt(X,8),64,255)',split[a][b];[a]palettegen=max_colors=16:reserve_transparent=1[p];\
[b][p]paletteuse=alpha_threshold=128" -frames:v 1 "$covers/palette-alpha.png" </dev/null
# A GIF, which the transcoder reads itself, and what it leaves to Qt's readers: a BMP, an SVG plain and
# compressed.
ffmpeg "${bars[@]}" -s 32x24 "$covers/bars.bmp" </dev/null
ffmpeg "${bars[@]}" -s 32x24 -pix_fmt pal8 "$covers/bars.gif" </dev/null
printf '%s' '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="48"><rect width="64" height="48" '\
'fill="#c03" fill-opacity="0.5"/></svg>' >"$covers/squares.svg"
gzip -9 -c "$covers/squares.svg" >"$covers/squares.svgz"
# PNGs with text chunks, compressed and not, before and after the image data, one of them interlaced,
# one whose zTXt chunk claims 2 GB, an interlaced one with repeated tRNS and PLTE chunks around its
# image data, an interlaced palette one whose tRNS chunks libpng passes over but one, an interlaced
# 16-bit RGB one with a tRNS chunk, and two, one interlaced, whose compressed image data runs on past
# the rows with 40 MB of zeros: no encoder here writes them (16 x 12, under 2 KB each, but the last
# two, 40 KB). GIFs and WebPs of 16 x 12 made by ffmpeg, gifsicle, cwebp and img2webp: an animated
# GIF and an interlaced one, lossy, lossless and translucent WebPs and an animated one, and three whose
# headers claim huge sizes (a GIF's canvas, a GIF's frame, an animated WebP's canvas).
cp fuzz/cover_transcoder_seeds/*.png fuzz/cover_transcoder_seeds/*.gif fuzz/cover_transcoder_seeds/*.webp "$covers/"

# A small quarantine keeps the memory limit about the code, not about the sanitizer's bookkeeping.
export ASAN_OPTIONS=quarantine_size_mb=32:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

declare -A pids
for target in "${TARGETS[@]}"; do
  dict=fuzz/tags.dict
  [ -f "fuzz/$target.dict" ] && dict="fuzz/$target.dict"
  "$BUILD_DIR/fuzz_$target" "$work/corpus-$target" -dict="$dict" -max_total_time="$FUZZ_SECONDS" \
    -rss_limit_mb=512 -timeout=10 -max_len=70000 -close_fd_mask=1 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" >"$work/$target.log" 2>&1 &
  pids[$target]=$!
done

failed=0
for target in "${TARGETS[@]}"; do
  if wait "${pids[$target]}"; then
    echo "fuzz_$target: $(grep -E '^stat::number_of_executed_units' "$work/$target.log" | awk '{print $2}') runs, clean"
  else
    echo "fuzz_$target: FAILED (artifacts in $artifacts)"
    tail -n 60 "$work/$target.log"
    failed=1
  fi
done
exit "$failed"

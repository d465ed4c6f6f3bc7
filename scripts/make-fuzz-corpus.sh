#!/usr/bin/env bash
# Builds the seed corpus of every fuzz target into OUT/<target>/.
#
#   scripts/make-fuzz-corpus.sh DEMO_DIR FUZZ_BUILD_DIR TOOLS_BUILD_DIR OUT
#
# DEMO_DIR is the built demo data folder (build/demo), FUZZ_BUILD_DIR the fuzz
# build (its fuzz/make_player_seeds writes the player files), TOOLS_BUILD_DIR a
# normal build with the pak tool. Besides the demo's own files, the seeds are
# made by other programs so that the decoders' deeper paths are reached:
# ImageMagick (PNG, JPEG, GIF, TGA, JPEG 2000), opj_compress, sox (WAV, AU),
# oggenc, lame, and scripts/make-tracker-seeds.py (MOD, S3M, XM). Seeds are
# kept small: libFuzzer runs faster on small inputs and mutates them deeper.
set -euo pipefail

if [ $# -ne 4 ]; then
  sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
demo=$1 fuzzbuild=$2 toolsbuild=$3 out=$4
data=$demo/data
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$data/data.dtm" ] || { echo "no demo data in $demo (build tovo_demo first)" >&2; exit 1; }
for tool in convert sox oggenc lame opj_compress python3; do
  command -v $tool >/dev/null || { echo "missing $tool (make deps with TOVO_FUZZ_DEPS=1)" >&2; exit 1; }
done

rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seeds() { mkdir -p "$out/$1"; echo "$out/$1"; }
# Writes a seed of raw bytes given as printf format.
put() { printf -- "$2" >"$1"; }
# A prefix byte followed by a file (targets whose first byte picks options).
prefixed() { { printf -- "$2"; cat "$3"; } >"$1"; }

# --- Pictures: small versions of demo art in every format the game reads ---
pics=$(seeds png)
src1=$data/img/ui/check.png
src2=$(ls "$data"/img/ui/hero_*.png | head -1)
convert "$src2" -resize 48x48 "$work/art.png"
convert "$src1" -resize 24x24 "$work/icon.png"
cp "$work/icon.png" "$pics/rgba.png"
convert "$work/art.png" -alpha off -type TrueColor "$pics/rgb.png"
convert "$work/art.png" -colors 16 -type Palette "$pics/palette.png"
convert "$work/art.png" -colorspace Gray -depth 8 "$pics/gray.png"
convert "$work/art.png" -colorspace Gray -depth 1 "$pics/gray1.png"
convert "$work/icon.png" -depth 16 "$pics/rgba16.png"
convert "$work/art.png" -interlace PNG "$pics/interlaced.png"
convert "$work/icon.png" -colors 8 -type PaletteAlpha "$pics/palette_trns.png"

jpg=$(seeds jpeg)
convert "$work/art.png" -background white -flatten -quality 80 "$jpg/baseline.jpg"
convert "$work/art.png" -background white -flatten -interlace JPEG "$jpg/progressive.jpg"
convert "$work/art.png" -colorspace Gray "$jpg/gray.jpg"
convert "$work/art.png" -background white -flatten -sampling-factor 4:4:4 -quality 95 "$jpg/444.jpg"
convert "$work/art.png" -background white -flatten -colorspace CMYK "$jpg/cmyk.jpg"
convert "$work/art.png" -background white -flatten -define jpeg:restart-interval=1 "$jpg/restart.jpg"

gif=$(seeds gif)
convert "$work/art.png" -colors 32 "$gif/plain.gif"
convert "$work/art.png" -colors 32 -interlace GIF "$gif/interlaced.gif"
convert "$work/icon.png" "$gif/transparent.gif"
convert -delay 10 -loop 0 "$work/icon.png" \( "$work/icon.png" -rotate 90 \) \
  \( "$work/icon.png" -flip -resize 16x12 \) -layers Optimize "$gif/animated.gif"

tga=$(seeds tga)
convert "$work/art.png" -compress None "$tga/plain32.tga"
convert "$work/art.png" -compress RLE "$tga/rle32.tga"
convert "$work/art.png" -alpha off -compress None "$tga/plain24.tga"
convert "$work/art.png" -alpha off -compress RLE "$tga/rle24.tga"
convert "$work/art.png" -colors 16 -type Palette "$tga/palette.tga"
convert "$work/art.png" -colorspace Gray "$tga/gray.tga"
convert "$work/art.png" -flip -define tga:image-origin=TopLeft "$tga/topleft.tga"

jp2=$(seeds jpeg2000)
convert "$work/art.png" -alpha off "$work/art.ppm"
convert "$work/art.png" -colorspace Gray "$work/art.pgm"
convert "$work/icon.png" "$work/icon.tif"
opj_compress -i "$work/art.ppm" -o "$jp2/rgb.jp2" >/dev/null 2>&1
opj_compress -i "$work/art.ppm" -o "$jp2/rgb.j2k" -r 20,10 >/dev/null 2>&1
opj_compress -i "$work/art.pgm" -o "$jp2/gray.jp2" -n 2 >/dev/null 2>&1
opj_compress -i "$work/art.ppm" -o "$jp2/tiles.j2k" -t 16,16 -n 3 -p RPCL >/dev/null 2>&1
opj_compress -i "$work/icon.tif" -o "$jp2/rgba.jp2" -n 3 >/dev/null 2>&1
opj_compress -i "$work/art.ppm" -o "$jp2/irreversible.jp2" -I -SOP -EPH >/dev/null 2>&1

# --- Sounds: demo effects shortened, and files made by sox, oggenc, lame ---
sox -n -r 11025 -c 1 -b 16 "$work/tone.wav" synth 0.05 sine 440 fade 0 0.05 0.01
sox -n -r 22050 -c 2 -b 16 "$work/tone2.wav" synth 0.05 sine 440 sine 660
wav=$(seeds wav)
for f in "$data"/sound/*.wav; do
  sox "$f" "$wav/$(basename "$f" .wav)_short.wav" trim 0 0.02
done
sox "$work/tone.wav" -b 8 "$wav/mono8.wav"
sox "$work/tone2.wav" -b 8 "$wav/stereo8.wav"
cp "$work/tone.wav" "$wav/mono16.wav"
cp "$work/tone2.wav" "$wav/stereo16.wav"
cache=$(seeds sound_cache)
cp "$wav"/*.wav "$cache/"

au=$(seeds au)
sox "$work/tone.wav" -e mu-law "$au/mulaw.au"
sox "$work/tone.wav" -b 8 -e signed-integer "$au/linear8.au"
sox "$work/tone2.wav" -e mu-law "$au/mulaw_stereo.au"
sox "$work/tone.wav" -b 16 -e signed-integer "$au/linear16.au"

ogg=$(seeds ogg)
oggenc -Q -q 0 "$work/tone.wav" -o "$ogg/mono.ogg"
oggenc -Q -q 2 "$work/tone2.wav" -o "$ogg/stereo.ogg"
for f in "$data"/sound/*.ogg; do
  # The first pages of a demo song: headers and some audio.
  head -c 12000 "$f" >"$ogg/$(basename "$f" .ogg)_head.ogg"
done

mp3=$(seeds mp3)
lame --quiet -b 32 "$work/tone.wav" "$mp3/mono.mp3"
lame --quiet -V 9 "$work/tone2.wav" "$mp3/stereo_vbr.mp3"
lame --quiet -b 64 --tt "seed" --ta "tovo" --add-id3v2 "$work/tone2.wav" "$mp3/id3.mp3"
lame --quiet --resample 8 -b 8 "$work/tone.wav" "$mp3/low.mp3"

python3 "$here/make-tracker-seeds.py" "$(seeds tracker_module)"

# Every song and module of the demo's music source, one file each.
python3 - "$here/../content/music.json" "$(seeds song_source)" <<'PY'
import json, sys
music = json.load(open(sys.argv[1]))
for kind in ("songs", "modules"):
    for i, song in enumerate(music.get(kind, [])):
        with open(f"{sys.argv[2]}/{kind}_{i}.json", "w") as f:
            json.dump(song, f)
PY

# --- Data files of the demo game ---
cp "$data/data.dtm" "$(seeds scene_archive)/"
cp "$data/data.dtt" "$(seeds text_table)/"
dc=$(seeds datacheck)
# Two bytes give the archive's length, then the archive and the text table.
dtm_size=$(stat -c %s "$data/data.dtm")
if [ "$dtm_size" -lt 65536 ]; then
  { printf "\\x$(printf %02x $((dtm_size & 255)))\\x$(printf %02x $((dtm_size >> 8)))";
    cat "$data/data.dtm" "$data/data.dtt"; } >"$dc/demo"
fi
{ printf '\x00\x00'; cat "$data/data.dtt"; } >"$dc/texts_only"
cp "$data"/effect/*.eff "$(seeds effect)/"
cp "$data/data.xml" "$(seeds manifest)/"
xml=$(seeds xml)
prefixed "$xml/manifest.xml" '\x00' "$data/data.xml"
prefixed "$xml/comments_utf8.xml" '\x03' "$data/data.xml"
put "$xml/entities.xml" '\x01<?xml version="1.0"?>\n<!-- c -->\n<a b="&lt;&amp;&#65;&#x42;">t&gt;<c/><![CDATA[x]]></a>\n'
fd=$(seeds font_descriptor)
for f in "$data"/fonts/*.txt; do
  n=$(basename "$f" .txt)
  # Descriptors trimmed after their first layer keep runs fast.
  awk '/^CreateLayer/ { n++ } n < 2' "$f" >"$work/$n.txt"
  prefixed "$fd/$n" '\x00' "$work/$n.txt"
  prefixed "$fd/${n}_lines" '\x02' "$work/$n.txt"
done
put "$fd/widths" '\x01 5 6 7 8 9 10 4 4 3 12\n'
cp "$demo/website.url" "$(seeds internet_shortcut)/"
put "$out/internet_shortcut/mail.url" '[InternetShortcut]\r\nURL=mailto:team@example.org\r\nIconIndex=0\r\n'
put "$out/internet_shortcut/other.url" '[Other]\nURL=file:///etc/passwd\n[InternetShortcut]\nURL= http://a.example/x?y=1 \n'
st=$(seeds settings_store)
put "$st/settings.reg" '; settings\n[SOFTWARE\\Tovo\\Demo]\n"ScreenMode"=dword:00000001\n"Name"="A \\"quoted\\" \\\\ name\\x41"\n"Blob"=hex:01,ff,7f\n\n[SOFTWARE\\Tovo\\Demo\\Sub]\n"Empty"=""\n'
cl=$(seeds command_line)
put "$cl/switches" '-changedir=data -play -playnum=3 -demofile=a.dmo -screensaver'
put "$cl/quoted" '"-changedir=C:\\My Games\\x" -record -recnum=2 -crash -unknown "a b"'

mkdir -p "$work/pack/fonts"
cp "$data/fonts/text.txt" "$data/data.xml" "$work/pack/"
cp "$work/icon.png" "$work/pack/fonts/icon.png"
"$toolsbuild/tools/pak/pak" create "$work/main.pak" "$work/pack" >/dev/null
# The target scrambles its input as the game's packs are: undo it in the seed.
python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); open(sys.argv[2], "wb").write(bytes(b ^ 0xF7 for b in d))' \
  "$work/main.pak" "$(seeds pak)/small.pak"

"$fuzzbuild/fuzz/make_player_seeds" "$work/players" >/dev/null
cp "$work/players"/profile_*.dat "$(seeds profile_dat)/"
cp "$work/players"/data_*.dat "$(seeds data_dat)/"
hs=$(seeds highscore_dat)
put "$hs/empty" '\x00\x00\x00\x00'
python3 -c 'import struct, sys; open(sys.argv[1], "wb").write(struct.pack("<i", 2) + bytes(range(48)))' "$hs/two"
python3 -c 'import struct, sys; open(sys.argv[1], "wb").write(struct.pack("<i", 9) + bytes(30))' "$hs/short"

# --- Texts and values that reach the drawing and level code ---
cf=$(seeds count_format)
put "$cf/plain" '\x07\x00\x00\x00%d'
put "$cf/words" '\x0c\x00\x00\x00Left: %d objects'
put "$cf/percent" '\xff\xff\xff\x7f100%% %i'
gt=$(seeds graphics_text)
put "$gt/colours" '\x40\x02\x90\x30^FF0000^Red^000000^ and black words that wrap around'
put "$gt/lines" '\x21\x00\x80\x10First line\nSecond line\n\nFourth, a rather long one'
# Fixed pseudo-random bytes for the targets that read values, not files.
for t in bonus_board graphics_blit; do
  d=$(seeds $t)
  for i in 1 2 3; do
    python3 -c 'import random, sys; r = random.Random(int(sys.argv[2])); open(sys.argv[1], "wb").write(bytes(r.randrange(256) for _ in range(int(sys.argv[3]))))' \
      "$d/seed$i" "$i" $((i * 96))
  done
done

"$fuzzbuild/fuzz/make_demo_seeds" "$(seeds demo_file)" >/dev/null

for d in "$out"/*/; do
  printf '%-20s %3d seeds\n' "$(basename "$d")" "$(ls "$d" | wc -l)"
done

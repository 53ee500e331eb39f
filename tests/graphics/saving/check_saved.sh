#!/usr/bin/env bash
# ImageMagick reads back what the picture-saving test wrote: each file must
# be of its format and (but for JPEG, which is lossy) hold exactly the
# sample's pixels.
set -u
dir=$1
status=0
check() {
  local file=$1 format=$2 exact=$3
  local got
  got=$(identify -format '%m' "$dir/$file" 2>&1)
  # ImageMagick names 40-byte-header BMPs BMP3.
  [ "$got" = BMP3 ] && got=BMP
  if [ "$got" != "$format" ]; then
    echo "$file: ImageMagick reads '$got', expected $format"; status=1; return
  fi
  if [ "$exact" = 1 ]; then
    local diff
    diff=$(compare -metric AE "$dir/$file" "$dir/sample.ppm" null: 2>&1)
    if [ "$diff" != "0" ]; then echo "$file: $diff pixels differ"; status=1; fi
  fi
  echo "$file: $got ok"
}
[ -f "$dir/sample.ppm" ] || { echo "no saved pictures in $dir"; exit 1; }
check sample.bmp BMP 1
check sample.png PNG 1
# Wine's GIF encoder writes the header and no image data, so only the
# signature is checked there (head -c 6).
if [ "$(head -c 6 "$dir/sample.gif")" = GIF89a ]; then echo "sample.gif: signature ok"
else echo "sample.gif: no GIF signature"; status=1; fi
check sample.tif TIFF 1
check sample.jpg JPEG 0
check writer.bmp BMP 1
exit $status

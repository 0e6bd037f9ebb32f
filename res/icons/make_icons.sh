#!/usr/bin/env bash
# Draws the program's icons and button bitmaps with ImageMagick and writes
# them as PNG files beside this script. The PNG files are kept in the
# repository; run this again only to change a picture. Each picture is drawn
# on a 96 by 96 canvas and scaled down, which smooths its edges.
set -euo pipefail
cd "$(dirname "$0")"

draw() { # name size draw-arguments...
  local name=$1 size=$2
  shift 2
  # A picture larger than the canvas is drawn four times as large instead of
  # blown up, so that its edges stay sharp.
  local scale=1
  if (( size > 96 )); then scale=4; fi
  convert -size "$((96 * scale))x$((96 * scale))" xc:none -affine "$scale,0,0,$scale,0,0" -strokewidth 6 "$@" \
    -resize "${size}x${size}" -define png:exclude-chunk=date,time "PNG32:${name}.png"
}

envelope=(-fill '#fdfdfd' -stroke '#3b5f8a' -draw 'roundrectangle 8,22 88,78 6,6'
          -fill none -draw 'stroke-linejoin round stroke-linecap round polyline 10,25 48,55 86,25')
small_envelope=(-fill '#fdfdfd' -stroke '#3b5f8a' -draw 'roundrectangle 4,30 70,78 5,5'
                -fill none -draw 'stroke-linejoin round stroke-linecap round polyline 6,33 37,56 68,33')

# 128: the program: an envelope swept clean (a green tick on a blue tile), in
# the sizes the window uses and those the desktop's icon theme installs.
for size in 16 32 48 64 128 256; do
  draw "zolvane-$size" "$size" -fill '#2f6db5' -stroke none -draw 'roundrectangle 2,2 94,94 18,18' \
    -fill '#ffffff' -stroke '#ffffff' -draw 'roundrectangle 12,20 84,70 5,5' \
    -fill none -stroke '#2f6db5' -strokewidth 5 -draw 'stroke-linejoin round stroke-linecap round polyline 14,23 48,48 82,23' \
    -stroke '#ffffff' -strokewidth 22 -draw 'stroke-linejoin round stroke-linecap round polyline 46,64 58,76 80,50' \
    -stroke '#3fc24a' -strokewidth 11 -draw 'stroke-linejoin round stroke-linecap round polyline 46,64 58,76 80,50'
done
# 129 New Account, 130 Edit Account, 131 Delete Account.
draw new-account 24 "${small_envelope[@]}" -stroke '#2e9e3a' -strokewidth 12 \
  -draw 'line 74,14 74,54' -draw 'line 54,34 94,34'
draw edit-account 24 "${small_envelope[@]}" -stroke '#7a4b12' -strokewidth 4 -fill '#f2b13a' \
  -draw 'polygon 52,58 82,10 94,18 64,66 50,72' -fill '#333333' -draw 'polygon 50,72 52,58 64,66'
draw delete-account 24 "${small_envelope[@]}" -stroke '#c62828' -strokewidth 12 \
  -draw 'line 58,10 90,42' -draw 'line 90,10 58,42'
# 132 Check this Account, 133 Check All Accounts, 150 Cancel Account Check.
draw check-account 24 "${envelope[@]}" -stroke '#2e9e3a' -strokewidth 12 -fill none \
  -draw 'stroke-linejoin round stroke-linecap round polyline 40,66 54,82 90,40'
draw check-all 24 -fill '#fdfdfd' -stroke '#3b5f8a' -draw 'roundrectangle 22,6 90,50 5,5' \
  -draw 'roundrectangle 14,20 82,64 5,5' -draw 'roundrectangle 6,34 74,78 5,5' \
  -fill none -draw 'stroke-linejoin round stroke-linecap round polyline 8,37 40,58 72,37' \
  -stroke '#2e9e3a' -strokewidth 12 -draw 'stroke-linejoin round stroke-linecap round polyline 44,72 58,88 92,50'
draw cancel-check 24 -fill '#d32f2f' -stroke '#8e1b1b' -strokewidth 4 \
  -draw 'polygon 32,6 64,6 90,32 90,64 64,90 32,90 6,64 6,32' \
  -fill '#ffffff' -stroke none -draw 'rectangle 22,41 74,55'
# 135 Help and Support, 149 Preferences, 167 View log file.
draw help 24 -fill '#2f6db5' -stroke '#1d4a80' -strokewidth 4 -draw 'circle 48,48 48,6' \
  -fill '#ffffff' -stroke none -font DejaVu-Sans-Bold -pointsize 66 -gravity center -annotate +0+2 '?' -gravity northwest
draw preferences 24 -fill '#7b8794' -stroke '#4a535c' -strokewidth 4 \
  -draw 'polygon 42,4 54,4 56,16 66,20 76,12 84,20 76,30 80,40 92,42 92,54 80,56 76,66 84,76 76,84 66,76 56,80 54,92 42,92 40,80 30,76 20,84 12,76 20,66 16,56 4,54 4,42 16,40 20,30 12,20 20,12 30,20 40,16' \
  -fill '#f4f4f4' -draw 'circle 48,48 48,34'
draw view-log 24 -fill '#ffffff' -stroke '#55606b' -strokewidth 5 -draw 'polygon 16,4 62,4 82,24 82,92 16,92' \
  -fill '#d8dde3' -draw 'polygon 62,4 62,24 82,24' -stroke '#3b5f8a' -strokewidth 5 \
  -draw 'line 28,40 70,40' -draw 'line 28,54 70,54' -draw 'line 28,68 70,68' -draw 'line 28,82 56,82'
# 138 Select All Messages, 139 Unselect All Messages, 140 Delete Selected Messages.
draw select-all 24 -fill '#ffffff' -stroke '#3b5f8a' -strokewidth 5 \
  -draw 'rectangle 6,6 40,40' -draw 'rectangle 6,54 40,88' \
  -stroke '#2e9e3a' -strokewidth 9 -fill none -draw 'stroke-linejoin round stroke-linecap round polyline 12,22 22,33 38,10' -draw 'stroke-linejoin round stroke-linecap round polyline 12,70 22,81 38,58' \
  -stroke '#55606b' -strokewidth 6 -draw 'line 52,23 90,23' -draw 'line 52,71 90,71'
draw unselect-all 24 -fill '#ffffff' -stroke '#3b5f8a' -strokewidth 5 \
  -draw 'rectangle 6,6 40,40' -draw 'rectangle 6,54 40,88' \
  -stroke '#55606b' -strokewidth 6 -draw 'line 52,23 90,23' -draw 'line 52,71 90,71'
draw delete-messages 24 -fill '#9aa5b1' -stroke '#4a535c' -strokewidth 5 \
  -draw 'polygon 20,26 76,26 70,92 26,92' -draw 'rectangle 12,14 84,24' -draw 'rectangle 38,6 58,14' \
  -stroke '#ffffff' -strokewidth 5 -draw 'line 36,38 38,82' -draw 'line 48,38 48,82' -draw 'line 60,38 58,82'
# 145 Connect, 146 Disconnect: a plug in its socket, and a plug pulled out.
draw connect 24 -fill '#2e9e3a' -stroke '#1c6b25' -strokewidth 4 \
  -draw 'roundrectangle 14,30 50,66 6,6' -draw 'rectangle 50,36 62,42' -draw 'rectangle 50,54 62,60' \
  -fill '#55606b' -stroke '#3a424a' -draw 'roundrectangle 60,24 86,72 5,5' \
  -fill none -stroke '#1c6b25' -strokewidth 7 -draw 'stroke-linecap round line 14,48 4,48'
draw disconnect 24 -fill '#c62828' -stroke '#8e1b1b' -strokewidth 4 \
  -draw 'roundrectangle 6,30 38,66 6,6' -draw 'rectangle 38,36 50,42' -draw 'rectangle 38,54 50,60' \
  -fill '#55606b' -stroke '#3a424a' -draw 'roundrectangle 66,24 92,72 5,5' \
  -fill none -stroke '#c62828' -strokewidth 6 -draw 'stroke-linecap round line 54,22 62,30' \
  -draw 'stroke-linecap round line 54,74 62,66' -draw 'stroke-linecap round line 58,48 64,48'
# 142 sort ascending (a triangle pointing down), 143 sort descending (pointing up).
convert -size 15x15 xc:none -fill '#f0f0f0' -stroke '#606060' -strokewidth 1 \
  -draw 'polygon 2,4 12,4 7,11' -define png:exclude-chunk=date,time PNG32:sort-ascending.png
convert -size 15x15 xc:none -fill '#f0f0f0' -stroke '#606060' -strokewidth 1 \
  -draw 'polygon 2,11 12,11 7,4' -define png:exclude-chunk=date,time PNG32:sort-descending.png

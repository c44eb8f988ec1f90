#!/bin/sh
# Draws the program's own flat icons: the composite shot's tools and new layers and the project
# screen's tabs (light grey shapes, orange and blue accents on a transparent ground).
# Run from the repository root; needs ImageMagick's convert.
set -eu
out=app/resources/Icons
grey='#E6E6E6'
dark='#969696'
blue='#407FFF'
orange='#FAAA3C'
yellow='#FFE680'

draw() { # size file draw-arguments...
    size=$1; file=$2; shift 2
    convert -size "${size}x${size}" xc:none -strokewidth 0 "$@" "PNG32:$out/$file"
}

# Slice tool: a blade with its cutting edge and a cut line below it.
draw 16 16/edit_slice.png \
    -fill "$grey" -draw "polygon 9,1 14,6 7,13 2,13 2,8" \
    -fill "$dark" -draw "polygon 2,8 7,13 2,13" \
    -fill "$blue" -draw "rectangle 1,14 14,14"

# Snapping: a horseshoe magnet, orange body with grey poles (drawn pixel by pixel,
# a stroked arc this small fills its own hole).
convert xpm:- "PNG32:$out/16/magnet.png" <<XPM
/* XPM */
static char *magnet[] = {
"16 16 3 1",
"  c None",
"o c $orange",
"g c $grey",
"                ",
"  ggg     ggg   ",
"  ggg     ggg   ",
"  ooo     ooo   ",
"  ooo     ooo   ",
"  ooo     ooo   ",
"  ooo     ooo   ",
"  ooo     ooo   ",
"  oooo   oooo   ",
"   oooo oooo    ",
"   ooooooooo    ",
"    ooooooo     ",
"     ooooo      ",
"                ",
"                ",
"                "};
XPM

# Text layer: a serif T.
draw 16 16/edit.png \
    -fill "$grey" -draw "rectangle 2,2 13,4" -draw "rectangle 6,4 9,13" \
    -draw "rectangle 4,12 11,13" -draw "rectangle 2,4 3,6" -draw "rectangle 12,4 13,6"
draw 48 Special/text.png \
    -fill "$grey" -draw "rectangle 7,6 40,12" -draw "rectangle 20,12 27,40" \
    -draw "rectangle 14,37 33,41" -draw "rectangle 7,12 10,18" -draw "rectangle 37,12 40,18" \
    -fill "$blue" -draw "rectangle 34,22 35,42"

# Grade layer: three level sliders.
draw 16 16/equalizer.png \
    -fill "$dark" -draw "rectangle 3,1 3,14" -draw "rectangle 8,1 8,14" -draw "rectangle 13,1 13,14" \
    -fill "$grey" -draw "rectangle 1,9 5,11" -draw "rectangle 6,3 10,5" -draw "rectangle 11,7 15,9" \
    -fill "$blue" -draw "rectangle 2,10 4,10" -draw "rectangle 7,4 9,4" -draw "rectangle 12,8 14,8"
draw 48 Special/interface.png \
    -fill "$dark" -draw "rectangle 11,5 13,43" -draw "rectangle 23,5 25,43" -draw "rectangle 35,5 37,43" \
    -fill "$grey" -draw "roundrectangle 5,27 19,34 2,2" -draw "roundrectangle 17,10 31,17 2,2" \
    -draw "roundrectangle 29,19 43,26 2,2" \
    -fill "$blue" -draw "rectangle 8,30 16,31" -draw "rectangle 20,13 28,14" -draw "rectangle 32,22 40,23"

# Camera layer: a body with a round blue lens and a viewfinder.
draw 16 16/camera_lens.png \
    -fill "$grey" -draw "roundrectangle 1,4 14,13 1,1" -draw "rectangle 4,2 8,4" \
    -fill "$dark" -draw "circle 8,9 8,5" \
    -fill "$blue" -draw "circle 8,9 8,7"
draw 48 Special/camera.png \
    -fill "$grey" -draw "roundrectangle 3,13 44,40 4,4" -draw "rectangle 12,7 24,13" \
    -fill "$dark" -draw "circle 24,27 24,15" \
    -fill "$blue" -draw "circle 24,27 24,20" \
    -fill "$orange" -draw "rectangle 36,17 40,20"

# Light layer: a bulb with its screw base.
draw 16 16/light_bulb.png \
    -fill "$yellow" -draw "circle 8,6 8,1" -draw "polygon 5,9 11,9 10,11 6,11" \
    -fill "$grey" -draw "rectangle 6,12 10,12" -draw "rectangle 6,14 10,14" \
    -fill "$dark" -draw "rectangle 7,15 9,15"
draw 48 Special/light.png \
    -fill "$yellow" -draw "circle 24,18 24,4" -draw "polygon 15,26 33,26 30,33 18,33" \
    -fill "$grey" -draw "rectangle 18,35 30,37" -draw "rectangle 18,39 30,41" \
    -fill "$dark" -draw "rectangle 21,43 27,45" \
    -fill "$orange" -draw "rectangle 23,11 25,25"

# Point layer: a blue dot inside a cross-hair.
draw 16 16/point.png \
    -fill "$grey" -draw "rectangle 7,0 8,4" -draw "rectangle 7,11 8,15" \
    -draw "rectangle 0,7 4,8" -draw "rectangle 11,7 15,8" \
    -fill "$blue" -draw "rectangle 6,6 9,9"
draw 48 Special/point_large.png \
    -fill none -stroke "$grey" -strokewidth 3 -draw "circle 24,24 24,10" \
    -stroke none -fill "$grey" -draw "rectangle 22,2 25,14" -draw "rectangle 22,34 25,46" \
    -draw "rectangle 2,22 14,25" -draw "rectangle 34,22 46,25" \
    -fill "$blue" -draw "rectangle 19,19 28,28"

# Project screen, editor sequence tab: a film strip over two timeline tracks (no blue: the
# selected tab is blue).
draw 48 Special/editor_settings.png \
    -fill "$grey" -draw "rectangle 4,6 43,25" \
    -fill "#404040" \
    -draw "rectangle 7,8 10,10" -draw "rectangle 16,8 19,10" -draw "rectangle 25,8 28,10" -draw "rectangle 34,8 37,10" \
    -draw "rectangle 7,21 10,23" -draw "rectangle 16,21 19,23" -draw "rectangle 25,21 28,23" -draw "rectangle 34,21 37,23" \
    -fill "$dark" -draw "rectangle 8,13 39,18" \
    -fill "$yellow" -draw "rectangle 4,30 27,35" \
    -fill "$orange" -draw "rectangle 20,39 43,43" \
    -fill "$dark" -draw "rectangle 30,29 31,45"

# Project screen, advanced tab: a cog wheel.
draw 48 Special/preferences.png \
    -fill "$grey" -draw "circle 24,24 24,10" \
    -draw "rectangle 20,3 27,12" -draw "rectangle 20,36 27,45" \
    -draw "rectangle 3,20 12,27" -draw "rectangle 36,20 45,27" \
    -draw "polygon 8,13 13,8 19,14 14,19" -draw "polygon 40,35 35,40 29,34 34,29" \
    -draw "polygon 35,8 40,13 34,19 29,14" -draw "polygon 13,40 8,35 14,29 19,34" \
    -fill "#404040" -draw "circle 24,24 24,17" \
    -fill "$orange" -draw "circle 24,24 24,21"

# Key-frame buttons, disabled: the normal pictures' shapes in the grey of disabled captions, which
# stands out from the panels' mid-grey bars (#595959) yet clearly below the normal light grey.
disabled='#838383'
for name in previous_keyframe next_keyframe add_keyframe remove_keyframe; do
    convert "$out/16/$name.png" -fill "$disabled" -colorize 100 "PNG32:$out/16/${name}_disabled.png"
done

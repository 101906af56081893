/* Resource numbers of the editor's pictures.
   Plain #defines so that the resource compiler, C and C++ can all read them. */
#ifndef BRAKKEL_RESOURCE_IDS_H
#define BRAKKEL_RESOURCE_IDS_H

#define kBitmapBackground   1001  /* 198 x 214 panel; also the knobs' underlay and the faders' background */
#define kBitmapFaderHandle  1003  /* 14 x 27 fader handle, white see-through */
#define kBitmapAbout        1010  /* 198 x 214 about screen, version line drawn 172 pixels from the top */
#define kBitmapModeButton1  1016  /* 15 x 22 mode button "I": unlit upper half, lit lower half */
#define kBitmapModeButton2  1017  /* mode button "II" */
#define kBitmapModeButton3  1018  /* mode button "III" */
#define kBitmapModeButton4  1019  /* mode button "IV" */
#define kBitmapKnobStrip    1020  /* 32 x 2016: 63 knob frames of 32 x 32, top to bottom, white see-through */

#endif

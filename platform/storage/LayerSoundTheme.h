// Layer extension (the original API names sounds by file only): the
// desktop's sounds by name, as the XDG Sound Theme rules find
// them. The theme is "freedesktop", the one every lookup falls back to
// (the sound-theme-freedesktop package). It is looked for under
// $XDG_DATA_HOME/sounds (~/.local/share) and then each folder of
// $XDG_DATA_DIRS (/usr/local/share:/usr/share), in the theme's folders
// that its index.theme lists ("stereo" without one), as NAME.oga, .ogg
// or .wav. A NAME.disabled there means the user wants no sound. A name
// without a sound falls back to the name less its last "-word":
// "message-new-email" to "message".
#ifndef _LAYER_SOUND_THEME_H
#define _LAYER_SOUND_THEME_H

#include <String.h>

// The sound's file; empty when there is none or it is disabled.
BString layer_theme_sound(const char* name);

#endif

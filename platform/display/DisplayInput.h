// The modifier keys and mouse buttons of a DisplayEvent. The Interface Kit
// maps them to its own (B_SHIFT_KEY ..., B_PRIMARY_MOUSE_BUTTON ...) when
// it turns an event into a message.
#ifndef _DISPLAY_INPUT_H
#define _DISPLAY_INPUT_H

#include <SupportDefs.h>

enum : uint32 {
	kDisplayShiftKey = 0x01,
	kDisplayCommandKey = 0x02,  // the Ctrl key of a PC keyboard
	kDisplayControlKey = 0x04,
	kDisplayCapsLock = 0x08,
	kDisplayOptionKey = 0x40,  // Alt
	kDisplayMenuKey = 0x80,
};

// The "key" of a function key's event (its bytes are the B_FUNCTION_KEY
// character): F1 to F12 are kDisplayF1Key to kDisplayF1Key + 11.
enum : int32 {
	kDisplayF1Key = 0x02,
};

enum : uint32 {
	kDisplayPrimaryButton = 0x01,
	kDisplaySecondaryButton = 0x02,
	kDisplayTertiaryButton = 0x04,
};

#endif

#include "myFilter.h"

#include "PassControl.h"

#include <InterfaceDefs.h>
#include <Message.h>

namespace {

PassControl*
passControlOf(BHandler* target)
{
	BView* view = dynamic_cast<BView*>(target);
	return view != NULL ? dynamic_cast<PassControl*>(view->Parent()) : NULL;
}

// The character the key produced: every "byte" entry, in order.
BString
typedText(BMessage* message)
{
	BString text;
	int8 byte;
	for (int32 i = 0; message->FindInt8("byte", i, &byte) == B_OK; i++)
		text.Append((char)byte, 1);
	return text;
}

// Replaces the typed character with one "*": the first byte becomes '*'
// and the further bytes of a multi-byte character go.
void
maskCharacter(BMessage* message)
{
	message->ReplaceInt8("byte", 0, '*');
	type_code type;
	int32 count = 0;
	message->GetInfo("byte", &type, &count);
	for (int32 i = count - 1; i >= 1; i--)
		message->RemoveData("byte", i);
	// The text view inserts "bytes" when present: keep it in step.
	if (message->HasString("bytes"))
		message->ReplaceString("bytes", "*");
}

}  // namespace

myFilter::myFilter() : BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE, B_KEY_DOWN)
{
}

myFilter::~myFilter()
{
}

filter_result
myFilter::Filter(BMessage* message, BHandler** target)
{
	int32 modifiers;
	if (message->FindInt32("modifiers", &modifiers) == B_OK && (modifiers & B_COMMAND_KEY) != 0)
		return B_DISPATCH_MESSAGE;

	int8 first = 0;
	message->FindInt8("byte", 0, &first);
	uint8 byte = (uint8)first;
	switch (byte) {
		case B_BACKSPACE:
			if (PassControl* field = passControlOf(*target))
				field->replaceSelection("", true);
			return B_DISPATCH_MESSAGE;
		case B_TAB:
			if (BView* view = dynamic_cast<BView*>(*target))
				*target = view->Parent();
			return B_DISPATCH_MESSAGE;
		case B_ENTER:
		case B_DELETE: return B_SKIP_MESSAGE;
	}
	if (byte < 32)
		return B_DISPATCH_MESSAGE;

	if (PassControl* field = passControlOf(*target))
		field->replaceSelection(typedText(message));
	maskCharacter(message);
	return B_DISPATCH_MESSAGE;
}

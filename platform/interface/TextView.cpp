/*
 * Edits and draws a single line of UTF-8 text held in one byte string. Keys, mouse and clipboard
 * end in a few steps: InsertText and DeleteText change the text, MoveCaret and Select only the
 * anchor and the caret, and a change in any of them scrolls to the caret and invalidates. SetText
 * stands apart, replacing the text and resetting caret, anchor and scroll without the hooks.
 * ClampOffset brings callers' offsets onto character starts; the edit hooks take theirs as already
 * valid.
 */
#include <TextView.h>

#include <Clipboard.h>
#include <List.h>
#include <Message.h>
#include <MessageFilter.h>
#include <Window.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The bytes after the first of a UTF-8 character have the form 10xxxxxx, 0x80 to 0xbf.
bool
IsContinuationByte(char c)
{
	return ((unsigned char)c & 0xc0) == 0x80;
}

// Steps back one byte, then on over continuation bytes: after the bytes 61 c3 a9, offset 3 goes to
// 2 and then to 1. Offset 0 stays, which leaves Backspace at the start with an empty range.
int32
PreviousCharStart(const std::string& text, int32 offset)
{
	if (offset <= 0)
		return 0;
	offset--;
	while (offset > 0 && IsContinuationByte(text[offset]))
		offset--;
	return offset;
}

int32
NextCharStart(const std::string& text, int32 offset)
{
	int32 length = (int32)text.size();
	if (offset >= length)
		return length;
	offset++;
	while (offset < length && IsContinuationByte(text[offset]))
		offset++;
	return offset;
}

// The longest prefix of text that ends on a character boundary and is at
// most maxLength bytes.
int32
WholeCharsIn(const char* text, int32 length, int32 maxLength)
{
	// text[cut] is the first byte left out. If it continues a character, that character would be
	// split, so the cut moves in front of it: c3 a9 with room for one byte gives 0.
	if (length <= maxLength)
		return length;
	int32 cut = maxLength < 0 ? 0 : maxLength;
	while (cut > 0 && IsContinuationByte(text[cut]))
		cut--;
	return cut;
}

// The modifier keys of the key-down being handled.
uint32
KeyModifiers(BWindow* window)
{
	// The message wins over modifiers(), since the keys held may have changed between the key-down
	// and its handling.
	BMessage* message = window != NULL ? window->CurrentMessage() : NULL;
	int32 value;
	if (message != NULL && message->FindInt32("modifiers", &value) == B_OK)
		return (uint32)value;
	return modifiers();
}

}  // namespace

BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
	uint32 flags)
	: BView(frame, name, resizingMode, flags | B_WILL_DRAW),
	  fTextRect(textRect),
	  fMaxBytes(INT32_MAX)
{
	SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
	SetLowColor(ViewColor());
	SetHighColor(ui_color(B_DOCUMENT_TEXT_COLOR));
}

BTextView::~BTextView() = default;

float
BTextView::Baseline() const
{
	font_height height;
	GetFontHeight(&height);
	// Negative when the font is taller than the rectangle; the line then sticks out about evenly
	// above and below.
	float free = fTextRect.Height() + 1 - (height.ascent + height.descent);
	return std::floor(fTextRect.top + free / 2 + height.ascent);
}

float
BTextView::XAt(int32 offset) const
{
	return fTextRect.left - fScrollX + StringWidth(fText.c_str(), offset);
}

void
BTextView::Draw(BRect)
{
	font_height height;
	GetFontHeight(&height);
	float baseline = Baseline();
	float lineTop = baseline - std::ceil(height.ascent);
	float lineBottom = baseline + std::ceil(height.descent);

	int32 start, end;
	GetSelection(&start, &end);
	bool focused = IsFocus() && Window() != NULL && Window()->IsActive();
	// The highlight borrows the high colour, which DrawString needs back for the text.
	rgb_color text = HighColor();
	if (focused && start != end) {
		SetHighColor(tint_color(ViewColor(), B_HIGHLIGHT_BACKGROUND_TINT));
		FillRect(BRect(XAt(start), lineTop, XAt(end) - 1, lineBottom));
		SetHighColor(text);
	}
	DrawString(fText.c_str(), BPoint(fTextRect.left - fScrollX, baseline));
	if (focused && start == end && fEditable) {
		float x = std::floor(XAt(fCaret));
		StrokeLine(BPoint(x, lineTop), BPoint(x, lineBottom));
	}
}

void
BTextView::MouseDown(BPoint where)
{
	if (!fSelectable)
		return;
	// Focus comes before the caret is placed, because an override of MakeFocus may select the
	// whole text, as TextControlInput does; the click must have the last word.
	if (!IsFocus())
		MakeFocus(true);
	MoveCaret(OffsetAt(where), (KeyModifiers(Window()) & B_SHIFT_KEY) != 0);
	fDragging = true;
	// Pointer events keep the moves and the release coming when the mouse leaves the view, so that
	// a drag can go on and end.
	SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
}

void
BTextView::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (fDragging)
		MoveCaret(OffsetAt(where), true);
}

void
BTextView::MouseUp(BPoint)
{
	fDragging = false;
}

void
BTextView::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes <= 0)
		return;
	uint32 mods = KeyModifiers(Window());
	// A key held with Command is either a shortcut or dropped; it is not typed.
	if (mods & B_COMMAND_KEY) {
		HandleCommandKey(bytes[0]);
		return;
	}

	bool shift = (mods & B_SHIFT_KEY) != 0;
	int32 start, end;
	GetSelection(&start, &end);
	switch ((unsigned char)bytes[0]) {
		case B_BACKSPACE:
			if (!fEditable)
				break;
			if (start == end)
				start = PreviousCharStart(fText, start);
			if (start != end)
				DeleteText(start, end);
			break;
		case B_DELETE:
			if (!fEditable)
				break;
			if (start == end)
				end = NextCharStart(fText, end);
			if (start != end)
				DeleteText(start, end);
			break;
		case B_LEFT_ARROW:
			// Without Shift, an arrow first collapses a selection to its near end and moves by a
			// character only when nothing is selected.
			if (!shift && start != end)
				MoveCaret(start, false);
			else
				MoveCaret(PreviousCharStart(fText, fCaret), shift);
			break;
		case B_RIGHT_ARROW:
			if (!shift && start != end)
				MoveCaret(end, false);
			else
				MoveCaret(NextCharStart(fText, fCaret), shift);
			break;
		case B_HOME:
		case B_UP_ARROW: MoveCaret(0, shift); break;
		case B_END:
		case B_DOWN_ARROW: MoveCaret(TextLength(), shift); break;
		case B_TAB: BView::KeyDown(bytes, numBytes); break;
		// The cast below lets multi-byte characters through: a first byte such as 0xc3 would be
		// negative as a signed char and fail the test.
		default:
			// Enter, Escape and the other control keys have no place in one line.
			if ((unsigned char)bytes[0] >= B_SPACE && fEditable)
				ReplaceSelection(bytes, numBytes);
			break;
	}
}

void
BTextView::HandleCommandKey(char key)
{
	// Ctrl+letter may arrive as the letter or as its control code.
	if (key >= 1 && key <= 26)
		key = 'a' + key - 1;
	// Setting bit 0x20 folds capitals to small letters: 'V', 0x56, becomes 0x76, 'v'. Control code
	// 22 has already become 'v' above.
	switch (key | 0x20) {
		case 'a': SelectAll(); break;
		case 'c': Copy(be_clipboard); break;
		case 'x':
			if (FiltersAllow(B_CUT, NULL))
				Cut(be_clipboard);
			break;
		case 'v':
			if (FiltersAllow(B_PASTE, NULL))
				Paste(be_clipboard);
			break;
	}
}

void
BTextView::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case B_SELECT_ALL: SelectAll(); break;
		case B_COPY: Copy(be_clipboard); break;
		case B_CUT:
			if (FiltersAllow(B_CUT, message))
				Cut(be_clipboard);
			break;
		case B_PASTE:
			if (FiltersAllow(B_PASTE, message))
				Paste(be_clipboard);
			break;
		default: BView::MessageReceived(message); break;
	}
}

void
BTextView::MakeFocus(bool focus)
{
	BView::MakeFocus(focus);
	fDragging = false;
	// Unfocused, the field shows its start, not a cut glyph at its left edge.
	if (!focus)
		fScrollX = 0;
	Invalidate();
}

void
BTextView::WindowActivated(bool active)
{
	if (IsFocus())
		Invalidate();
	BView::WindowActivated(active);
}

void
BTextView::SetText(const char* text)
{
	SetText(text, text != NULL ? (int32)strlen(text) : 0);
}

void
BTextView::SetText(const char* text, int32 length)
{
	// The copy is made before fText changes, so text may point into the view's own text.
	std::string newText(text != NULL ? text : "", text != NULL ? length : 0);
	if (newText == fText && fCaret == 0 && fAnchor == 0)
		return;
	fText = std::move(newText);
	fAnchor = fCaret = 0;
	fScrollX = 0;
	Invalidate();
}

void
BTextView::Insert(const char* text)
{
	Insert(text, text != NULL ? (int32)strlen(text) : 0);
}

void
BTextView::Insert(const char* text, int32 length)
{
	int32 start, end;
	GetSelection(&start, &end);
	// The selected text stays; only ReplaceSelection removes it.
	Insert(start, text, length);
}

void
BTextView::Insert(int32 offset, const char* text, int32 length)
{
	if (text == NULL || length <= 0)
		return;
	InsertText(text, length, ClampOffset(offset));
}

void
BTextView::Delete()
{
	int32 start, end;
	GetSelection(&start, &end);
	Delete(start, end);
}

void
BTextView::Delete(int32 start, int32 end)
{
	start = ClampOffset(start);
	end = ClampOffset(end);
	if (start < end)
		DeleteText(start, end);
}

void
BTextView::InsertText(const char* text, int32 length, int32 offset)
{
	// The limit covers the whole text: with 10 bytes allowed and 8 held, five ASCII letters are
	// cut to two. With no room for a whole character, text and caret stay as they were.
	length = WholeCharsIn(text, length, fMaxBytes - TextLength());
	if (length <= 0)
		return;
	fText.insert(offset, text, length);
	fAnchor = fCaret = offset + length;
	ScrollToOffset(fCaret);
	Invalidate();
}

void
BTextView::DeleteText(int32 fromOffset, int32 toOffset)
{
	// The range must be ordered and inside the text: a negative count would turn into a huge one
	// and erase everything up to the end.
	fText.erase(fromOffset, toOffset - fromOffset);
	fAnchor = fCaret = fromOffset;
	ScrollToOffset(fCaret);
	Invalidate();
}

void
BTextView::ReplaceSelection(const char* text, int32 length)
{
	int32 start, end;
	GetSelection(&start, &end);
	// Deleting first frees room under fMaxBytes, and start stays valid because the removed bytes
	// lie after it.
	if (start != end)
		DeleteText(start, end);
	InsertText(text, length, start);
}

void
BTextView::GetSelection(int32* start, int32* end) const
{
	*start = std::min(fAnchor, fCaret);
	*end = std::max(fAnchor, fCaret);
}

// Takes the ends in either order. The caret lands on the higher one, so a later Shift move works
// from the right end.
void
BTextView::Select(int32 start, int32 end)
{
	start = ClampOffset(start);
	end = ClampOffset(end);
	if (start > end)
		std::swap(start, end);
	if (start == fAnchor && end == fCaret)
		return;
	fAnchor = start;
	fCaret = end;
	ScrollToOffset(fCaret);
	Invalidate();
}

void
BTextView::SelectAll()
{
	Select(0, TextLength());
}

void
BTextView::MoveCaret(int32 offset, bool extend)
{
	offset = ClampOffset(offset);
	int32 anchor = extend ? fAnchor : offset;
	if (offset == fCaret && anchor == fAnchor)
		return;
	fAnchor = anchor;
	fCaret = offset;
	ScrollToOffset(fCaret);
	Invalidate();
}

void
BTextView::Cut(BClipboard* clipboard)
{
	if (!fEditable)
		return;
	Copy(clipboard);
	Delete();
}

void
BTextView::Copy(BClipboard* clipboard)
{
	int32 start, end;
	GetSelection(&start, &end);
	// An empty selection leaves the clipboard as it is.
	if (start != end)
		clipboard->SetText(fText.data() + start, end - start);
}

void
BTextView::Paste(BClipboard* clipboard)
{
	BString text;
	if (!fEditable || clipboard->GetText(&text) != B_OK)
		return;
	// One line: a pasted line break would be invisible text.
	text.ReplaceAll('\n', ' ');
	text.ReplaceAll('\r', ' ');
	ReplaceSelection(text.String(), text.Length());
}

// An edit through the clipboard, a cut or a paste by key or by message,
// first passes the view's own filters as a B_CUT or B_PASTE message, so that
// a view that must never show or give away its text as it is (a password
// field) can take the edit over and skip it. A message that the window's
// loop delivered has passed them already.
bool
BTextView::FiltersAllow(uint32 what, BMessage* message)
{
	BLooper* looper = Looper();
	if (message != NULL && looper != NULL && looper->CurrentMessage() == message)
		return true;
	BMessage request(what);
	BList* filters = FilterList();
	// A filter may change the list while it runs, so the loop walks a copy, and HasItem leaves out
	// filters removed in the meantime.
	BList snapshot(*filters);
	for (int32 i = 0; i < snapshot.CountItems(); i++) {
		auto* filter = static_cast<BMessageFilter*>(snapshot.ItemAt(i));
		BHandler* target = this;
		if (filters->HasItem(filter) && filter->_Matches(&request)
			&& filter->Filter(&request, &target) == B_SKIP_MESSAGE)
			return false;
	}
	return true;
}

void
BTextView::MakeEditable(bool editable)
{
	if (editable == fEditable)
		return;
	fEditable = editable;
	Invalidate();
}

void
BTextView::MakeSelectable(bool selectable)
{
	if (selectable == fSelectable)
		return;
	fSelectable = selectable;
	// Collapses the selection onto the caret, as an unselectable view must not show one.
	if (!selectable)
		Select(fCaret, fCaret);
	Invalidate();
}

void
BTextView::SetMaxBytes(int32 max)
{
	fMaxBytes = std::max(max, (int32)0);
	if (TextLength() > fMaxBytes) {
		fText.resize(WholeCharsIn(fText.data(), TextLength(), fMaxBytes));
		// Select clamps both ends to the shortened text but returns early if they still fit, so
		// the Invalidate below is needed.
		Select(fAnchor, fCaret);
		Invalidate();
	}
}

void
BTextView::SetTextRect(BRect rect)
{
	fTextRect = rect;
	ScrollToOffset(fCaret);
	Invalidate();
}

int32
BTextView::ClampOffset(int32 offset) const
{
	offset = std::clamp(offset, (int32)0, TextLength());
	while (offset > 0 && offset < TextLength() && IsContinuationByte(fText[offset]))
		offset--;
	return offset;
}

int32
BTextView::OffsetAt(BPoint point) const
{
	// Tries each character boundary and stops once the distance grows, relying on widths that do
	// not shrink as the text gets longer. With boundaries at 0, 8 and 16, x = 11 gives distances
	// 11, 3 and 5, so the second boundary wins.
	float x = point.x - fTextRect.left + fScrollX;
	int32 best = 0;
	float bestDistance = std::fabs(x);
	// At the end NextCharStart returns the length again, so offset > best fails and the loop
	// stops.
	for (int32 offset = NextCharStart(fText, 0); offset > best;
		 offset = NextCharStart(fText, offset)) {
		float distance = std::fabs(x - StringWidth(fText.c_str(), offset));
		if (distance > bestDistance)
			break;
		best = offset;
		bestDistance = distance;
	}
	return best;
}

BPoint
BTextView::PointAt(int32 offset, float* height) const
{
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	if (height != NULL)
		*height = std::ceil(fontHeight.ascent + fontHeight.descent);
	return BPoint(XAt(ClampOffset(offset)), Baseline() - std::ceil(fontHeight.ascent));
}

void
BTextView::ScrollToOffset(int32 offset)
{
	float visible = fTextRect.Width();
	float x = StringWidth(fText.c_str(), ClampOffset(offset));
	float scroll = fScrollX;
	// With 100 visible and no scroll, a caret at 130 gives 30, which puts it on the right edge; a
	// caret then moved to 20 pulls the scroll back to 20.
	if (x - scroll > visible)
		scroll = x - visible;
	if (x < scroll)
		scroll = x;
	// Never leave blank space after the end while text is hidden before.
	float textWidth = StringWidth(fText.c_str());
	// Text 120 wide in a field of 100 may scroll by at most 20; text that fits gives a negative
	// limit and so 0.
	scroll = std::max(0.0f, std::min(scroll, textWidth - visible));
	if (scroll != fScrollX) {
		fScrollX = scroll;
		Invalidate();
	}
}

void
BTextView::ScrollToSelection()
{
	ScrollToOffset(fCaret);
}

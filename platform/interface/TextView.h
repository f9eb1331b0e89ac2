// BTextView: one line of editable UTF-8 text.
//
// The text is held as bytes; the caret and the selection are byte offsets
// that always stand on character boundaries. The selection runs from an
// anchor to the caret: Shift with the arrows, Home, End or a click moves the
// caret and keeps the anchor. The view scrolls sideways by itself so that the
// caret stays visible, and back to its start when it loses the focus.
// Key-downs reach KeyDown only after the view's message filters (the window
// runs them), so a filter can rewrite, drop or redirect any key before the
// text changes. Ctrl+A, Ctrl+C, Ctrl+X and Ctrl+V work
// with the desktop's clipboard (be_clipboard); so do the messages B_SELECT_ALL,
// B_COPY, B_CUT and B_PASTE. A cut or a paste passes the view's filters as a
// B_CUT or B_PASTE message first; one that a filter skips does nothing. Every edit by the
// user passes through the InsertText and DeleteText hooks.
#ifndef _TEXT_VIEW_H
#define _TEXT_VIEW_H

#include <View.h>

#include <string>

class BClipboard;

class BTextView : public BView {
public:
	BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags);
	~BTextView() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focus = true) override;
	void WindowActivated(bool active) override;
	void MessageReceived(BMessage* message) override;

	// Replaces the whole text (no edit hooks); the caret goes to the start.
	void SetText(const char* text);
	void SetText(const char* text, int32 length);
	const char* Text() const { return fText.c_str(); }
	int32 TextLength() const { return (int32)fText.size(); }

	// Insert at the start of the selection; the caret ends after the text.
	void Insert(const char* text);
	void Insert(const char* text, int32 length);
	void Insert(int32 offset, const char* text, int32 length);
	// Deletes the selection, or the bytes from start to end.
	void Delete();
	void Delete(int32 start, int32 end);

	void GetSelection(int32* start, int32* end) const;
	void Select(int32 start, int32 end);
	void SelectAll();

	virtual void Cut(BClipboard* clipboard);
	virtual void Copy(BClipboard* clipboard);
	virtual void Paste(BClipboard* clipboard);

	void MakeEditable(bool editable = true);
	bool IsEditable() const { return fEditable; }
	void MakeSelectable(bool selectable = true);
	bool IsSelectable() const { return fSelectable; }
	// The most bytes the user can make the text; typing beyond it is dropped.
	void SetMaxBytes(int32 max);
	int32 MaxBytes() const { return fMaxBytes; }

	void SetTextRect(BRect rect);
	BRect TextRect() const { return fTextRect; }
	// The offset of the character boundary nearest to a point, and back.
	int32 OffsetAt(BPoint point) const;
	BPoint PointAt(int32 offset, float* height = NULL) const;
	void ScrollToOffset(int32 offset);
	void ScrollToSelection();

protected:
	// Every edit by the user or through Insert and Delete ends here.
	virtual void InsertText(const char* text, int32 length, int32 offset);
	virtual void DeleteText(int32 fromOffset, int32 toOffset);

private:
	void MoveCaret(int32 offset, bool extend);
	void ReplaceSelection(const char* text, int32 length);
	void HandleCommandKey(char key);
	// False when one of the view's filters skips a B_CUT or B_PASTE request.
	bool FiltersAllow(uint32 what, BMessage* message);
	int32 ClampOffset(int32 offset) const;
	float Baseline() const;
	float XAt(int32 offset) const;

	std::string fText;
	BRect fTextRect;
	int32 fAnchor = 0;
	int32 fCaret = 0;
	float fScrollX = 0;
	int32 fMaxBytes;
	bool fEditable = true;
	bool fSelectable = true;
	bool fDragging = false;
};

#endif

// BView: a rectangle of a window that draws itself and takes input.
//
// Views form a tree under their window. A view's frame is in its parent's
// coordinates, its bounds in its own. Drawing calls work only inside Draw (or
// any code running with the window locked): they paint into the window's
// backing store, clipped to the view's visible part. Invalidate marks an area
// dirty; the window redraws dirty areas once after each batch of messages,
// parent before children, each view first filled with its view colour.
#ifndef _VIEW_H
#define _VIEW_H

#include <Font.h>
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Rect.h>
#include <String.h>

#include <vector>

class BMessage;
class BWindow;
typedef struct _cairo cairo_t;

class BView : public BHandler {
public:
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	virtual ~BView() override;

	// Hooks.
	virtual void AttachedToWindow();
	virtual void AllAttached();
	virtual void DetachedFromWindow();
	virtual void AllDetached();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	// The default moves the focus on Tab (Shift+Tab backwards).
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void KeyUp(const char* bytes, int32 numBytes);
	virtual void Pulse();
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void WindowActivated(bool active);
	virtual void MessageReceived(BMessage* message) override;
	virtual void MakeFocus(bool focus = true);
	virtual void GetPreferredSize(float* width, float* height);
	virtual void ResizeToPreferred();
	virtual void Show();
	virtual void Hide();
	virtual void SetFlags(uint32 flags);
	virtual void SetResizingMode(uint32 mode);
	virtual void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
	virtual void SetViewColor(rgb_color color);
	// The text of the tooltip that shows while the pointer rests on the
	// view for half a second, until it leaves (none while empty).
	void SetToolTip(const char* text);
	const char* ToolTipText() const { return fToolTip.String(); }
	// The tooltip's text at that point of the view; false for none. The
	// default gives the view's own (SetToolTip).
	virtual bool GetToolTipAt(BPoint where, BString* text);

	// The tree.
	void AddChild(BView* child, BView* before = NULL);
	bool RemoveChild(BView* child);
	bool RemoveSelf();
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* NextSibling() const;
	BView* PreviousSibling() const;
	BView* Parent() const;
	BWindow* Window() const;
	// This view or a descendant with that name.
	BView* FindView(const char* name) const;

	// Geometry.
	BRect Bounds() const;
	BRect Frame() const;
	void MoveTo(BPoint where);
	void MoveTo(float x, float y);
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dx, float dy);
	void ScrollTo(BPoint where);
	void ScrollBy(float dx, float dy);
	BPoint ConvertToParent(BPoint point) const;
	BRect ConvertToParent(BRect rect) const;
	BPoint ConvertFromParent(BPoint point) const;
	BRect ConvertFromParent(BRect rect) const;
	BPoint ConvertToScreen(BPoint point) const;
	BRect ConvertToScreen(BRect rect) const;
	BPoint ConvertFromScreen(BPoint point) const;
	BRect ConvertFromScreen(BRect rect) const;
	uint32 ResizingMode() const;
	uint32 Flags() const;
	bool IsHidden() const;
	bool IsFocus() const;

	// Mouse. GetMouse reads the window's newest pointer state, so a MouseDown
	// may loop on it until the buttons are up.
	void GetMouse(BPoint* location, uint32* buttons, bool checkHistory = true);
	// Until the buttons are released, every pointer event goes to this view.
	status_t SetMouseEventMask(uint32 mask, uint32 options = 0);
	status_t SetEventMask(uint32 mask, uint32 options = 0);
	uint32 EventMask() const;

	// Drawing state.
	void SetHighColor(rgb_color color);
	void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255);
	rgb_color HighColor() const;
	void SetLowColor(rgb_color color);
	void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255);
	rgb_color LowColor() const;
	void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255);
	rgb_color ViewColor() const;
	void SetDrawingMode(drawing_mode mode);
	drawing_mode DrawingMode() const;
	void SetPenSize(float size);
	float PenSize() const;
	void MovePenTo(BPoint where);
	void MovePenTo(float x, float y);
	void MovePenBy(float dx, float dy);
	BPoint PenLocation() const;
	void PushState();
	void PopState();
	void GetFont(BFont* font) const;
	void SetFontSize(float size);
	void GetFontHeight(font_height* height) const;
	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;

	// Drawing. Coordinates are pixel centres: StrokeLine(BPoint(0, 0),
	// BPoint(9, 0)) lights ten pixels, FillRect(BRect(0, 0, 9, 9)) a hundred.
	void StrokeLine(BPoint end, const pattern& p = B_SOLID_HIGH);
	void StrokeLine(BPoint start, BPoint end, const pattern& p = B_SOLID_HIGH);
	void StrokeRect(BRect rect, const pattern& p = B_SOLID_HIGH);
	void FillRect(BRect rect, const pattern& p = B_SOLID_HIGH);
	void StrokeRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p = B_SOLID_HIGH);
	void FillRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p = B_SOLID_HIGH);
	void StrokeEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
	void StrokeEllipse(BPoint center, float xRadius, float yRadius,
		const pattern& p = B_SOLID_HIGH);
	void FillEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
	void FillEllipse(BPoint center, float xRadius, float yRadius, const pattern& p = B_SOLID_HIGH);
	void StrokeTriangle(BPoint a, BPoint b, BPoint c, const pattern& p = B_SOLID_HIGH);
	void FillTriangle(BPoint a, BPoint b, BPoint c, const pattern& p = B_SOLID_HIGH);
	// A batch of lines of their own colours (bevels); drawn as they are added.
	void BeginLineArray(int32 count);
	void AddLine(BPoint start, BPoint end, rgb_color color);
	void EndLineArray();
	// Text at the pen (or at where, the baseline's left end); moves the pen
	// to the end of the text.
	void DrawString(const char* string);
	void DrawString(const char* string, BPoint where);
	void DrawString(const char* string, int32 length, BPoint where);

	void Invalidate();
	void Invalidate(BRect rect);

	// The layer's own use (BWindow's update pass and event routing).
	void DrawTree(cairo_t* cr, BRect dirty);
	BView* ViewAt(BPoint windowWhere);
	void AttachTree(BWindow* window);
	void SetWindowTree(BWindow* window, std::vector<BView*>* attached);
	void AllAttachedTree();
	void DetachTree();
	void AllDetachedTree();
	void PulseTree();
	void WindowActivatedTree(bool active);
	void CollectNavigable(std::vector<BView*>* views);
	// The nearest enclosing view with B_NAVIGABLE_JUMP, if any.
	BView* JumpGroup() const;
	BPoint ConvertToWindow(BPoint point) const;
	BPoint ConvertFromWindow(BPoint point) const;
	BRect VisibleInWindow() const;

private:
	struct State {
		rgb_color high;
		rgb_color low;
		drawing_mode mode;
		float penSize;
		BPoint pen;
		BFont font;
	};

	cairo_t* BeginDrawing();
	void EndDrawing(cairo_t* cr);
	void SetSource(cairo_t* cr, const pattern& p);
	void FollowParent(float dx, float dy);
	void ResizeChildrenBy(float dx, float dy);

	BWindow* fWindow = nullptr;
	BView* fParent = nullptr;
	std::vector<BView*> fChildren;
	BRect fFrame;
	BPoint fScroll;
	uint32 fResizingMode;
	uint32 fFlags;
	int32 fHideLevel = 0;
	rgb_color fViewColor;
	State fState;
	std::vector<State> fStateStack;
	cairo_t* fCairo = nullptr;
	uint32 fEventMask = 0;
	BString fToolTip;
};

#endif

/*
 * Keeps a tree of views and does its geometry, its hook calls and its drawing with cairo. Each
 * view stores a frame in its parent's coordinates and a scroll offset; conversions climb the
 * parents to window coordinates, in which clipping, hit tests and invalidation work. Adding a view
 * below one that has a window attaches its whole subtree, and removing it detaches it again.
 * Changes of frame, scroll or view colour report areas to the window, and DrawTree paints a dirty
 * area, lending its cairo context to Draw through fCairo. Drawing calls made outside Draw get a
 * context of their own from BeginDrawing.
 */
#include <View.h>

#include <Message.h>
#include <Window.h>

#include <DisplayWindow.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

static const rgb_color kBlack = {0, 0, 0, 255};
static const rgb_color kWhite = {255, 255, 255, 255};

// The values of fState stand in the order high colour, low colour, drawing mode, pen size, pen
// position, font. A new view has neither parent nor window until AddChild.
BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	: BHandler(name),
	  fFrame(frame),
	  fResizingMode(resizingMode),
	  fFlags(flags),
	  fViewColor(kWhite),
	  fState{kBlack, kWhite, B_OP_COPY, 1.0f, B_ORIGIN, *be_plain_font}
{
}

// Null is kept as an empty text, which GetToolTipAt reports as no tooltip.
void
BView::SetToolTip(const char* text)
{
	fToolTip = text != nullptr ? text : "";
}

bool
BView::GetToolTipAt(BPoint, BString* text)
{
	*text = fToolTip;
	return fToolTip.Length() > 0;
}

// A subclass's own detach hooks no longer run for this view here, because its part of the object
// is already gone; its children are still whole and get theirs.
BView::~BView()
{
	if (fParent != nullptr)
		fParent->RemoveChild(this);
	// Each child's destructor takes it out of fChildren through RemoveChild, and that is what ends
	// this loop.
	while (!fChildren.empty())
		delete fChildren.back();
}

// Hooks: the defaults do nothing, except KeyDown's keyboard navigation.
void
BView::AttachedToWindow()
{
}
void
BView::AllAttached()
{
}
void
BView::DetachedFromWindow()
{
}
void
BView::AllDetached()
{
}
void
BView::Draw(BRect)
{
}
void
BView::MouseDown(BPoint)
{
}
void
BView::MouseUp(BPoint)
{
}
void
BView::MouseMoved(BPoint, uint32, const BMessage*)
{
}
void
BView::KeyUp(const char*, int32)
{
}
void
BView::Pulse()
{
}
void
BView::FrameMoved(BPoint)
{
}
void
BView::FrameResized(float, float)
{
}
void
BView::WindowActivated(bool)
{
}

void
BView::KeyDown(const char* bytes, int32 numBytes)
{
	// Only a lone Tab byte moves the focus; a subclass that overrides KeyDown keeps this only if
	// it passes the key on.
	if (fWindow == nullptr || numBytes != 1 || bytes[0] != B_TAB)
		return;
	int32 held = 0;
	if (BMessage* message = fWindow->CurrentMessage())
		message->FindInt32("modifiers", &held);
	fWindow->_NavigateFocus((held & B_SHIFT_KEY) != 0, (held & B_COMMAND_KEY) != 0);
}

void
BView::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

// The window alone records which view has the focus; IsFocus asks it back, so without a window
// this does nothing.
void
BView::MakeFocus(bool focus)
{
	if (fWindow != nullptr)
		fWindow->_SetFocus(this, focus);
}

void
BView::GetPreferredSize(float* width, float* height)
{
	*width = fFrame.Width();
	*height = fFrame.Height();
}

// With the default GetPreferredSize the size asked for is the present one, so ResizeBy gets zeros
// and returns at once.
void
BView::ResizeToPreferred()
{
	float width, height;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

// Hides are counted: after two calls of Hide, only the second Show makes the view visible and
// repaints it. A Show too many is ignored, so the count never drops below zero.
void
BView::Show()
{
	if (fHideLevel > 0 && --fHideLevel == 0)
		Invalidate(Bounds());
}

void
BView::Hide()
{
	// The count rises even without a window. Only the first Hide gives up the view's focus and has
	// the uncovered area repainted.
	if (fHideLevel++ == 0 && fWindow != nullptr) {
		BRect visible = VisibleInWindow();
		if (IsFocus())
			MakeFocus(false);
		fWindow->_Invalidate(visible);
	}
}

// A view also counts as hidden through any ancestor or its window, though its own count is zero.
bool
BView::IsHidden() const
{
	for (const BView* view = this; view != nullptr; view = view->fParent) {
		if (view->fHideLevel > 0)
			return true;
	}
	return fWindow != nullptr && fWindow->IsHidden();
}

// Replaces all flags at once; to change one, combine it with Flags().
void
BView::SetFlags(uint32 flags)
{
	fFlags = flags;
}

uint32
BView::Flags() const
{
	return fFlags;
}

void
BView::SetResizingMode(uint32 mode)
{
	fResizingMode = mode;
}

uint32
BView::ResizingMode() const
{
	return fResizingMode;
}

bool
BView::IsFocus() const
{
	return fWindow != nullptr && fWindow->CurrentFocus() == this;
}

// The tree.

void
BView::AddChild(BView* child, BView* before)
{
	// A view has one parent at most: one that already has a parent stays there until it is
	// removed. The new parent owns the child and deletes it in its destructor.
	if (child == nullptr || child->fParent != nullptr)
		return;
	// When before is null or no child of this view, find gives the end and the child is appended.
	// Later children are drawn on top.
	auto at = std::find(fChildren.begin(), fChildren.end(), before);
	fChildren.insert(at, child);
	child->fParent = this;
	// Without a window only the link is made; the hooks run once an ancestor is attached.
	// AllAttached comes after every AttachedToWindow of the subtree.
	if (fWindow != nullptr) {
		child->AttachTree(fWindow);
		child->AllAttachedTree();
		child->Invalidate();
	}
}

// The caller owns the removed child, which is not deleted. Returns false for null or for a view
// that is not a direct child.
bool
BView::RemoveChild(BView* child)
{
	auto at = std::find(fChildren.begin(), fChildren.end(), child);
	if (child == nullptr || at == fChildren.end())
		return false;
	if (fWindow != nullptr) {
		// The area must be taken while the child still has its parent and window, as both go into
		// the conversion.
		fWindow->_Invalidate(child->VisibleInWindow());
		child->DetachTree();
		child->AllDetachedTree();
	}
	// Searched again because the detach hooks may have changed the list, which would leave the
	// first iterator stale.
	fChildren.erase(std::find(fChildren.begin(), fChildren.end(), child));
	child->fParent = nullptr;
	return true;
}

bool
BView::RemoveSelf()
{
	return fParent != nullptr && fParent->RemoveChild(this);
}

// The whole tree knows its window before the first hook runs, so that a
// parent's AttachedToWindow may already focus one of its children. Views
// added by a hook are attached by that AddChild.
void
BView::AttachTree(BWindow* window)
{
	if (fWindow == window)
		return;
	std::vector<BView*> attached;
	SetWindowTree(window, &attached);
	for (BView* view : attached)
		view->AttachedToWindow();
}

// Lists a parent before its children, so AttachedToWindow runs from the top down. Messages a view
// does not handle climb through its parents to the window by the next-handler links set here.
void
BView::SetWindowTree(BWindow* window, std::vector<BView*>* attached)
{
	fWindow = window;
	window->AddHandler(this);
	SetNextHandler(fParent != nullptr ? static_cast<BHandler*>(fParent) : window);
	attached->push_back(this);
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->SetWindowTree(window, attached);
}

// Runs from the bottom up: a view's AllAttached comes after those of its children. The loop goes
// by index and reads the size anew, since a hook may add children and move the vector's storage.
void
BView::AllAttachedTree()
{
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->AllAttachedTree();
	AllAttached();
}

// Runs from the top down with fWindow still set, so the hook can still reach the window.
void
BView::DetachTree()
{
	DetachedFromWindow();
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->DetachTree();
}

void
BView::AllDetachedTree()
{
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->AllDetachedTree();
	AllDetached();
	// The window has to drop the view before fWindow is cleared, since these calls go through it;
	// AllDetached above is the last hook that sees the window.
	fWindow->_ViewDetached(this);
	fWindow->RemoveHandler(this);
	SetNextHandler(nullptr);
	fWindow = nullptr;
}

int32
BView::CountChildren() const
{
	return (int32)fChildren.size();
}

BView*
BView::ChildAt(int32 index) const
{
	return index >= 0 && index < CountChildren() ? fChildren[index] : nullptr;
}

BView*
BView::NextSibling() const
{
	if (fParent == nullptr)
		return nullptr;
	auto at = std::find(fParent->fChildren.begin(), fParent->fChildren.end(), this);
	// The step past at relies on this view being found: AddChild and RemoveChild keep fParent and
	// the parent's list in agreement. The last child gets null.
	return at + 1 < fParent->fChildren.end() ? *(at + 1) : nullptr;
}

BView*
BView::PreviousSibling() const
{
	if (fParent == nullptr)
		return nullptr;
	auto at = std::find(fParent->fChildren.begin(), fParent->fChildren.end(), this);
	return at != fParent->fChildren.begin() ? *(at - 1) : nullptr;
}

// The window's own top view is no parent the program sees.
BView*
BView::Parent() const
{
	// Code in here climbs by fParent instead, so that the top view's frame and clipping still
	// count.
	return fWindow != nullptr && fParent == fWindow->_TopView() ? nullptr : fParent;
}

BWindow*
BView::Window() const
{
	return fWindow;
}

// Searches depth first, this view before its children, and returns the first match. A null name
// matches nothing, not even a view without a name.
BView*
BView::FindView(const char* name) const
{
	if (name != nullptr && Name() != nullptr && strcmp(Name(), name) == 0)
		return const_cast<BView*>(this);
	for (BView* child : fChildren) {
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

// Geometry.

BRect
BView::Bounds() const
{
	// The scroll offset is the corner of the view's own coordinates: a frame of (10, 20, 109, 69)
	// scrolled to (0, 30) has the bounds (0, 30, 99, 79).
	return BRect(fScroll.x, fScroll.y, fScroll.x + fFrame.Width(), fScroll.y + fFrame.Height());
}

BRect
BView::Frame() const
{
	return fFrame;
}

void
BView::MoveTo(BPoint where)
{
	MoveBy(where.x - fFrame.left, where.y - fFrame.top);
}

void
BView::MoveTo(float x, float y)
{
	MoveTo(BPoint(x, y));
}

void
BView::MoveBy(float dx, float dy)
{
	if (dx == 0 && dy == 0)
		return;
	// The old area is taken before the frame changes, so that both the place left and the place
	// taken get repainted. Children need no change, as their frames are relative to this one.
	BRect before = VisibleInWindow();
	fFrame.OffsetBy(dx, dy);
	if (fWindow != nullptr) {
		fWindow->_Invalidate(before);
		Invalidate();
	}
	if ((fFlags & B_FRAME_EVENTS) != 0)
		FrameMoved(fFrame.LeftTop());
}

void
BView::ResizeTo(float width, float height)
{
	ResizeBy(width - fFrame.Width(), height - fFrame.Height());
}

void
BView::ResizeBy(float dx, float dy)
{
	if (dx == 0 && dy == 0)
		return;
	BRect before = VisibleInWindow();
	fFrame.right += dx;
	fFrame.bottom += dy;
	// Children follow before the hook below runs, so FrameResized finds them already in their new
	// places and may correct them.
	ResizeChildrenBy(dx, dy);
	if (fWindow != nullptr) {
		fWindow->_Invalidate(before);
		Invalidate();
	}
	if ((fFlags & B_FRAME_EVENTS) != 0)
		FrameResized(fFrame.Width(), fFrame.Height());
}

void
BView::ResizeChildrenBy(float dx, float dy)
{
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->FollowParent(dx, dy);
}

// How far an edge moves when its parent grows by delta: not at all when it
// follows the near edge, all of delta for the far one, half for the centre.
static float
EdgeShift(uint32 rule, float delta)
{
	switch (rule) {
		case 2: return delta;
		// Rounding down keeps whole coordinates whole: a delta of 5 gives 2, one of -5 gives -3.
		case 3: return std::floor(delta / 2);
		default: return 0;
	}
}

// The mode holds the horizontal rules in its low four bits and the vertical ones in the next four;
// in each group the low two bits rule the left or top edge, the high two the right or bottom. A
// group of 9 has the rules 1 and 2: with dx 10 the left edge stays and the view grows by 10. A
// group of 10 has 2 and 2, so the view moves by 10 and keeps its width.
void
BView::FollowParent(float dx, float dy)
{
	uint32 horizontal = fResizingMode & 0x0f;
	uint32 vertical = (fResizingMode >> 4) & 0x0f;
	float left = EdgeShift(horizontal & 3, dx);
	float right = EdgeShift(horizontal >> 2, dx);
	float top = EdgeShift(vertical & 3, dy);
	float bottom = EdgeShift(vertical >> 2, dy);
	MoveBy(left, top);
	// The move has already shifted both edges by left, so only the difference is added to the far
	// edge. ResizeBy then carries the change down to this view's own children.
	ResizeBy(right - left, bottom - top);
}

void
BView::ScrollTo(BPoint where)
{
	if (where == fScroll)
		return;
	// Children move along, since their conversion to the window passes through this view's scroll
	// offset. Their frames stay as they are.
	fScroll = where;
	Invalidate();
}

void
BView::ScrollBy(float dx, float dy)
{
	ScrollTo(BPoint(fScroll.x + dx, fScroll.y + dy));
}

BPoint
BView::ConvertToParent(BPoint point) const
{
	// With the frame at (10, 20) and a scroll of (0, 30), the point (5, 40) becomes (15, 30) in
	// the parent.
	return point - fScroll + fFrame.LeftTop();
}

BRect
BView::ConvertToParent(BRect rect) const
{
	return rect.OffsetByCopy(fFrame.LeftTop() - fScroll);
}

BPoint
BView::ConvertFromParent(BPoint point) const
{
	return point - fFrame.LeftTop() + fScroll;
}

BRect
BView::ConvertFromParent(BRect rect) const
{
	return rect.OffsetByCopy(fScroll - fFrame.LeftTop());
}

BPoint
BView::ConvertToWindow(BPoint point) const
{
	for (const BView* view = this; view != nullptr; view = view->fParent)
		point = view->ConvertToParent(point);
	return point;
}

BPoint
BView::ConvertFromWindow(BPoint point) const
{
	// Every step of the conversion is a plain shift, so the place of the origin is enough to undo
	// it. The rectangle conversions to and from the screen use the same shortcut.
	return point - ConvertToWindow(B_ORIGIN);
}

BPoint
BView::ConvertToScreen(BPoint point) const
{
	point = ConvertToWindow(point);
	return fWindow != nullptr ? fWindow->ConvertToScreen(point) : point;
}

BRect
BView::ConvertToScreen(BRect rect) const
{
	return rect.OffsetByCopy(ConvertToScreen(B_ORIGIN));
}

BPoint
BView::ConvertFromScreen(BPoint point) const
{
	if (fWindow != nullptr)
		point = fWindow->ConvertFromScreen(point);
	return ConvertFromWindow(point);
}

BRect
BView::ConvertFromScreen(BRect rect) const
{
	return rect.OffsetByCopy(ConvertFromScreen(B_ORIGIN));
}

// The part of the window this view may paint: its frame cut by every parent.
BRect
BView::VisibleInWindow() const
{
	// The corner of the bounds always converts to the frame's corner, whatever the scroll offset.
	// The result is not valid when nothing remains, so code that paints checks IsValid; hide
	// counts are not looked at here.
	BRect visible = Bounds().OffsetToCopy(ConvertToWindow(Bounds().LeftTop()));
	for (const BView* view = fParent; view != nullptr; view = view->fParent)
		visible =
			visible & view->Bounds().OffsetToCopy(view->ConvertToWindow(view->Bounds().LeftTop()));
	return visible;
}

// Mouse.

void
BView::GetMouse(BPoint* location, uint32* buttons, bool)
{
	BPoint where;
	uint32 held = 0;
	if (fWindow != nullptr)
		fWindow->_GetMouse(&where, &held);
	if (location != nullptr)
		*location = ConvertFromWindow(where);
	if (buttons != nullptr)
		*buttons = held;
}

// Only B_POINTER_EVENTS has an effect: it makes this view the window's mouse target. The options
// are ignored.
status_t
BView::SetMouseEventMask(uint32 mask, uint32)
{
	if (fWindow == nullptr)
		return B_ERROR;
	if ((mask & B_POINTER_EVENTS) != 0)
		fWindow->_SetMouseTarget(this);
	return B_OK;
}

status_t
BView::SetEventMask(uint32 mask, uint32 options)
{
	// The mask is kept even when the call returns B_ERROR for want of a window.
	fEventMask = mask;
	return SetMouseEventMask(mask, options);
}

uint32
BView::EventMask() const
{
	return fEventMask;
}

// Drawing state.

void
BView::SetHighColor(rgb_color color)
{
	fState.high = color;
}

void
BView::SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a)
{
	SetHighColor(rgb_color{r, g, b, a});
}

rgb_color
BView::HighColor() const
{
	return fState.high;
}

void
BView::SetLowColor(rgb_color color)
{
	// High and low colour affect only later drawing calls; unlike SetViewColor, setting them
	// repaints nothing.
	fState.low = color;
}

void
BView::SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a)
{
	SetLowColor(rgb_color{r, g, b, a});
}

rgb_color
BView::LowColor() const
{
	return fState.low;
}

void
BView::SetViewColor(rgb_color color)
{
	if (color == fViewColor)
		return;
	fViewColor = color;
	Invalidate();
}

void
BView::SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a)
{
	SetViewColor(rgb_color{r, g, b, a});
}

rgb_color
BView::ViewColor() const
{
	return fViewColor;
}

void
BView::SetDrawingMode(drawing_mode mode)
{
	fState.mode = mode;
}

drawing_mode
BView::DrawingMode() const
{
	return fState.mode;
}

void
BView::SetPenSize(float size)
{
	fState.penSize = size;
}

float
BView::PenSize() const
{
	return fState.penSize;
}

void
BView::MovePenTo(BPoint where)
{
	fState.pen = where;
}

void
BView::MovePenTo(float x, float y)
{
	MovePenTo(BPoint(x, y));
}

void
BView::MovePenBy(float dx, float dy)
{
	MovePenTo(fState.pen.x + dx, fState.pen.y + dy);
}

BPoint
BView::PenLocation() const
{
	return fState.pen;
}

// Saves colours, drawing mode, pen and font together. The view colour and the scroll offset are
// not part of the state and outlast PopState.
void
BView::PushState()
{
	fStateStack.push_back(fState);
}

void
BView::PopState()
{
	// A PopState without a matching PushState changes nothing.
	if (fStateStack.empty())
		return;
	fState = fStateStack.back();
	fStateStack.pop_back();
}

// Copies only the attributes named in mask and keeps the others of the current font. The view is
// marked for redrawing whatever the mask says.
void
BView::SetFont(const BFont* font, uint32 mask)
{
	if (font == nullptr)
		return;
	if ((mask & B_FONT_FAMILY_AND_STYLE) != 0) {
		font_family family;
		font->GetFamilyAndStyle(&family, nullptr);
		fState.font.SetFamilyAndStyle(family, nullptr);
		fState.font.SetFace(font->Face());
	}
	if ((mask & B_FONT_FACE) != 0)
		fState.font.SetFace(font->Face());
	if ((mask & B_FONT_SIZE) != 0)
		fState.font.SetSize(font->Size());
	Invalidate();
}

void
BView::GetFont(BFont* font) const
{
	*font = fState.font;
}

void
BView::SetFontSize(float size)
{
	BFont font(fState.font);
	font.SetSize(size);
	SetFont(&font, B_FONT_SIZE);
}

void
BView::GetFontHeight(font_height* height) const
{
	fState.font.GetHeight(height);
}

float
BView::StringWidth(const char* string) const
{
	return fState.font.StringWidth(string);
}

float
BView::StringWidth(const char* string, int32 length) const
{
	return fState.font.StringWidth(string, length);
}

// A rectangle path between those edges (units), moved to the nearest whole
// device pixels, at least one wide and high: at a fractional scale, lines,
// bevels and fills stay crisp, and areas side by side still meet.
static void
PixelRectangle(cairo_t* cr, double left, double top, double right, double bottom)
{
	// An empty area adds nothing to the path, so the minimum of one pixel applies only to areas
	// that have some size.
	if (right <= left || bottom <= top)
		return;
	// Cairo keeps the surface's device scale apart from the transform, so it is multiplied in by
	// hand. At a scale of 1.5 the edges 0, 1 and 2 fall on the pixels 0, 2 and 3: neighbours round
	// their shared edge alike and leave no gap.
	double scaleX = 1, scaleY = 1;
	cairo_surface_get_device_scale(cairo_get_target(cr), &scaleX, &scaleY);
	cairo_user_to_device(cr, &left, &top);
	cairo_user_to_device(cr, &right, &bottom);
	double deviceLeft = std::round(left * scaleX), deviceTop = std::round(top * scaleY);
	double deviceRight = std::max(std::round(right * scaleX), deviceLeft + 1);
	double deviceBottom = std::max(std::round(bottom * scaleY), deviceTop + 1);
	left = deviceLeft / scaleX;
	top = deviceTop / scaleY;
	right = deviceRight / scaleX;
	bottom = deviceBottom / scaleY;
	cairo_device_to_user(cr, &left, &top);
	cairo_device_to_user(cr, &right, &bottom);
	cairo_rectangle(cr, left, top, right - left, bottom - top);
}

// Drawing. Outside Draw (a tracking loop drawing at once) each call gets a
// context of its own, clipped to the view, and the window shows the result
// after the batch.

cairo_t*
BView::BeginDrawing()
{
	// Inside Draw the context lent by DrawTree is used, already clipped to the dirty area and
	// shifted to this view.
	if (fCairo != nullptr)
		return fCairo;
	// Null means there is nothing to paint on, and callers must then return without EndDrawing.
	if (fWindow == nullptr || IsHidden())
		return nullptr;
	BRect visible = VisibleInWindow();
	if (!visible.IsValid())
		return nullptr;
	cairo_t* cr = cairo_create(fWindow->Layer()->Surface());
	// The right and bottom of a BRect name the last pixel inside it, hence the 1 added for the
	// outer edge. The clip is set before the shift because visible is in window coordinates.
	PixelRectangle(cr, visible.left, visible.top, visible.right + 1, visible.bottom + 1);
	cairo_clip(cr);
	BPoint origin = ConvertToWindow(B_ORIGIN);
	cairo_translate(cr, origin.x, origin.y);
	// The window is told the whole visible area, not just the part that the shape will cover.
	fWindow->_Drawn(visible);
	return cr;
}

void
BView::EndDrawing(cairo_t* cr)
{
	// DrawTree's context is only borrowed and has to survive; any other was created by
	// BeginDrawing and ends here.
	if (cr != fCairo)
		cairo_destroy(cr);
}

static void
SetColor(cairo_t* cr, rgb_color color, drawing_mode mode)
{
	// A colour's alpha counts only in B_OP_ALPHA; in every other mode the colour is painted
	// opaque.
	double alpha = mode == B_OP_ALPHA ? color.alpha / 255.0 : 1.0;
	cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0, alpha);
}

static bool
IsSolid(const pattern& p, uint8 value)
{
	for (uint8 row : p.data) {
		if (row != value)
			return false;
	}
	return true;
}

// Solid patterns are plain colours; others an 8x8 tile of high and low.
void
BView::SetSource(cairo_t* cr, const pattern& p)
{
	if (IsSolid(p, 0xff)) {
		SetColor(cr, fState.high, fState.mode);
		return;
	}
	if (IsSolid(p, 0)) {
		SetColor(cr, fState.low, fState.mode);
		return;
	}
	cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
	// Cairo requires a flush before its pixels are written directly and mark_dirty afterwards.
	cairo_surface_flush(tile);
	unsigned char* data = cairo_image_surface_get_data(tile);
	int stride = cairo_image_surface_get_stride(tile);
	for (int y = 0; y < 8; y++) {
		for (int x = 0; x < 8; x++) {
			// The highest bit is the leftmost pixel: a row of 0xf0 gives four pixels of the high
			// colour, then four of the low. The tile is opaque in every drawing mode.
			rgb_color c = (p.data[y] & (0x80 >> x)) != 0 ? fState.high : fState.low;
			reinterpret_cast<uint32*>(data + y * stride)[x] =
				0xff000000u | (c.red << 16) | (c.green << 8) | c.blue;
		}
	}
	cairo_surface_mark_dirty(tile);
	cairo_pattern_t* source = cairo_pattern_create_for_surface(tile);
	cairo_pattern_set_extend(source, CAIRO_EXTEND_REPEAT);
	cairo_pattern_set_filter(source, CAIRO_FILTER_NEAREST);
	// The tile stays aligned to the window, whatever the view's origin.
	cairo_matrix_t matrix;
	cairo_get_matrix(cr, &matrix);
	cairo_matrix_t tileMatrix;
	// The pattern matrix leads from view to tile coordinates, so adding the view's origin gives
	// window positions: with the origin at (10, 3), the view's corner takes the tile's pixel (2,
	// 3).
	cairo_matrix_init_translate(&tileMatrix, matrix.x0, matrix.y0);
	cairo_pattern_set_matrix(source, &tileMatrix);
	cairo_set_source(cr, source);
	// The context holds its own reference to the source, and the source one to the tile, so both
	// can be let go here.
	cairo_pattern_destroy(source);
	cairo_surface_destroy(tile);
}

void
BView::StrokeLine(BPoint end, const pattern& p)
{
	StrokeLine(fState.pen, end, p);
}

void
BView::StrokeLine(BPoint start, BPoint end, const pattern& p)
{
	// The pen moves even when nothing can be drawn, so a chain of lines continues from the right
	// point.
	fState.pen = end;
	cairo_t* cr = BeginDrawing();
	if (cr == nullptr)
		return;
	SetSource(cr, p);
	if (start.x == end.x || start.y == end.y) {
		// The pixels of the line, as a square-capped stroke through their middles covers them.
		double half = fState.penSize / 2;
		// With a pen of 1, a line from (2, 5) to (6, 5) fills x from 2 to 7 and y from 5 to 6,
		// five pixels with both ends included. Equal points give a dot of the pen's size.
		PixelRectangle(cr, std::min(start.x, end.x) + 0.5 - half,
			std::min(start.y, end.y) + 0.5 - half, std::max(start.x, end.x) + 0.5 + half,
			std::max(start.y, end.y) + 0.5 + half);
		cairo_fill(cr);
		EndDrawing(cr);
		return;
	}
	cairo_set_line_width(cr, fState.penSize);
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
	cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
	cairo_move_to(cr, start.x + 0.5, start.y + 0.5);
	cairo_line_to(cr, end.x + 0.5, end.y + 0.5);
	cairo_stroke(cr);
	// The context may be the one shared by the whole Draw call, so the smoothing turned off for
	// slanted lines is set back for what follows.
	cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
	EndDrawing(cr);
}

void
BView::StrokeRect(BRect rect, const pattern& p)
{
	cairo_t* cr = BeginDrawing();
	if (cr == nullptr || !rect.IsValid()) {
		if (cr != nullptr)
			EndDrawing(cr);
		return;
	}
	// Its four one-unit sides, each on whole device pixels.
	SetSource(cr, p);
	double left = rect.left, top = rect.top, right = rect.right + 1, bottom = rect.bottom + 1;
	// The pen size plays no part here. All four sides go into one path and one fill, so the
	// corners where they overlap are painted once, which matters with a translucent colour.
	PixelRectangle(cr, left, top, right, top + 1);
	PixelRectangle(cr, left, bottom - 1, right, bottom);
	PixelRectangle(cr, left, top, left + 1, bottom);
	PixelRectangle(cr, right - 1, top, right, bottom);
	cairo_fill(cr);
	EndDrawing(cr);
}

void
BView::FillRect(BRect rect, const pattern& p)
{
	cairo_t* cr = BeginDrawing();
	if (cr == nullptr)
		return;
	if (rect.IsValid()) {
		SetSource(cr, p);
		// Both ends are included: (0, 0, 9, 9) fills ten by ten units.
		PixelRectangle(cr, rect.left, rect.top, rect.right + 1, rect.bottom + 1);
		cairo_fill(cr);
	}
	EndDrawing(cr);
}

// A rounded rectangle path through the given box (pixel edges).
static void
RoundRectPath(cairo_t* cr, double left, double top, double right, double bottom, double xRadius,
	double yRadius)
{
	// Radii are cut to half the box so that opposite corners cannot overlap; a radius of zero or
	// less gives a plain rectangle.
	xRadius = std::min(xRadius, (right - left) / 2);
	yRadius = std::min(yRadius, (bottom - top) / 2);
	if (xRadius <= 0 || yRadius <= 0) {
		cairo_rectangle(cr, left, top, right - left, bottom - top);
		return;
	}
	cairo_new_sub_path(cr);
	// Centre, start angle and end angle of each corner, clockwise from the top right. Cairo joins
	// each arc to the one before with a straight line, and these lines form the sides.
	const double corners[4][4] = {
		{right - xRadius, top + yRadius, -M_PI / 2, 0},
		{right - xRadius, bottom - yRadius, 0, M_PI / 2},
		{left + xRadius, bottom - yRadius, M_PI / 2, M_PI},
		{left + xRadius, top + yRadius, M_PI, 3 * M_PI / 2},
	};
	for (const auto& corner : corners) {
		// A unit circle is scaled so that the two radii may differ. The scale is undone before the
		// caller strokes, or the pen would be stretched too.
		cairo_save(cr);
		cairo_translate(cr, corner[0], corner[1]);
		cairo_scale(cr, xRadius, yRadius);
		cairo_arc(cr, 0, 0, 1, corner[2], corner[3]);
		cairo_restore(cr);
	}
	cairo_close_path(cr);
}

void
BView::StrokeRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p)
{
	cairo_t* cr = BeginDrawing();
	if (cr == nullptr)
		return;
	SetSource(cr, p);
	cairo_set_line_width(cr, fState.penSize);
	// The path runs through the middles of the edge pixels, so a pen of 1 covers just those;
	// FillRoundRect follows the outer edges instead.
	RoundRectPath(cr, rect.left + 0.5, rect.top + 0.5, rect.right + 0.5, rect.bottom + 0.5, xRadius,
		yRadius);
	cairo_stroke(cr);
	EndDrawing(cr);
}

void
BView::FillRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p)
{
	cairo_t* cr = BeginDrawing();
	if (cr == nullptr)
		return;
	SetSource(cr, p);
	RoundRectPath(cr, rect.left, rect.top, rect.right + 1, rect.bottom + 1, xRadius, yRadius);
	cairo_fill(cr);
	EndDrawing(cr);
}

static void
EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry)
{
	// A scale of zero would put the cairo context into an error state and stop all later drawing
	// on it.
	if (rx <= 0 || ry <= 0)
		return;
	cairo_save(cr);
	cairo_translate(cr, cx, cy);
	cairo_scale(cr, rx, ry);
	cairo_new_sub_path(cr);
	cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
	cairo_restore(cr);
}

void
BView::StrokeEllipse(BRect rect, const pattern& p)
{
	StrokeEllipse(BPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2),
		rect.Width() / 2, rect.Height() / 2, p);
}

void
BView::StrokeEllipse(BPoint center, float xRadius, float yRadius, const pattern& p)
{
	cairo_t* cr = BeginDrawing();
	if (cr == nullptr)
		return;
	SetSource(cr, p);
	cairo_set_line_width(cr, fState.penSize);
	EllipsePath(cr, center.x + 0.5, center.y + 0.5, xRadius, yRadius);
	cairo_stroke(cr);
	EndDrawing(cr);
}

void
BView::FillEllipse(BRect rect, const pattern& p)
{
	FillEllipse(BPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2),
		rect.Width() / 2, rect.Height() / 2, p);
}

void
BView::FillEllipse(BPoint center, float xRadius, float yRadius, const pattern& p)
{
	cairo_t* cr = BeginDrawing();
	if (cr == nullptr)
		return;
	SetSource(cr, p);
	// The added half unit makes the fill reach the outer edge of a stroke with a pen of 1: for (0,
	// 0, 9, 9) the centre is 5 and the radius 5, so both cover 0 to 10.
	EllipsePath(cr, center.x + 0.5, center.y + 0.5, xRadius + 0.5, yRadius + 0.5);
	cairo_fill(cr);
	EndDrawing(cr);
}

void
BView::StrokeTriangle(BPoint a, BPoint b, BPoint c, const pattern& p)
{
	cairo_t* cr = BeginDrawing();
	if (cr == nullptr)
		return;
	SetSource(cr, p);
	cairo_set_line_width(cr, fState.penSize);
	cairo_move_to(cr, a.x + 0.5, a.y + 0.5);
	cairo_line_to(cr, b.x + 0.5, b.y + 0.5);
	cairo_line_to(cr, c.x + 0.5, c.y + 0.5);
	cairo_close_path(cr);
	cairo_stroke(cr);
	EndDrawing(cr);
}

void
BView::FillTriangle(BPoint a, BPoint b, BPoint c, const pattern& p)
{
	cairo_t* cr = BeginDrawing();
	if (cr == nullptr)
		return;
	SetSource(cr, p);
	cairo_move_to(cr, a.x + 0.5, a.y + 0.5);
	cairo_line_to(cr, b.x + 0.5, b.y + 0.5);
	cairo_line_to(cr, c.x + 0.5, c.y + 0.5);
	cairo_close_path(cr);
	// The corners lie in the middles of their pixels, so the fill alone would miss the outer half
	// of the edges; the stroke along the same path adds it.
	cairo_fill_preserve(cr);
	cairo_set_line_width(cr, 1);
	cairo_stroke(cr);
	EndDrawing(cr);
}

// Nothing is collected: AddLine strokes each line at once, so the calls around it have no work to
// do.
void
BView::BeginLineArray(int32)
{
}

void
BView::AddLine(BPoint start, BPoint end, rgb_color color)
{
	// StrokeLine takes its colours from the state, so the high colour is swapped for the one call.
	// The pen is left at the line's end.
	rgb_color high = fState.high;
	fState.high = color;
	StrokeLine(start, end);
	fState.high = high;
}

void
BView::EndLineArray()
{
}

void
BView::DrawString(const char* string)
{
	DrawString(string, fState.pen);
}

void
BView::DrawString(const char* string, BPoint where)
{
	DrawString(string, string != nullptr ? (int32)strlen(string) : 0, where);
}

// The baseline is the row of pixels the letters stand on.
void
BView::DrawString(const char* string, int32 length, BPoint where)
{
	if (string == nullptr || length <= 0)
		return;
	// Stops at a terminating zero when length reaches beyond it.
	std::string text(string, strnlen(string, length));
	// The pen ends after the text even when nothing can be painted, so DrawString calls without a
	// position continue the line.
	fState.pen = BPoint(where.x + fState.font.StringWidth(text.c_str()), where.y);
	cairo_t* cr = BeginDrawing();
	if (cr == nullptr)
		return;
	SetColor(cr, fState.high, fState.mode);
	cairo_set_scaled_font(cr, fState.font.ScaledFont());
	// Cairo's baseline is an edge, not a row: for y 12 the letters stand on the lower edge of row
	// 12, which is 13.
	cairo_move_to(cr, where.x, where.y + 1);
	cairo_show_text(cr, text.c_str());
	EndDrawing(cr);
}

void
BView::Invalidate()
{
	Invalidate(Bounds());
}

void
BView::Invalidate(BRect rect)
{
	if (fWindow == nullptr)
		return;
	BRect inWindow = rect.OffsetByCopy(ConvertToWindow(B_ORIGIN));
	// The rectangle is cut to the visible part, so a view cannot mark areas outside its ancestors.
	fWindow->_Invalidate(inWindow & VisibleInWindow());
}

// The update pass: this view, then its children on top, each clipped to its
// visible part of the dirty area.
void
BView::DrawTree(cairo_t* cr, BRect dirty)
{
	if (fHideLevel > 0)
		return;
	// Children never show outside their parent, so a view without a dirty part ends the pass for
	// its whole subtree.
	BRect area = VisibleInWindow() & dirty;
	if (!area.IsValid())
		return;
	cairo_save(cr);
	PixelRectangle(cr, area.left, area.top, area.right + 1, area.bottom + 1);
	cairo_clip(cr);
	BPoint origin = ConvertToWindow(B_ORIGIN);
	cairo_translate(cr, origin.x, origin.y);
	BRect local = area.OffsetByCopy(-origin.x, -origin.y);
	// With a transparent view colour, what the parent painted stays as the background.
	if (fViewColor != B_TRANSPARENT_COLOR) {
		SetColor(cr, fViewColor, B_OP_COPY);
		PixelRectangle(cr, local.left, local.top, local.right + 1, local.bottom + 1);
		cairo_fill(cr);
	}
	if ((fFlags & B_WILL_DRAW) != 0) {
		// Set only while Draw runs, so that drawing calls at other times make a context of their
		// own.
		fCairo = cr;
		Draw(local);
		fCairo = nullptr;
	}
	// Children work out clip and shift from window coordinates, so this view's must be undone
	// before they draw.
	cairo_restore(cr);
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->DrawTree(cr, dirty);
}

// The deepest visible view at where (window coordinates).
BView*
BView::ViewAt(BPoint where)
{
	if (fHideLevel > 0 || !VisibleInWindow().Contains(where))
		return nullptr;
	// Goes backwards because later children are drawn on top and must be hit first. A child is
	// found only where its parent is visible too.
	for (size_t i = fChildren.size(); i-- > 0;) {
		if (BView* found = fChildren[i]->ViewAt(where))
			return found;
	}
	return this;
}

// A hidden view keeps pulses from its whole subtree, while a view that merely lacks B_PULSE_NEEDED
// still passes them on.
void
BView::PulseTree()
{
	if (fHideLevel > 0)
		return;
	if ((fFlags & B_PULSE_NEEDED) != 0)
		Pulse();
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->PulseTree();
}

void
BView::WindowActivatedTree(bool active)
{
	// Unlike pulses, this reaches hidden views too, so their idea of the window's state stays
	// current.
	WindowActivated(active);
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->WindowActivatedTree(active);
}

// Appends in tree order, a parent before its children, and leaves out hidden subtrees.
void
BView::CollectNavigable(std::vector<BView*>* views)
{
	if (fHideLevel > 0)
		return;
	if ((fFlags & B_NAVIGABLE) != 0)
		views->push_back(this);
	for (BView* child : fChildren)
		child->CollectNavigable(views);
}

// Finds the nearest ancestor with B_NAVIGABLE_JUMP; the view's own flag is not looked at. Null
// means it belongs to no such group.
BView*
BView::JumpGroup() const
{
	for (const BView* view = fParent; view != nullptr; view = view->fParent) {
		if ((view->fFlags & B_NAVIGABLE_JUMP) != 0)
			return const_cast<BView*>(view);
	}
	return nullptr;
}

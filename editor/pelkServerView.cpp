/*
 * Builds the server editor's form in code at fixed positions and answers questions about its
 * menus. The constructor settles the vertical shift first, then builds the server box, the options
 * box and the buttons, which all use it. The controls' messages go to the window, which reads and
 * fills the public controls itself and calls back the update methods to enable fields. Those
 * methods read the controls' present state and keep none of their own, so they can be called again
 * at no cost.
 */
#include "pelkServerView.h"

#include "PassControl.h"
#include "intervalSlider.h"

#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <RadioButton.h>
#include <TextControl.h>

#include <cstring>

namespace {

const uint32 kBoxFlags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP;

// The optional "Name" field at the top moves everything below it down.
const float kNameHeight = 25;

// The entries of the "Security" field, in menu order, and the settings
// value of each; the first is the default.
const struct {
	const char* label;
	const char* value;
} kSecurities[] = {
	{"TLS", "tls"},
	{"STARTTLS", "starttls"},
	{"None", "none"},
};

// The entries of the "Sign-in" field and their settings values; the
// first is the default.
const struct {
	const char* label;
	const char* value;
} kSignIns[] = {
	{"Password", "password"},
	{"Browser", "browser"},
	{"Command", "command"},
};

// The entry of TABLE whose value is VALUE; 0 when none is.
template <typename Table>
int32
indexOf(const Table& table, const char* value)
{
	int32 count = (int32)(sizeof table / sizeof table[0]);
	for (int32 i = 0; i < count; i++) {
		if (strcmp(table[i].value, value) == 0)
			return i;
	}
	return 0;
}

BBox*
makeBox(BRect frame, const char* label)
{
	BBox* box = new BBox(frame, NULL, B_FOLLOW_LEFT | B_FOLLOW_TOP, kBoxFlags, B_FANCY_BORDER);
	box->SetLabel(label);
	return box;
}

}  // namespace

// The shift is 25 without accounts and 50 with them. It must be set before the build calls, and
// accountField must start as NULL because buildAccountField runs only when there are accounts.
pelkServerView::pelkServerView(BRect frame, const char* name,
	const std::vector<LayerOnlineAccount>& accounts)
	: BView(frame, name, 0, B_WILL_DRAW),
	  accountField(NULL),
	  fShift(kNameHeight + (accounts.empty() ? 0 : kAccountHeight))
{
	SetViewColor(216, 216, 216, 255);
	buildServerBox(accounts);
	buildOptionsBox();
	buildButtons();
}

// The box owns the control once it is added; the returned pointer is only for later access. Fields
// given the same divider have their text areas lined up.
BTextControl*
pelkServerView::addTextField(BBox* box, BRect frame, const char* label, float divider, uint32 code)
{
	BTextControl* control = new BTextControl(frame, "", label, "", new BMessage(code),
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	control->SetDivider(divider);
	box->AddChild(control);
	return control;
}

void
pelkServerView::buildServerBox(const std::vector<LayerOnlineAccount>& accounts)
{
	BBox* box = makeBox(BRect(5, 5, 195, 305 + fShift), "Server Information");
	AddChild(box);
	// The name stays at the top, so its frame is not shifted. Children are added from top to
	// bottom, which is also the order in which Tab visits them.
	nameControl = addTextField(box, BRect(5, 25, 185, 45), "Name", 50, 'MbNm');
	if (!accounts.empty())
		buildAccountField(box, accounts);
	hostControl =
		addTextField(box, BRect(5, 25, 185, 35).OffsetByCopy(0, fShift), "Server", 50, 'HtNm');
	userControl =
		addTextField(box, BRect(5, 50, 185, 70).OffsetByCopy(0, fShift), "Username", 50, 'UsrN');
	passControl = new PassControl(BRect(5, 75, 185, 95).OffsetByCopy(0, fShift), "", "Password", "",
		new BMessage('Pswd'));
	// Replaces the divider that PassControl fits to its own label, so that the password lines up
	// with the fields around it.
	passControl->SetDivider(50);
	box->AddChild(passControl);

	// The two radio buttons get a parent of their own, since turning one on turns off its
	// siblings. The colour repeats the form's, as a plain view would be white.
	BView* protocolView = new BView(BRect(5, 100, 185, 120).OffsetByCopy(0, fShift), "", 0, 0);
	protocolView->SetViewColor(216, 216, 216, 255);
	pop3Button = new BRadioButton(BRect(15, 0, 100, 20), "", "POP3", new BMessage('POP3'),
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	imapButton = new BRadioButton(BRect(105, 0, 180, 20), "", "IMAP", new BMessage('IMAP'),
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	protocolView->AddChild(pop3Button);
	protocolView->AddChild(imapButton);
	pop3Button->SetValue(1);
	box->AddChild(protocolView);
	buildSecurityField(box);
	foldersControl =
		addTextField(box, BRect(5, 150, 185, 170).OffsetByCopy(0, fShift), "Folders", 50, 'Fldr');
	// Needs both imapButton and foldersControl to exist. POP3 is on at this point, so "Folders"
	// starts disabled.
	updateFoldersField();
	previewBox = new BCheckBox(BRect(5, 175, 185, 195).OffsetByCopy(0, fShift), "",
		"Show senders and subjects", new BMessage('Prvw'));
	previewBox->SetValue(B_CONTROL_ON);
	box->AddChild(previewBox);
	keepNewBox = new BCheckBox(BRect(5, 200, 185, 220).OffsetByCopy(0, fShift), "",
		"Keep mail new until seen", new BMessage('KpNw'));
	keepNewBox->SetValue(B_CONTROL_ON);
	box->AddChild(keepNewBox);
	// Must come after passControl is made: it ends by enabling or disabling that field too.
	buildSignInFields(box);
}

void
pelkServerView::buildSignInFields(BBox* box)
{
	BPopUpMenu* menu = new BPopUpMenu("Sign-in");
	// Items are added in table order, so an item's place in the menu is also its index in
	// kSignIns; signIn and setSignIn rely on this.
	for (const auto& entry : kSignIns)
		menu->AddItem(new BMenuItem(entry.label, new BMessage('SgIn')));
	menu->ItemAt(0)->SetMarked(true);
	signInField = new BMenuField(BRect(5, 225, 185, 245).OffsetByCopy(0, fShift), "", "Sign-in",
		menu, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	signInField->SetDivider(50);
	box->AddChild(signInField);
	tokenCommandControl =
		addTextField(box, BRect(5, 250, 185, 270).OffsetByCopy(0, fShift), "Token", 50, 'TkCm');
	signInButton =
		new BButton(BRect(105, 275, 185, 295).OffsetByCopy(0, fShift), "", "Sign In\xE2\x80\xA6",
			new BMessage('SgBt'), B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	box->AddChild(signInButton);
	updateSignInFields();
}

const char*
pelkServerView::signIn() const
{
	// With nothing marked the index is not positive, and the first entry is used. The returned
	// string is a constant of the table, so the caller must not free it.
	int32 marked = signInField->Menu()->IndexOf(signInField->Menu()->FindMarked());
	return kSignIns[marked > 0 ? marked : 0].value;
}

void
pelkServerView::setSignIn(const char* signIn)
{
	// Marking an item from code sends no 'SgIn' message, so the dependent fields are updated here
	// directly.
	signInField->Menu()->ItemAt(indexOf(kSignIns, signIn))->SetMarked(true);
	updateSignInFields();
}

void
pelkServerView::updateSignInFields()
{
	const char* chosen = signIn();
	// A disabled "Sign-in" (an online account's mailbox) leaves none of them.
	bool own = signInField->IsEnabled();
	// At most one of the three is enabled: "command" leaves only the token field, for example.
	// Call this again after enabling or disabling signInField, as that alone does not change them.
	passControl->SetEnabled(own && strcmp(chosen, "password") == 0);
	tokenCommandControl->SetEnabled(own && strcmp(chosen, "command") == 0);
	signInButton->SetEnabled(own && strcmp(chosen, "browser") == 0);
}

// The items' messages carry their position in the menu ("index", as every
// menu item's): "None" first, then the accounts in the list's order.
void
pelkServerView::buildAccountField(BBox* box, const std::vector<LayerOnlineAccount>& accounts)
{
	BPopUpMenu* menu = new BPopUpMenu("Account");
	menu->AddItem(new BMenuItem("None", new BMessage('Acct')));
	for (const LayerOnlineAccount& account : accounts)
		menu->AddItem(new BMenuItem(account.Label().String(), new BMessage('Acct')));
	menu->ItemAt(0)->SetMarked(true);
	// Moved by the name's height only, because this field is what the rest of fShift makes room
	// for: it starts at 50 and "Server" below it at 75.
	accountField = new BMenuField(BRect(5, 25, 185, 45).OffsetByCopy(0, kNameHeight), "", "Account",
		menu, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	accountField->SetDivider(50);
	box->AddChild(accountField);
}

void
pelkServerView::buildSecurityField(BBox* box)
{
	BPopUpMenu* menu = new BPopUpMenu("Security");
	// Same order as kSecurities, so that menu positions serve as table indexes in security and
	// setSecurity.
	for (const auto& entry : kSecurities)
		menu->AddItem(new BMenuItem(entry.label, new BMessage('Secu')));
	menu->ItemAt(0)->SetMarked(true);
	securityField = new BMenuField(BRect(5, 125, 185, 145).OffsetByCopy(0, fShift), "", "Security",
		menu, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	securityField->SetDivider(50);
	box->AddChild(securityField);
}

const char*
pelkServerView::security() const
{
	int32 marked = securityField->Menu()->IndexOf(securityField->Menu()->FindMarked());
	return kSecurities[marked > 0 ? marked : 0].value;
}

void
pelkServerView::setSecurity(const char* security)
{
	securityField->Menu()->ItemAt(indexOf(kSecurities, security))->SetMarked(true);
}

// Setting the radio buttons from code sends no message, so whoever does it must call this
// afterwards.
void
pelkServerView::updateFoldersField()
{
	foldersControl->SetEnabled(imapButton->Value() != 0);
}

void
pelkServerView::buildOptionsBox()
{
	// Only the box is shifted; its children are placed relative to it. With accounts the server
	// box ends at 355 and this one starts at 365.
	BBox* box = makeBox(BRect(5, 315, 195, 460).OffsetByCopy(0, fShift), "Options");
	AddChild(box);
	freqSlider = new intervalSlider(BRect(5, 15, 185, 45), "Frequency", new BMessage('Tmer'));
	freqSlider->SetHashMarks(B_HASH_MARKS_BOTTOM);
	// Seven marks split the slider's range of 1 to 61 into six steps of 10: 1, 11, 21 and so on to
	// 61.
	freqSlider->SetHashMarkCount(7);
	freqSlider->SetLimitLabels("1 Min", "1 Hour");
	box->AddChild(freqSlider);

	soundControl = addTextField(box, BRect(5, 75, 160, 95), "Audio Alert", 55, 'Sond');
	BButton* browse = new BButton(BRect(165, 75, 185, 95), "", "...", new BMessage('SdEt'),
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	browse->ResizeTo(20, 20);
	box->AddChild(browse);
	commandControl = addTextField(box, BRect(5, 105, 185, 125), "Command", 55, 'Cmnd');
}

void
pelkServerView::buildButtons()
{
	// The buttons are children of the form itself, not of a box, so each needs the shift.
	BButton* ok = new BButton(BRect(70, 470, 120, 490).OffsetByCopy(0, fShift), "", "Ok",
		new BMessage('OkBt'), B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	ok->MakeDefault(true);
	AddChild(ok);
	AddChild(new BButton(BRect(133, 470, 195, 490).OffsetByCopy(0, fShift), "", "Cancel",
		new BMessage('Cncl'), B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE));
}

// The focus can be set only once the view belongs to a window, so this cannot be done in the
// constructor.
void
pelkServerView::AttachedToWindow()
{
	nameControl->MakeFocus(true);
}

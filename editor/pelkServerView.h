// pelkServerView: the form of the server editor: the mailbox's optional
// name, the desktop's online account (only when there are accounts to
// offer), server, user name, password, protocol (POP3 or IMAP), security,
// the IMAP folders watched, whether previews of new messages are shown and
// whether new mail is kept new until seen, sign-in (the password, a
// browser sign-in, or a command that prints a token, with that command),
// check interval, alert sound and command.
#ifndef PELK_SERVER_VIEW_H
#define PELK_SERVER_VIEW_H

#include <LayerOnlineAccounts.h>
#include <View.h>

#include <vector>

class BBox;
class BButton;
class BCheckBox;
class BMenuField;
class BRadioButton;
class BSlider;
class BTextControl;
class PassControl;

class pelkServerView : public BView {
public:
	// With accounts, the form begins with the "Account" field ("None",
	// then one item per account) and is kAccountHeight taller.
	pelkServerView(BRect frame, const char* name,
		const std::vector<LayerOnlineAccount>& accounts = {});

	static constexpr float kAccountHeight = 25;

	void AttachedToWindow() override;

	BTextControl* nameControl;
	BTextControl* hostControl;
	BTextControl* userControl;
	PassControl* passControl;
	BRadioButton* pop3Button;
	BRadioButton* imapButton;
	BSlider* freqSlider;
	BTextControl* soundControl;
	BTextControl* commandControl;
	BMenuField* securityField;
	BTextControl* foldersControl;  // names separated by commas (folderList)
	BMenuField* accountField;      // NULL when no accounts were offered
	BCheckBox* previewBox;
	BCheckBox* keepNewBox;
	BMenuField* signInField;
	BTextControl* tokenCommandControl;
	BButton* signInButton;

	// The mailbox security chosen in the "Security" field: "tls",
	// "starttls" or "none".
	const char* security() const;
	// Marks the field's entry for security; an unknown one shows "TLS".
	void setSecurity(const char* security);
	// The sign-in chosen: "password", "browser" or "command".
	const char* signIn() const;
	// Marks the sign-in (unknown: "Password") and enables the fields it uses.
	void setSignIn(const char* signIn);
	// Enables the password, the token command and "Sign In…" as the chosen
	// sign-in uses them, none while "Sign-in" is disabled.
	void updateSignInFields();
	// Enables "Folders" for an IMAP mailbox only: POP3 has no folders.
	void updateFoldersField();

private:
	void buildServerBox(const std::vector<LayerOnlineAccount>& accounts);
	void buildAccountField(BBox* box, const std::vector<LayerOnlineAccount>& accounts);
	void buildSecurityField(BBox* box);
	void buildSignInFields(BBox* box);
	void buildOptionsBox();
	void buildButtons();
	BTextControl* addTextField(BBox* box, BRect frame, const char* label, float divider,
		uint32 code);

	float fShift;  // how far the fields below the name and account fields moved down
};

#endif

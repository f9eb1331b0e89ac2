// pelkServerView: the form of the server editor: the mailbox's optional
// name, server, user name, password, protocol (POP3 or IMAP), security,
// check interval, alert sound and command.
#ifndef PELK_SERVER_VIEW_H
#define PELK_SERVER_VIEW_H

#include <View.h>

class BBox;
class BMenuField;
class BRadioButton;
class BSlider;
class BTextControl;
class PassControl;

class pelkServerView : public BView {
public:
	pelkServerView(BRect frame, const char* name);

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

	// The mailbox security chosen in the "Security" field: "tls",
	// "starttls" or "none".
	const char* security() const;
	// Marks the field's entry for security; an unknown one shows "TLS".
	void setSecurity(const char* security);

private:
	void buildServerBox();
	void buildSecurityField(BBox* box);
	void buildOptionsBox();
	void buildButtons();
	BTextControl* addTextField(BBox* box, BRect frame, const char* label, float divider,
		uint32 code);
};

#endif

/*
 * Builds a modal message box from the script's integer codes and turns the GTK response back into
 * one of the script's integers. The two static converters run in the constructor's initialiser
 * list, before the dialog exists, and run hides the box before it translates the answer.
 */
#include "windows/velmor_message_dialog.h"

#include "scripting/lua_message.h"

using namespace LuaDialog;

Gtk::MessageType
Message::to_gtk_mt (int t)
{
	switch (t) {
		case Warning: return Gtk::MESSAGE_WARNING;
		case Question: return Gtk::MESSAGE_QUESTION;
		case Error: return Gtk::MESSAGE_ERROR;
		// Info and any unknown number end here, so 7 gives a plain information box instead of an
		// error.
		default: return Gtk::MESSAGE_INFO;
	}
}

Gtk::ButtonsType
Message::to_gtk_bt (int b)
{
	switch (b) {
		case Close: return Gtk::BUTTONS_CLOSE;
		case Cancel: return Gtk::BUTTONS_CANCEL;
		case Yes_No: return Gtk::BUTTONS_YES_NO;
		case OK_Cancel: return Gtk::BUTTONS_OK_CANCEL;
		default: return Gtk::BUTTONS_OK;
	}
}

Message::Message (std::string const& title, std::string const& text, int message_type, int buttons)
	: _dialog (new VelmorMessageDialog (text, true, to_gtk_mt (message_type), to_gtk_bt (buttons), true))
{
	_dialog->set_title (title);
}

Message::~Message ()
{
}

int
Message::run ()
{
	/* the splash goes out of the way while the box runs (the dialog's own run does that) */
	const int r = _dialog->run ();
	_dialog->hide ();
	switch (r) {
		case Gtk::RESPONSE_OK: return ROK;
		case Gtk::RESPONSE_CANCEL: return RCancel;
		case Gtk::RESPONSE_CLOSE: return RClose;
		case Gtk::RESPONSE_YES: return RYes;
		case Gtk::RESPONSE_NO: return RNo;
		// Any other response, such as GTK's delete event, becomes -1.
		default: return RNone;
	}
}

#pragma once

/* The message box scripts show (LuaDialog.Message): a title, a text in
 * markup, a kind of message and a set of buttons; run answers with the
 * button pressed as one of the script constants LuaDialog.Response. */

#include <memory>
#include <string>

#include <gtkmm/messagedialog.h>

class VelmorMessageDialog;

namespace LuaDialog {

// Made by a script through LuaDialog.Message and kept alive by the script's
// reference; run is modal and runs in the GUI thread.
class Message
{
public:
	enum MessageType { Info = 0, Warning = 1, Question = 2, Error = 3 };
	enum ButtonType { OK = 0, Close = 1, Cancel = 2, Yes_No = 3, OK_Cancel = 4 };
	/* what run answers (LuaDialog.Response) */
	enum Response { ROK = 0, RCancel = 1, RClose = 2, RYes = 3, RNo = 4, RNone = -1 };

	Message (std::string const& title, std::string const& text, int message_type, int buttons);
	~Message ();

	int run ();

	static Gtk::MessageType to_gtk_mt (int);
	static Gtk::ButtonsType to_gtk_bt (int);
	/* the dialog, for tests */
	VelmorMessageDialog& dialog () { return *_dialog; }

private:
	std::unique_ptr<VelmorMessageDialog> _dialog;
};

} // namespace LuaDialog

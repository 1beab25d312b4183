/*
 * Carries a dialog from construction, where it enters the window manager's list, through show and
 * response to destruction, where it leaves that list. The splash screen follows one flag: showing
 * sets it, and response, unmapping and destruction go through the same undo step, which acts only
 * once.
 */
#include "zedor2ezu/keyboard.h"

#include "velmor/util/velmor.h"

#include "app_hooks/gui_shell.h"
#include "windows/keyboard_focus.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "windows/velmor_dialog.h"
#include "windows/window_manager.h"

VelmorDialog::VelmorDialog (std::string const& title, bool modal, bool use_separator)
	: KeyboardTracked<Gtk::Dialog> (title, modal, use_separator)
	, _ui_sensitive (true)
	, _proxy (nullptr)
	, _splash_pushed (false)
	, _idle_allowed (true)
{
	init ();
	set_position (UIConfiguration::instance ().get_default_window_position ());
}

VelmorDialog::VelmorDialog (Gtk::Window& parent, std::string const& title, bool modal, bool use_separator)
	: KeyboardTracked<Gtk::Dialog> (title, parent, modal, use_separator)
	, _ui_sensitive (true)
	, _proxy (nullptr)
	, _splash_pushed (false)
	, _idle_allowed (true)
{
	init ();
	set_position (Gtk::WIN_POS_CENTER_ON_PARENT);
	set_transient_for (parent);
}

VelmorDialog::~VelmorDialog ()
{
	pop_splash ();

	if (Zedor2ezu::Keyboard::_the_keyboard) {
		Zedor2ezu::Keyboard::_the_keyboard->focus_out_window (nullptr, this);
	}

	// The list must drop the proxy before it is deleted, or it would keep a dangling pointer.
	WM::Manager::instance ().remove (_proxy);
	_proxy->forget_window ();
	delete _proxy;
	_proxy = nullptr;

	_session_connections.drop_connections ();
}

void
VelmorDialog::init ()
{
	VELMOR_UI_UTILS::setup_dialog_window (*this);

	GUIShell::CloseAllDialogs.connect (sigc::mem_fun (*this, &VelmorDialog::close_self));

	_proxy = new WM::ProxyTemporary (get_title (), this);
	WM::Manager::instance ().register_window (_proxy);
}

void
VelmorDialog::on_unmap ()
{
	VELMOR_UI_UTILS::keyboard_leave (this);
	pop_splash ();
	Gtk::Dialog::on_unmap ();
}

void
VelmorDialog::on_show ()
{
	Gtk::Dialog::on_show ();

	if (GUIShell::splash_exists ()) {
		GUIShell::splash_pop_back_for (*this);
		_splash_pushed = true;
	}

	_ui_sensitive = true;
}

void
VelmorDialog::on_response (int response_id)
{
	pop_splash ();
	hide ();
	// With the dialog already hidden, this lets the screen catch up before response handlers start
	// long work; other pending events can run here too.
	if (_idle_allowed) {
		VELMOR::GUIIdle (); /* EMIT SIGNAL */
	}
	Gtk::Dialog::on_response (response_id);
}

void
VelmorDialog::close_self ()
{
	hide ();
	// The qualified call skips this class's on_response, so no pending GUI work runs from inside
	// the close-all signal.
	Gtk::Dialog::on_response (Gtk::RESPONSE_CANCEL);
}

bool
VelmorDialog::on_delete_event (GdkEventAny*)
{
	hide ();
	return false;
}

void
VelmorDialog::pop_splash ()
{
	if (_splash_pushed) {
		// The splash may have been destroyed since it stepped back; the flag is cleared either
		// way.
		if (GUIShell::splash_exists ()) {
			GUIShell::splash_pop_front_for (*this);
		}
		_splash_pushed = false;
	}
}

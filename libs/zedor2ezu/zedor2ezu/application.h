#pragma once

#include <string>
#include <vector>

#include <glib-object.h>
#include <sigc++/signal.h>

namespace Gtk {
class MenuShell;
class Widget;
}

namespace Zedor2ezu {

/** The program as the desktop sees it.
 *
 *  On this platform the menu bar stays in the main window (set_menu_bar and the
 *  application-menu calls only record what they are given), "hide" iconifies every
 *  window, a SIGTERM or SIGINT asks the program to quit (ShouldQuit) instead of killing
 *  it, and ActivationChanged follows whether any window of the program has the focus. */
class Application
{
public:
	static Application* instance();

	/** Start-up is done: documents handed over before are announced now (ShouldLoad). */
	void ready();
	/** Undoes what instance() set up (signal handlers, focus hooks). */
	void cleanup();
	/** Iconifies every top-level window of the program. */
	void hide();

	void set_menu_bar(Gtk::MenuShell&);
	/** An application-menu group; items added to it are kept in `app_menu_items()`. */
	int add_app_menu_group();
	void add_app_menu_item(int group, Gtk::Widget* item);
	std::vector<Gtk::Widget*> const& app_menu_items() const { return _app_items; }

	/** Hands a document (a session path) to the program: announced through ShouldLoad,
	 *  at once after ready(), else when ready() comes. */
	void open_document(std::string const& path);

	/** The desktop (or a termination signal) asks the program to quit. */
	sigc::signal<void> ShouldQuit;
	/** The last quit request came from a termination signal (SIGTERM, SIGINT): nobody
	 *  may be at the screen to answer a question. */
	bool quit_requested_by_signal() const { return _quit_by_signal; }
	/** The desktop asks the program to open a document. */
	sigc::signal<void, std::string> ShouldLoad;
	/** The program became active (a window of it got the focus) or inactive. */
	sigc::signal<void, bool> ActivationChanged;

	bool active() const { return _active; }

private:
	Application();
	~Application() = default;

	static gboolean focus_hook(GSignalInvocationHint*, guint, GValue const*, gpointer);
	void check_activation();

	bool _ready;
	bool _active;
	bool _quit_by_signal = false;
	friend gboolean quit_signal_handler(gpointer);
	bool _check_queued;
	std::vector<std::string> _pending_documents;
	std::vector<Gtk::Widget*> _app_items;
	Gtk::MenuShell* _menu_bar;
	int _groups;
	gulong _focus_in_hook;
	gulong _focus_out_hook;
	guint _sigterm_source;
	guint _sigint_source;
};

} // namespace Zedor2ezu

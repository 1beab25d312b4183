#pragma once

#include <cstddef>
#include <iosfwd>
#include <list>
#include <string>

#include <glibmm/refptr.h>
#include <gtkmm/textbuffer.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "zelt/base_ui.h"
#include "zelt/transmitter.h"

namespace Gtk {
class Main;
class Widget;
class Window;
class TextView;
class ScrolledWindow;
}

namespace Zedor2ezu {

class Bindings;

/** A request to the GUI thread. */
struct UIRequest : public ZELT::BaseRequestObject {
	/** For ErrorMessage: the channel and the text of a message from another thread. */
	ZELT::Transmitter::Channel chn = ZELT::Transmitter::Info;
	std::string msg;
};

/** The GUI event loop: the toolkit's main loop, which also runs requests posted from
 *  other threads (call_slot), shows the messages of the message channels in a log
 *  window, and offers small services to every window (error pop-ups, tooltips, the
 *  style file).
 *
 *  One instance per program, made in the GUI thread; `theGtkUI` points at it. */
class UI : public ZELT::AbstractUI<UIRequest>
{
public:
	/** Starts the toolkit with the command line (which it may shorten) and makes the
	 *  calling thread the GUI thread. */
	UI(std::string const& application_name, std::string const& thread_name, int* argc, char*** argv);
	virtual ~UI();

	static UI* instance() { return theGtkUI; }
	static UI* theGtkUI;

	static uint32_t ErrorMessage;

	bool caller_is_ui_thread() const { return caller_is_self(); }

	/** Takes the message channels over from `old_receiver` (messages then go to the log
	 *  window), calls starting() once the loop runs, and runs the loop until quit().
	 *  Afterwards the channels go back to `old_receiver`. */
	void run(ZELT::Receiver& old_receiver);
	/** Leaves the loop (from the GUI thread). */
	void quit();
	bool loop_running() const { return _loop_running; }

	/** Called once the loop runs: 0 when start-up goes on (or is done), -1
	 *  when it cannot go on, after which start_failed() is called. */
	virtual int starting() { return 0; }
	/** Start-up could not go on: by default the loop ends. */
	virtual void start_failed() { quit(); }

	/** Runs waiting toolkit events and requests until none is left, or for at most
	 *  `timeout` seconds when it is above 0. */
	void flush_pending(float timeout = 0);

	/** Shows `text` (plain text, no markup) in an error message window; returns at once. */
	void popup_error(std::string const& text);

	/** Lines the log window keeps (older ones are dropped). */
	static size_t const max_log_lines = 10000;
	/** Error messages kept for dump_errors (older ones are dropped). */
	static size_t const max_errors = 1000;

	/** Error messages received so far (cleared by clear_errors()). */
	std::list<std::string> const& errors() const { return _errors; }
	/** Writes the collected error messages, one a line, the newest last; at most `limit`
	 *  (the newest ones) when it is above 0. */
	void dump_errors(std::ostream&, size_t limit = 0);
	void clear_errors() { _errors.clear(); }

	/** Shows or hides the log window. */
	void toggle_errors();
	void show_errors();
	void hide_errors();
	Gtk::Window* log_window() const { return _errors_window; }
	Glib::RefPtr<Gtk::TextBuffer> log_buffer() const { return _log_buffer; }

	/** Sets a widget's tooltip: markup when the text is valid markup, plain text
	 *  otherwise; an empty text removes it. */
	static void set_tip(Gtk::Widget& w, std::string const& tip);
	static void set_tip(Gtk::Widget& w, char const* tip);
	static void set_tip(Gtk::Widget* w, std::string const& tip);
	static void set_tip(Gtk::Widget* w, char const* tip);

	/** Reads a toolkit style (rc) file and applies it to every widget; `themechange`
	 *  tells that it replaces a style loaded before (theme_changed is emitted then). */
	bool load_rcfile(std::string const& path, bool themechange = false);
	sigc::signal<void> theme_changed;

	/** Shows one message in the log window: the prefix in `ptag`, the text in `mtag`. */
	virtual void display_message(char const* prefix, gint prefix_len,
	                             Glib::RefPtr<Gtk::TextBuffer::Tag> ptag,
	                             Glib::RefPtr<Gtk::TextBuffer::Tag> mtag,
	                             char const* msg);

	/** The binding set asked when no other set takes a key (kept by the program). */
	Bindings* global_bindings;

protected:
	void do_request(UIRequest*) override;
	/** A message of a channel, in the GUI thread. */
	virtual void process_message(ZELT::Transmitter::Channel, char const* msg);
	/** A fatal message: shown, then the loop is left. */
	virtual void handle_fatal(char const* msg);
	/** The log window was just made (once): a program hands the keys typed in it
	 *  to its own bindings here, as in its other windows. */
	virtual void log_window_made(Gtk::Window&) {}

	std::string _application_name;

private:
	class MessageReceiver;
	friend class MessageReceiver;

	void receive(ZELT::Transmitter::Channel, char const* msg);
	void keep_error(char const* msg);
	bool requests_ready(Glib::IOCondition);
	bool idle_start();
	void build_log_window();

	Gtk::Main* _main;
	MessageReceiver* _receiver;
	sigc::connection _request_watch;
	bool _loop_running;
	std::list<std::string> _errors;

	Gtk::Window* _errors_window;
	Gtk::ScrolledWindow* _errors_scroller;
	Gtk::TextView* _errors_view;
	Glib::RefPtr<Gtk::TextBuffer> _log_buffer;
	Glib::RefPtr<Gtk::TextBuffer::Tag> _error_ptag, _error_mtag;
	Glib::RefPtr<Gtk::TextBuffer::Tag> _warning_ptag, _warning_mtag;
	Glib::RefPtr<Gtk::TextBuffer::Tag> _info_ptag, _info_mtag;
	Glib::RefPtr<Gtk::TextBuffer::Tag> _debug_ptag, _debug_mtag;
};

/** Library set-up: message catalogue of this library from `localedir`. */
void init(char const* localedir);

} // namespace Zedor2ezu

#include "zedor2ezu/gtk_ui.h"

#include <chrono>
#include <cstring>
#include <iostream>
#include <libintl.h>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <glibmm/exceptionhandler.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "zedor2ezu/actions.h"

#include "i18n.h"

namespace Zedor2ezu {

UI* UI::theGtkUI = nullptr;
uint32_t UI::ErrorMessage = ZELT::RequestType::new_request_type();

void
init(char const* localedir)
{
	if (localedir) {
		bindtextdomain("zedor2ezu", localedir);
		bind_textdomain_codeset("zedor2ezu", "UTF-8");
	}
}

/* ------------------------------------------------------------ message receiver */

class UI::MessageReceiver : public ZELT::Receiver
{
public:
	explicit MessageReceiver(UI& ui) : _ui(ui) {}

protected:
	void receive(ZELT::Transmitter::Channel chn, char const* msg) override { _ui.receive(chn, msg); }

private:
	UI& _ui;
};

/* ------------------------------------------------------------ file choosers */

namespace {

/* A file chooser showing its "Recently Used" files (or a search's results)
 * takes the first key that asks for a typed location (Ctrl+L, "/", "~") only
 * to go back to browsing folders, and gives the keys after it to its list,
 * which drops them until the location entry comes with a second such key:
 * "/tmp/u8" typed key by key became "/u8". Before such a key reaches a
 * chooser in that state (no current folder) from outside a text field, the
 * chooser is taken back to browsing, so that the key itself opens the entry
 * and the keys after it go there. */
gboolean
chooser_location_key(GSignalInvocationHint*, guint n_values, GValue const* values, gpointer)
{
	if (n_values < 2) {
		return TRUE;
	}
	GObject* const o = static_cast<GObject*>(g_value_get_object(&values[0]));
	GdkEventKey const* const ev = static_cast<GdkEventKey const*>(g_value_get_boxed(&values[1]));
	if (!o || !ev || !GTK_IS_WINDOW(o) || ev->type != GDK_KEY_PRESS) {
		return TRUE;
	}
	bool const control = (ev->state & GDK_CONTROL_MASK) != 0;
	bool const location_key = (!control && (ev->keyval == GDK_slash || ev->keyval == GDK_KP_Divide || ev->keyval == GDK_asciitilde))
	                          || (control && (ev->keyval == GDK_l || ev->keyval == GDK_L));
	if (!location_key) {
		return TRUE;
	}
	GtkWidget* w = gtk_window_get_focus(GTK_WINDOW(o));
	if (!w || GTK_IS_EDITABLE(w)) {
		return TRUE;
	}
	/* the chooser's own implementation, the widget its key bindings are on */
	for (; w; w = gtk_widget_get_parent(w)) {
		if (GTK_IS_FILE_CHOOSER(w) && std::strcmp(G_OBJECT_TYPE_NAME(w), "GtkFileChooserDefault") == 0) {
			break;
		}
	}
	if (!w) {
		return TRUE;
	}
	gchar* const folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(w));
	if (!folder) {
		g_signal_emit_by_name(w, "location-popup", "");
	}
	g_free(folder);
	return TRUE;
}

void
keep_location_keys_of_file_choosers()
{
	static bool installed = false;
	if (installed) {
		return;
	}
	installed = true;
	g_type_class_unref(g_type_class_ref(GTK_TYPE_WINDOW));
	g_signal_add_emission_hook(g_signal_lookup("key-press-event", GTK_TYPE_WIDGET), 0, chooser_location_key, nullptr, nullptr);
}

} // namespace

/* ------------------------------------------------------------ construction */

UI::UI(std::string const& application_name, std::string const& thread_name, int* argc, char*** argv)
	: ZELT::AbstractUI<UIRequest>(thread_name)
	, global_bindings(nullptr)
	, _application_name(application_name)
	, _main(nullptr)
	, _receiver(nullptr)
	, _loop_running(false)
	, _errors_window(nullptr)
	, _errors_scroller(nullptr)
	, _errors_view(nullptr)
{
	_main = new Gtk::Main(argc, argv);
	Glib::set_application_name(application_name);

	/* An exception that escapes a handler of the GUI (a redraw, an event, a
	 * timer) is reported and only that handler's work is lost: ending the
	 * program there would take the session, and a running recording, with it. */
	Glib::add_exception_handler([]() {
		try {
			throw;
		} catch (Glib::Exception const& e) {
			ZELT::error << _("a handler of the GUI failed: ") << e.what() << endmsg;
		} catch (std::exception const& e) {
			ZELT::error << _("a handler of the GUI failed: ") << e.what() << endmsg;
		} catch (...) {
			ZELT::error << _("a handler of the GUI failed with an unknown error") << endmsg;
		}
	});

	theGtkUI = this;
	set_thread_self();
	ZELT::EventLoop::set_event_loop_for_thread(this);

	/* requests from other threads wake the main loop through the request channel */
	_request_watch = Glib::signal_io().connect(sigc::mem_fun(*this, &UI::requests_ready),
	                                           request_channel().selectable(),
	                                           Glib::IO_IN | Glib::IO_HUP | Glib::IO_ERR);

	ActionManager::init();
	keep_location_keys_of_file_choosers();

	_log_buffer = Gtk::TextBuffer::create();
	_error_ptag = _log_buffer->create_tag("error-prefix");
	_error_ptag->property_foreground() = "#e02020";
	_error_ptag->property_weight() = Pango::WEIGHT_BOLD;
	_error_mtag = _log_buffer->create_tag("error-text");
	_error_mtag->property_foreground() = "#e02020";
	_warning_ptag = _log_buffer->create_tag("warning-prefix");
	_warning_ptag->property_foreground() = "#d08000";
	_warning_ptag->property_weight() = Pango::WEIGHT_BOLD;
	_warning_mtag = _log_buffer->create_tag("warning-text");
	_warning_mtag->property_foreground() = "#d08000";
	_info_ptag = _log_buffer->create_tag("info-prefix");
	_info_ptag->property_weight() = Pango::WEIGHT_BOLD;
	_info_mtag = _log_buffer->create_tag("info-text");
	_debug_ptag = _log_buffer->create_tag("debug-prefix");
	_debug_ptag->property_foreground() = "#808080";
	_debug_mtag = _log_buffer->create_tag("debug-text");
	_debug_mtag->property_foreground() = "#808080";
}

UI::~UI()
{
	if (_receiver) {
		_receiver->hangup();
		delete _receiver;
		_receiver = nullptr;
	}
	_request_watch.disconnect();
	delete _errors_window;
	_errors_window = nullptr;
	if (theGtkUI == this) {
		theGtkUI = nullptr;
	}
	if (ZELT::EventLoop::get_event_loop_for_thread() == this) {
		ZELT::EventLoop::set_event_loop_for_thread(nullptr);
	}
	/* the toolkit's main object stays: the toolkit cannot be started twice in a process */
}

bool
UI::requests_ready(Glib::IOCondition cond)
{
	if (cond & (Glib::IO_HUP | Glib::IO_ERR)) {
		return false;
	}
	request_channel().drain();
	handle_requests();
	return true;
}

void
UI::do_request(UIRequest* req)
{
	if (req->type == ErrorMessage) {
		process_message(req->chn, req->msg.c_str());
	}
}

/* ------------------------------------------------------------ loop */

void
UI::run(ZELT::Receiver& old_receiver)
{
	_receiver = _receiver ? _receiver : new MessageReceiver(*this);
	old_receiver.hangup();
	_receiver->listen_to(ZELT::info);
	_receiver->listen_to(ZELT::warning);
	_receiver->listen_to(ZELT::error);
	_receiver->listen_to(ZELT::fatal);

	Glib::signal_idle().connect(sigc::mem_fun(*this, &UI::idle_start));

	_loop_running = true;
	Gtk::Main::run();
	_loop_running = false;

	_receiver->hangup();
	old_receiver.listen_to(ZELT::info);
	old_receiver.listen_to(ZELT::warning);
	old_receiver.listen_to(ZELT::error);
	old_receiver.listen_to(ZELT::fatal);
}

bool
UI::idle_start()
{
	/* a start that cannot go on never leaves the program waiting for nothing */
	if (starting() < 0)
		start_failed();
	return false;
}

void
UI::quit()
{
	if (_loop_running && Gtk::Main::level() > 0) {
		Gtk::Main::quit();
	}
}

void
UI::flush_pending(float timeout)
{
	using clock = std::chrono::steady_clock;
	clock::time_point const start = clock::now();
	/* a long task of the GUI thread lets the toolkit catch up, without ever blocking */
	while (gtk_events_pending()) {
		gtk_main_iteration_do(FALSE);
		if (timeout > 0 && std::chrono::duration<float>(clock::now() - start).count() > timeout) {
			break;
		}
	}
}

/* ------------------------------------------------------------ messages */

void
UI::receive(ZELT::Transmitter::Channel chn, char const* msg)
{
	if (caller_is_self()) {
		process_message(chn, msg);
		return;
	}
	UIRequest* req = get_request(ErrorMessage);
	req->chn = chn;
	req->msg = msg ? msg : "";
	send_request(req);
}

void
UI::process_message(ZELT::Transmitter::Channel chn, char const* msg)
{
	if (!msg) {
		return;
	}
	Glib::RefPtr<Gtk::TextBuffer::Tag> ptag, mtag;
	char const* prefix;
	switch (chn) {
	case ZELT::Transmitter::Fatal:
		prefix = "[FATAL]: ";
		ptag = _error_ptag;
		mtag = _error_mtag;
		keep_error(msg);
		display_message(prefix, strlen(prefix), ptag, mtag, msg);
		handle_fatal(msg);
		return;
	case ZELT::Transmitter::Throw:
	case ZELT::Transmitter::Error:
		prefix = "[ERROR]: ";
		ptag = _error_ptag;
		mtag = _error_mtag;
		keep_error(msg);
		break;
	case ZELT::Transmitter::Warning:
		prefix = "[WARNING]: ";
		ptag = _warning_ptag;
		mtag = _warning_mtag;
		break;
	case ZELT::Transmitter::Debug:
		prefix = "[DEBUG]: ";
		ptag = _debug_ptag;
		mtag = _debug_mtag;
		break;
	case ZELT::Transmitter::Info:
	default:
		prefix = "[INFO]: ";
		ptag = _info_ptag;
		mtag = _info_mtag;
		break;
	}
	display_message(prefix, strlen(prefix), ptag, mtag, msg);
}

void
UI::display_message(char const* prefix, gint prefix_len,
                    Glib::RefPtr<Gtk::TextBuffer::Tag> ptag,
                    Glib::RefPtr<Gtk::TextBuffer::Tag> mtag,
                    char const* msg)
{
	Glib::RefPtr<Gtk::TextBuffer> buffer = _log_buffer;
	std::string const p(prefix, prefix_len);
	if (ptag) {
		buffer->insert_with_tag(buffer->end(), p, ptag);
	} else {
		buffer->insert(buffer->end(), p);
	}
	if (mtag) {
		buffer->insert_with_tag(buffer->end(), msg ? msg : "", mtag);
	} else {
		buffer->insert(buffer->end(), msg ? msg : "");
	}
	buffer->insert(buffer->end(), "\n");
	/* a long session must not grow the log without end: the oldest lines go */
	if (buffer->get_line_count() > (int) max_log_lines) {
		buffer->erase(buffer->begin(), buffer->get_iter_at_line(buffer->get_line_count() - max_log_lines));
	}
	if (_errors_view) {
		Glib::RefPtr<Gtk::TextMark> end = buffer->create_mark(buffer->end());
		_errors_view->scroll_to(end);
		buffer->delete_mark(end);
	}
}

void
UI::handle_fatal(char const* msg)
{
	Gtk::MessageDialog dialog(msg, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_CLOSE, true);
	dialog.set_title(_application_name);
	dialog.run();
	quit();
}

void
UI::keep_error(char const* msg)
{
	_errors.push_back(msg);
	while (_errors.size() > max_errors) {
		_errors.pop_front();
	}
}

void
UI::dump_errors(std::ostream& os, size_t limit)
{
	size_t skip = 0;
	if (limit > 0 && _errors.size() > limit) {
		skip = _errors.size() - limit;
	}
	for (std::string const& e : _errors) {
		if (skip > 0) {
			--skip;
			continue;
		}
		os << e << std::endl;
	}
}

void
UI::build_log_window()
{
	if (_errors_window) {
		return;
	}
	_errors_window = new Gtk::Window;
	_errors_window->set_title(_application_name.empty() ? std::string(_("Log")) : _application_name + ": " + _("Log"));
	_errors_window->set_type_hint(Gdk::WINDOW_TYPE_HINT_UTILITY);
	_errors_window->set_default_size(600, 300);
	_errors_view = Gtk::manage(new Gtk::TextView(_log_buffer));
	_errors_view->set_editable(false);
	_errors_view->set_cursor_visible(false);
	_errors_view->set_wrap_mode(Gtk::WRAP_WORD);
	_errors_scroller = Gtk::manage(new Gtk::ScrolledWindow);
	_errors_scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
	_errors_scroller->add(*_errors_view);
	_errors_window->add(*_errors_scroller);
	_errors_window->signal_delete_event().connect([this](GdkEventAny*) {
		_errors_window->hide();
		return true;
	});
	log_window_made(*_errors_window);
}

void
UI::show_errors()
{
	build_log_window();
	_errors_window->show_all();
	_errors_window->present();
}

void
UI::hide_errors()
{
	if (_errors_window) {
		_errors_window->hide();
	}
}

void
UI::toggle_errors()
{
	if (_errors_window && _errors_window->get_visible()) {
		hide_errors();
	} else {
		show_errors();
	}
}

/* ------------------------------------------------------------ services */

void
UI::popup_error(std::string const& text)
{
	Gtk::MessageDialog* dialog = new Gtk::MessageDialog(text, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, false);
	dialog->set_title(_application_name);
	dialog->set_keep_above(true);
	dialog->signal_response().connect([dialog](int) {
		dialog->hide();
		/* deleting a dialog inside its own signal is not safe: do it a moment later */
		Glib::signal_idle().connect_once([dialog]() { delete dialog; });
	});
	dialog->show();
}

void
UI::set_tip(Gtk::Widget& w, std::string const& tip)
{
	if (tip.empty()) {
		w.set_tooltip_text("");
		w.set_has_tooltip(false);
		return;
	}
	if (pango_parse_markup(tip.c_str(), -1, 0, nullptr, nullptr, nullptr, nullptr)) {
		w.set_tooltip_markup(tip);
	} else {
		w.set_tooltip_text(tip);
	}
}

void UI::set_tip(Gtk::Widget& w, char const* tip) { set_tip(w, std::string(tip ? tip : "")); }
void UI::set_tip(Gtk::Widget* w, std::string const& tip) { if (w) { set_tip(*w, tip); } }
void UI::set_tip(Gtk::Widget* w, char const* tip) { if (w) { set_tip(*w, std::string(tip ? tip : "")); } }

bool
UI::load_rcfile(std::string const& path, bool themechange)
{
	if (path.empty() || !Glib::file_test(path, Glib::FILE_TEST_IS_REGULAR)) {
		ZELT::error << _("style file not found: ") << path << endmsg;
		return false;
	}
	/* the file replaces every style file read before */
	char* files[] = { const_cast<char*>(path.c_str()), nullptr };
	gtk_rc_set_default_files(files);
	gtk_rc_reparse_all_for_settings(gtk_settings_get_default(), TRUE);
	gtk_rc_reset_styles(gtk_settings_get_default());
	if (themechange) {
		theme_changed();
	}
	return true;
}

} // namespace Zedor2ezu

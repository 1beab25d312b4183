/*
 * Holds the single application object, which turns window focus, SIGTERM and SIGINT, and document
 * requests into signals the program can connect to. Focus events go through a GTK emission hook to
 * an idle check, which reports when the program as a whole gains or loses activation. Documents
 * opened before ready() wait in a list that ready() delivers. cleanup() undoes the hooks and
 * signal sources set up by the constructor, and the quit handler also calls it before letting a
 * signal end the process.
 */
#include <csignal>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "zedor2ezu/application.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

namespace Zedor2ezu {

gboolean
quit_signal_handler(gpointer data)
{
	Application* app = Application::instance();
	if (app->ShouldQuit.empty()) {
		/* nobody takes the request (start-up is not done): the signal keeps its usual
		 * meaning, so a program that hangs early can still be stopped */
		int const sig = GPOINTER_TO_INT(data);
		// The GLib sources go first, then the default action is put back, so raise() ends the
		// process instead of leading back here.
		app->cleanup();
		signal(sig, SIG_DFL);
		raise(sig);
		return FALSE;
	}
	app->_quit_by_signal = true;
	app->ShouldQuit();
	return TRUE;
}

Application*
Application::instance()
{
	static Application* app = new Application;
	return app;
}

Application::Application()
	: _ready(false)
	, _active(false)
	, _check_queued(false)
	, _menu_bar(nullptr)
	, _groups(0)
	, _focus_in_hook(0)
	, _focus_out_hook(0)
	, _sigterm_source(0)
	, _sigint_source(0)
{
	// g_signal_lookup() finds nothing until the class is initialised, so the reference must be
	// taken before the two lookups.
	gpointer klass = g_type_class_ref(GTK_TYPE_WINDOW);
	guint const in_id = g_signal_lookup("focus-in-event", GTK_TYPE_WINDOW);
	guint const out_id = g_signal_lookup("focus-out-event", GTK_TYPE_WINDOW);
	_focus_in_hook = g_signal_add_emission_hook(in_id, 0, focus_hook, this, nullptr);
	_focus_out_hook = g_signal_add_emission_hook(out_id, 0, focus_hook, this, nullptr);
	g_type_class_unref(klass);

	_sigterm_source = g_unix_signal_add(SIGTERM, quit_signal_handler, GINT_TO_POINTER(SIGTERM));
	_sigint_source = g_unix_signal_add(SIGINT, quit_signal_handler, GINT_TO_POINTER(SIGINT));
}

void
Application::cleanup()
{
	// Ids are zeroed once removed, so a second call does nothing.
	if (_focus_in_hook) {
		g_signal_remove_emission_hook(g_signal_lookup("focus-in-event", GTK_TYPE_WINDOW), _focus_in_hook);
		_focus_in_hook = 0;
	}
	if (_focus_out_hook) {
		g_signal_remove_emission_hook(g_signal_lookup("focus-out-event", GTK_TYPE_WINDOW), _focus_out_hook);
		_focus_out_hook = 0;
	}
	if (_sigterm_source) {
		g_source_remove(_sigterm_source);
		_sigterm_source = 0;
	}
	if (_sigint_source) {
		g_source_remove(_sigint_source);
		_sigint_source = 0;
	}
}

gboolean
Application::focus_hook(GSignalInvocationHint*, guint, GValue const*, gpointer data)
{
	Application* app = static_cast<Application*>(data);
	/* focus moves out of one window before it enters the next: decide once both are seen */
	if (!app->_check_queued) {
		app->_check_queued = true;
		Glib::signal_idle().connect_once(sigc::mem_fun(*app, &Application::check_activation));
	}
	return TRUE;
}

void
Application::check_activation()
{
	// Cleared before the signal goes out, so that focus moves caused by its handlers queue a new
	// check.
	_check_queued = false;
	bool any = false;
	GList* tops = gtk_window_list_toplevels();
	for (GList* l = tops; l; l = l->next) {
		if (gtk_window_is_active(GTK_WINDOW(l->data))) {
			any = true;
			break;
		}
	}
	g_list_free(tops);
	if (any != _active) {
		_active = any;
		ActivationChanged(_active);
	}
}

void
Application::ready()
{
	_ready = true;
	std::vector<std::string> docs;
	// With the list swapped out and _ready set, a handler that calls open_document() is served at
	// once and cannot disturb this loop.
	docs.swap(_pending_documents);
	for (std::string const& d : docs) {
		ShouldLoad(d);
	}
}

void
Application::open_document(std::string const& path)
{
	if (_ready) {
		ShouldLoad(path);
	} else {
		_pending_documents.push_back(path);
	}
}

void
Application::hide()
{
	GList* tops = gtk_window_list_toplevels();
	for (GList* l = tops; l; l = l->next) {
		GtkWindow* w = GTK_WINDOW(l->data);
		if (gtk_widget_get_visible(GTK_WIDGET(w)) && gtk_window_get_window_type(w) == GTK_WINDOW_TOPLEVEL) {
			gtk_window_iconify(w);
		}
	}
	g_list_free(tops);
}

void
Application::set_menu_bar(Gtk::MenuShell& shell)
{
	_menu_bar = &shell;
}

int
Application::add_app_menu_group()
{
	return _groups++;
}

void
Application::add_app_menu_item(int, Gtk::Widget* item)
{
	if (item) {
		_app_items.push_back(item);
	}
}

} // namespace Zedor2ezu

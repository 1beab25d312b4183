#pragma once

/* The progress dialog of a plug-in scan: the plug-in being scanned, the time
 * left of its time-out (or the time spent), a warning when one takes long,
 * and the buttons to skip it, to abort the scan or to skip slow plug-ins
 * from now on. The scan runs inside the engine call; the dialog follows the
 * engine's scan messages and keeps the GUI drawing meanwhile. A scan in the
 * background (the first start's, while the program comes up and is used)
 * is followed the same way, over the main window, until it ends. */

#include <string>

#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/sizegroup.h>

#include "zelt/signals.h"

#include "widgets/velmor_button.h"

#include "windows/velmor_dialog.h"

/* Made on the stack around one scan by the plug-in manager window's scan
 * buttons, the preferences, the missing plug-ins question when a session
 * opens and the selector's discovery question; made with new by the start-up
 * for the first start's background scan, which it then owns until it deletes
 * itself. */
class PluginScanDialog : public VelmorDialog
{
public:
	// cache_only: read the engine's plug-in cache instead of scanning anew;
	// verbose: show the dialog even when the scan window option is off
	PluginScanDialog (bool cache_only, bool verbose, Gtk::Window* parent = nullptr);

	/* a whole scan: returns when the engine finished */
	void start ();
	/* The end of a scan its owner ran itself while the dialog was there
	 * (the manager window's rescans): what the scan said that has not come
	 * in yet is taken in, its end as start () takes it, so a dialog over a
	 * window shows the end its moment before this returns, however soon
	 * the scan ended. */
	void scan_ended ();
	/* The same scan on the manager's thread while the program goes on: the
	 * dialog follows it as it follows one that `start` waits for, stays over
	 * the main window once that shows, and deletes itself from the main loop
	 * once the scan has ended. Whoever made it forgets it then. Only the
	 * user ends that scan (the abort button, the window's close button): the
	 * dialog hidden otherwise (all dialogs closed with the session) lets it
	 * run, and shows again at its next message. */
	void start_in_background ();
	bool in_background () const { return _background; }
	~PluginScanDialog ();

	// the engine's scan messages, from the scanning thread through the GUI loop
	// ("closeme" at the end)
	void message_handler (std::string kind, std::string plugin, bool can_cancel);
	// the time-out tick of the plug-in being scanned (positive: time left, else
	// time spent); from the thread that waits for the scan, acted on only when
	// that is the GUI thread itself
	void plugin_scan_timeout (int deciseconds);
	// the buttons: abort the scan, skip the current plug-in, or wait without a
	// time-out from now on
	void cancel_scan_all ();
	void cancel_scan_one ();
	void enable_scan_timeout ();

	/* the time text of the progress bar ("4.5s", "2m 05s") */
	static std::string format_deciseconds (int);

	Gtk::Label& message () { return _message; }
	Gtk::Label& long_scan_note () { return _timeout_info; }
	Gtk::ProgressBar& progress () { return _pbar; }
	Gtk::Frame& frame () { return _frame; }
	Gtk::Widget& auto_skip_button () { return _btn_timeout_enable; }

protected:
	void on_show () override;
	void on_hide () override;
	bool on_delete_event (GdkEventAny*) override;

private:
	void disable_per_plugin_interaction ();
	// a background dialog is put under the other windows while there is no
	// main window, then (transient for it) just over the main window
	void keep_over_main_window ();
	// lets the GUI draw while start() waits inside the engine (a bounded number
	// of event rounds); nothing for a background scan
	void gui_idle ();
	// a dialog over a window stays up a moment after the scan's end, then
	// hides; start() returns (and a background one deletes itself) only then
	void linger ();
	bool linger_over ();
	void end_linger ();

	Gtk::Frame _frame;
	Gtk::Label _message;
	Gtk::Label _timeout_info;
	Gtk::ProgressBar _pbar;
	VelmorWidgets::VelmorButton _btn_timeout_enable;
	VelmorWidgets::VelmorButton _btn_cancel_all;
	VelmorWidgets::VelmorButton _btn_cancel_one;
	Glib::RefPtr<Gtk::SizeGroup> _btn_size_group;
	bool _cache_only;
	bool _verbose;
	bool _has_parent = false;
	bool _background = false;
	bool _over_main_window = false;
	bool _lingering = false;
	// (a background scan's end came while the dialog lingered)
	bool _scan_ended = false;
	ZELT::ScopedConnectionList _connections;
	ZELT::ScopedConnection _end_connection;
	sigc::connection _tick_timer;
	sigc::connection _linger;
};

#pragma once

/* "Plugin DSP Load": every plug-in insert of the session's routes and its
 * I/O plug-ins with its load graph, sortable by average or worst-case load.
 * The list exists only while the window shows, so a hidden window polls
 * nothing. */

#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include "zelt/signals.h"

#include "widgets/velmor_button.h"

#include "windows/velmor_window.h"

namespace VELMOR {
class PlugInsertBase;
class Processor;
}

class PluginLoadStatsGui;

// Made by the main window on first use of its "Plugin DSP Load" window; GUI
// thread only.
class PluginDSPLoadWindow : public VelmorWindow
{
public:
	PluginDSPLoadWindow ();
	~PluginDSPLoadWindow () override;

	void set_session (VELMOR::Session*) override;
	// builds the list anew ("No Plugins" when there are none; the sort and reset
	// buttons with two or more); any route, processor or I/O plug-in change
	// rebuilds it again
	void refill_processors ();
	// lightest first, by average or by worst-case load (an entry without
	// figures before all); equal ones keep their order
	void sort_by_stats (bool average);
	// every insert's statistics started afresh: all the mixer routes' and
	// I/O plug-ins', listed or not
	void clear_all_stats ();

	/* the entries' titles, top to bottom */
	std::vector<std::string> titles () const;
	// the entries' load graphs, top to bottom (owned by the window)
	std::vector<PluginLoadStatsGui*> graphs () const;
	bool has_button_row () const { return _button_row.get_parent () != nullptr; }

protected:
	void on_show () override;
	void on_hide () override;
	void session_going_away () override;

private:
	// the list emptied and every engine connection dropped (on hide, without a session)
	void drop_references ();
	// one entry per plug-in insert (others are skipped), titled "route - plug-in"
	void add_processor_to_display (std::weak_ptr<VELMOR::Processor>, std::string const& name);
	void add_pluginsert_to_display (std::shared_ptr<VELMOR::PlugInsertBase>, std::string const& name);
	// one insert's figures begin again (nothing for other processors)
	void clear_processor_stats (std::weak_ptr<VELMOR::Processor>);

	Gtk::ScrolledWindow _scroller;
	Gtk::VBox _entry_box;
	Gtk::HBox _button_row;
	VelmorWidgets::VelmorButton _reset_all_button;
	VelmorWidgets::VelmorButton _sort_average_button;
	VelmorWidgets::VelmorButton _sort_worst_button;
	ZELT::ScopedConnectionList _insert_connections;
	ZELT::ScopedConnectionList _route_connections;
};

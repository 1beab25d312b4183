#pragma once

/* A track's column on the cue page: its name, its clip slots and the
 * button that stops its clips. It is the view of its track in the page's
 * strip selection (shown brighter while selected); a click on its name
 * goes to the page (NameReleased). When its track goes the strip says so
 * (CatchDeletion), and the page lets it go. */

#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include "zelt/signals.h"

#include "editing/rows/axis_view.h"

namespace VELMOR {
class Route;
class Session;
class Trigger;
}

class TriggerEntry;
class TriggerMaster;

class TriggerStrip : public AxisView, public Gtk::VBox
{
public:
	TriggerStrip (VELMOR::Session*, std::shared_ptr<VELMOR::Route>);
	~TriggerStrip () override;

	std::string name () const override;
	std::string state_id () const override;
	std::shared_ptr<VELMOR::Stripable> stripable () const override;
	void set_selected (bool) override;
	/* a button released on the name (whether it was taken) */
	sigc::signal<bool, TriggerStrip*, GdkEventButton*> NameReleased;

	std::shared_ptr<VELMOR::Route> route () const { return _route.lock (); }
	/* the slot widgets, top to bottom */
	std::vector<TriggerEntry*> const& entries () const { return _entries; }
	TriggerMaster& stop_button () { return *_master; }
	/* the track's name: a click selects the track */
	Gtk::EventBox& name_button () { return _name_box; }

	/* Shows which slots the editor's selection holds. */
	void set_selected_triggers (std::vector<std::shared_ptr<VELMOR::Trigger>> const&);
	void fast_update ();

	static ZELT::Signal<void (TriggerStrip*)> CatchDeletion;

private:
	std::weak_ptr<VELMOR::Route> _route;
	Gtk::EventBox _name_box;
	Gtk::Label _name;
	std::vector<TriggerEntry*> _entries;
	TriggerMaster* _master;
	ZELT::ScopedConnectionList _connections;
	void name_changed ();
};

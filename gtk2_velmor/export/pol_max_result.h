#pragma once

/* The outcome of a polarity optimisation: for every analysed channel its
 * polarity now and in each of the six suggested sets, and the approximate
 * level of the sum for each set. A click on a column's header applies that
 * set (or the old polarities) to the routes at once; selecting a channel
 * makes it the reference, flipping the sets that invert it. The window
 * deletes itself when it is closed, when one of its routes goes or when the
 * session goes. */

#include <list>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treemodelsort.h>
#include <gtkmm/treeview.h>

#include "velmor/media/polarity_maximizer.h"

#include "widgets/velmor_button.h"

#include "windows/velmor_window.h"

// Made with new by the editor's polarity optimisation and left to delete
// itself (at idle); GUI thread only.
class PolMaxResult : public VelmorWindow
{
public:
	// polarities: six candidate sets, one flag per channel; gains: the sum's level
	// for each set, then for the old polarities (seven values)
	PolMaxResult (std::list<VELMOR::PolarityMaximizer::Src> const&, std::vector<bool> const* polarities, float const* gains);
	~PolMaxResult () override;

	/* applies set `set` (0 to 5), or the old polarities with -1, and marks
	 * its header */
	void switch_polarities (int set);
	/* a null session deletes the window; another one is ignored */
	void set_session (VELMOR::Session*) override;

	size_t n_channels () const { return _old.size (); }
	// the set applied last (-1: the old polarities)
	int applied_set () const { return _applied; }
	std::vector<bool> const& candidate (int set) const { return _sets[set]; }
	/* the header button of set `set`, "Old" with -1 */
	VelmorWidgets::VelmorButton& header_button (int set) { return set < 0 ? _old_button : *_set_buttons[set]; }
	Gtk::TreeView& view () { return _view; }

	// A channel per row: its place, channel number, name, its polarity
	// now and in each of the six sets.
	struct PolarityModelColumns : public Gtk::TreeModelColumnRecord {
		PolarityModelColumns ()
		{
			add (order);
			add (channel);
			add (name);
			add (old);
			for (int i = 0; i < 6; ++i) {
				add (set[i]);
			}
		}
		Gtk::TreeModelColumn<int> order;
		Gtk::TreeModelColumn<unsigned int> channel;
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> old;
		Gtk::TreeModelColumn<std::string> set[6];
	};

protected:
	bool on_delete_event (GdkEventAny*) override;

private:
	std::list<VELMOR::PolarityMaximizer::Src> _sources;
	std::vector<bool> _old;
	std::vector<bool> _sets[6];
	// each set's level (0 to 5), then the old polarities' (6)
	float _gains[7];
	VelmorWidgets::VelmorButton _old_button;
	VelmorWidgets::VelmorButton* _set_buttons[6];
	ZELT::ScopedConnectionList _route_connections;
	int _applied;
	// set once delete_soon ran: the window is going
	bool _deleting;
	PolarityModelColumns _columns;
	Gtk::VBox _vbox;
	Gtk::TreeView _view;
	Glib::RefPtr<Gtk::ListStore> _model;
	Glib::RefPtr<Gtk::TreeModelSort> _sorted;

	bool bit (int set, size_t channel) const;
	// the selected channel becomes the reference: the sets that invert it are flipped
	void flip_selected ();
	void route_going_away ();
	// hides the window, drops the routes and deletes it at the next idle
	void delete_soon ();
};

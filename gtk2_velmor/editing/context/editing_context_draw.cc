/* The note-drawing settings shared by the editors: the length, velocity and
 * channel new notes take. Each lives in a group of radio actions (so keys
 * and menus can choose it); the toolbar's draw box shows the choices as
 * dropdowns. "Auto" takes the length from the grid and the velocity and
 * channel from the nearest note. */

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <gtkmm/label.h>

#include "zelt/compose.h"

#include "zedor2ezu/actions.h"

#include "widgets/misc_widgets.h"

#include "text/i18n.h"

#include "editing/context/editing_context.h"

using namespace Editing;
using namespace Temporal;

namespace {

// Yields the key of the first entry whose action is active, or the fallback when the map is empty
// or no action is on. Null actions are stepped over, since build_draw_midi_menus can leave such
// entries for keys that have no action.
template <typename M>
typename M::key_type
active_key (M const& m, typename M::key_type fallback)
{
	for (auto const& e : m) {
		if (e.second && e.second->get_active ()) {
			return e.first;
		}
	}
	return fallback;
}

// Turns on the action stored under k, which releases the others in its radio group and so leads to
// the matching chosen handler. A key without an action is ignored: a setter given such a value
// leaves the setting as it was.
template <typename M>
void
activate_key (M& m, typename M::key_type k)
{
	auto i = m.find (k);
	if (i != m.end () && i->second) {
		i->second->set_active (true);
	}
}

} // namespace

// The getters, setters and menus all work from the three maps filled here, so this has to run
// before pack_draw_box for the dropdowns to get their items. The prefix keeps the group names of
// one editor apart from another's.
void
EditingContext::register_draw_actions (Zedor2ezu::Bindings* bindings, std::string const& prefix)
{
	draw_length_group = ActionManager::create_action_group (bindings, prefix + X_("DrawLength"));
	Gtk::RadioAction::Group lengths;
	struct L {
		char const* name;
		GridType type;
	};
	const L ls[] = {
		{ "draw-length-thirtyseconds", GridTypeBeatDiv32 }, { "draw-length-twentyeighths", GridTypeBeatDiv28 },
		{ "draw-length-twentyfourths", GridTypeBeatDiv24 }, { "draw-length-twentieths", GridTypeBeatDiv20 },
		{ "draw-length-asixteenthbeat", GridTypeBeatDiv16 }, { "draw-length-fourteenths", GridTypeBeatDiv14 },
		{ "draw-length-twelfths", GridTypeBeatDiv12 }, { "draw-length-tenths", GridTypeBeatDiv10 },
		{ "draw-length-eighths", GridTypeBeatDiv8 }, { "draw-length-sevenths", GridTypeBeatDiv7 },
		{ "draw-length-sixths", GridTypeBeatDiv6 }, { "draw-length-fifths", GridTypeBeatDiv5 },
		{ "draw-length-quarters", GridTypeBeatDiv4 }, { "draw-length-thirds", GridTypeBeatDiv3 },
		{ "draw-length-halves", GridTypeBeatDiv2 }, { "draw-length-beat", GridTypeBeat },
		{ "draw-length-bar", GridTypeBar }, { "draw-length-auto", GridTypeNone },
	};
	for (L const& l : ls) {
		const GridType t = l.type;
		// GridTypeNone stands for "Auto" and gets its label here instead of from
		// grid_type_strings.
		const std::string label = t == GridTypeNone ? std::string (_("Auto")) : grid_type_strings[t];
		draw_length_actions[t] = ActionManager::register_radio_action (draw_length_group, lengths, l.name, label.c_str (),
		                                                               sigc::bind (sigc::mem_fun (*this, &EditingContext::draw_length_chosen), t));
	}
	// Bar and beat are left without a short label, so build_draw_midi_menus falls back on the full
	// label when it sizes the button.
	for (L const& l : ls) {
		if (l.type == GridTypeNone) {
			draw_length_actions[l.type]->property_short_label () = _("Auto");
		} else if (l.type != GridTypeBar && l.type != GridTypeBeat) {
			draw_length_actions[l.type]->property_short_label () = grid_type_short_labels[l.type];
		}
	}

	draw_velocity_group = ActionManager::create_action_group (bindings, prefix + X_("DrawVelocity"));
	Gtk::RadioAction::Group velocities;
	// -1 is the key for "Auto". It lies outside the velocities (1 to 127) and the channel keys (0
	// to 15), so it cannot collide with a real value.
	draw_velocity_actions[-1] = ActionManager::register_radio_action (draw_velocity_group, velocities, X_("draw-velocity-auto"), _("Auto"),
	                                                                  sigc::bind (sigc::mem_fun (*this, &EditingContext::draw_velocity_chosen), -1));
	// Keys start at 1: in MIDI a note-on with velocity 0 means note-off. set_draw_velocity (0)
	// finds no action and changes nothing.
	for (int v = 1; v <= 127; ++v) {
		char name[64];
		snprintf (name, sizeof (name), "draw-velocity-%d", v);
		Glib::RefPtr<Gtk::RadioAction> a = ActionManager::register_radio_action (draw_velocity_group, velocities, name, ZELT::string_compose (_("Velocity %1"), v).c_str (),
		                                                                         sigc::bind (sigc::mem_fun (*this, &EditingContext::draw_velocity_chosen), v));
		a->property_short_label () = ZELT::to_string (v);
		draw_velocity_actions[v] = a;
	}

	draw_channel_group = ActionManager::create_action_group (bindings, prefix + X_("DrawChannel"));
	Gtk::RadioAction::Group channels;
	draw_channel_actions[-1] = ActionManager::register_radio_action (draw_channel_group, channels, X_("draw-channel-auto"), _("Auto"),
	                                                                 sigc::bind (sigc::mem_fun (*this, &EditingContext::draw_channel_chosen), -1));
	// Keys count from 0, names and labels from 1: c = 9 registers "draw-channel-10" with the label
	// "Channel 10".
	for (int c = 0; c < 16; ++c) {
		char name[64];
		char label[64];
		snprintf (name, sizeof (name), "draw-channel-%d", c + 1);
		snprintf (label, sizeof (label), "Channel %d", c + 1);
		draw_channel_actions[c] = ActionManager::register_radio_action (draw_channel_group, channels, name, label,
		                                                                sigc::bind (sigc::mem_fun (*this, &EditingContext::draw_channel_chosen), c));
	}
}

// May return GridTypeNone, which means "Auto" and is no length in itself; get_draw_length_as_beats
// replaces it with the grid's type.
GridType
EditingContext::draw_length () const
{
	return active_key (draw_length_actions, GridTypeBeat);
}

// -1 means "Auto", so a caller must not use the result as a velocity unchecked. 64 is returned
// when no action is active.
int
EditingContext::draw_velocity () const
{
	return active_key (draw_velocity_actions, 64);
}

// Counts from 0, so 0 is channel 1; -1 means "Auto".
int
EditingContext::draw_channel () const
{
	return active_key (draw_channel_actions, 0);
}

// Like the two setters below, this only switches the radio action; the text and the save follow in
// the chosen handler. Setting the value that is already active toggles nothing, so nothing is
// saved again.
void
EditingContext::set_draw_length (GridType g)
{
	activate_key (draw_length_actions, g);
}

void
EditingContext::set_draw_velocity (int v)
{
	activate_key (draw_velocity_actions, v);
}

void
EditingContext::set_draw_channel (int c)
{
	activate_key (draw_channel_actions, c);
}

void
EditingContext::draw_length_chosen (GridType g)
{
	// A change of radio action calls the handler for the action switched off as well as for the
	// one switched on. Only the second may set the text and save.
	auto i = draw_length_actions.find (g);
	if (i == draw_length_actions.end () || !i->second || !i->second->get_active ()) {
		/* the action that was left */
		return;
	}
	if (g == GridTypeNone) {
		draw_length_selector.set_text (_("Auto"));
		instant_save ();
	} else if (g >= GridTypeBar && g < GridTypeTimecode) {
		// The range test relies on the order of the enum: types from GridTypeBar up to, but not
		// including, GridTypeTimecode count as note lengths.
		draw_length_selector.set_text (grid_type_short_labels[g]);
		instant_save ();
	} else {
		/* an absolute time is no note length */
		set_draw_length (GridTypeNone);
	}
}

void
EditingContext::draw_velocity_chosen (int v)
{
	// Clamping would turn -1 into 0, so "Auto" is kept out of it. 200 becomes 127; 0 stays 0, has
	// no action and ends at the check below.
	if (v != -1) {
		v = std::max (0, std::min (127, v));
	}
	auto i = draw_velocity_actions.find (v);
	if (i == draw_velocity_actions.end () || !i->second || !i->second->get_active ()) {
		return;
	}
	draw_velocity_selector.set_text (v == -1 ? std::string (_("Auto")) : ZELT::to_string (v));
	instant_save ();
}

void
EditingContext::draw_channel_chosen (int c)
{
	if (c != -1) {
		c = std::max (0, std::min (15, c));
	}
	auto i = draw_channel_actions.find (c);
	if (i == draw_channel_actions.end () || !i->second || !i->second->get_active ()) {
		return;
	}
	// The key counts from 0 and the text from 1, so key 9 reads "10".
	draw_channel_selector.set_text (c == -1 ? std::string (_("Auto")) : ZELT::to_string (c + 1));
	instant_save ();
}

bool
EditingContext::on_velocity_scroll_event (GdkEventScroll* ev)
{
	/* "Auto" reads as 0, so either direction starts at 1 */
	const int v = atoi (draw_velocity_selector.get_text ().c_str ());
	switch (ev->direction) {
	case GDK_SCROLL_UP:
		// 64 goes to 63, while 1 stays at 1, since max (1, 2) - 1 is 1.
		set_draw_velocity (std::max (v, 2) - 1);
		return true;
	case GDK_SCROLL_DOWN:
		// 64 goes to 65, while 127 stays at 127, since min (127, 126) + 1 is 127. Both directions
		// thus stay on keys that have an action.
		set_draw_velocity (std::min (v, 126) + 1);
		return true;
	default:
		return false;
	}
}

// Only writes the texts; no action is switched and nothing is saved. With no actions registered
// the selectors read one beat, velocity 64 and channel 1.
void
EditingContext::show_draw_settings ()
{
	const GridType g = draw_length_actions.empty () ? GridTypeBeat : active_key (draw_length_actions, GridTypeBeat);
	draw_length_selector.set_text (g == GridTypeNone ? std::string (_("Auto")) : grid_type_short_labels[g]);
	const int v = draw_velocity_actions.empty () ? 64 : active_key (draw_velocity_actions, -1);
	draw_velocity_selector.set_text (v == -1 ? std::string (_("Auto")) : ZELT::to_string (v));
	const int c = draw_channel_actions.empty () ? 0 : active_key (draw_channel_actions, -1);
	draw_channel_selector.set_text (c == -1 ? std::string (_("Auto")) : ZELT::to_string (c + 1));
}

void
EditingContext::build_draw_midi_menus ()
{
	/* an item chosen again leaves its action as it was: the texts are
	 * shown from the settings after every choice */
	auto fill = [this] (VelmorWidgets::VelmorDropdown& dd, auto& actions, auto const& keys) {
		// Emptying the dropdown first lets the menus be built again without doubling their items.
		dd.clear_items ();
		std::vector<std::string> sizing;
		for (auto k : keys) {
			// A key without an action gets a null entry in the map from this lookup, and the test
			// below keeps it out of the menu.
			Glib::RefPtr<Gtk::RadioAction> a = actions[k];
			if (a) {
				dd.add_menu_elem (a->get_label (), [this, a] () {
					a->activate ();
					show_draw_settings ();
				});
				/* the button shows the short forms */
				sizing.push_back (a->property_short_label ().get_value ().empty () ? a->get_label () : a->property_short_label ().get_value ());
			}
		}
		return sizing;
	};
	// The menu offers a selection of the lengths. The others, such as bar or thirds, can still be
	// chosen through their actions.
	draw_length_selector.set_sizing_texts (fill (draw_length_selector, draw_length_actions,
	                                             std::vector<GridType> { GridTypeBeat, GridTypeBeatDiv2, GridTypeBeatDiv4, GridTypeBeatDiv8,
	                                                                     GridTypeBeatDiv16, GridTypeBeatDiv32, GridTypeNone }));
	// The sizing texts returned for velocity and channel are dropped: those two buttons are sized
	// for "Auto" further down.
	fill (draw_velocity_selector, draw_velocity_actions, std::vector<int> { 8, 32, 64, 82, 100, 127, -1 });
	std::vector<int> chans;
	for (int c = 0; c < 16; ++c) {
		chans.push_back (c);
	}
	chans.push_back (-1);
	fill (draw_channel_selector, draw_channel_actions, chans);
	draw_velocity_selector.set_sizing_text (_("Auto"));
	draw_channel_selector.set_sizing_text (_("Auto"));
	show_draw_settings ();
}

// Call it once per editor: the selectors are members, and a GTK widget can have only one parent.
// Without with_channel the channel selector is still filled and styled, but not put in the box.
void
EditingContext::pack_draw_box (bool with_channel)
{
	build_draw_midi_menus ();
	draw_box.set_spacing (2);
	draw_box.pack_start (*Gtk::manage (new Gtk::Label (_("Len:"))), false, false);
	draw_box.pack_start (draw_length_selector, false, false, 4);
	if (with_channel) {
		draw_box.pack_start (*Gtk::manage (new Gtk::Label (S_("MIDI|Ch:"))), false, false);
		draw_box.pack_start (draw_channel_selector, false, false, 4);
	}
	draw_box.pack_start (*Gtk::manage (new Gtk::Label (_("Vel:"))), false, false);
	draw_box.pack_start (draw_velocity_selector, false, false, 4);

	for (VelmorWidgets::VelmorDropdown* dd : { &draw_length_selector, &draw_channel_selector, &draw_velocity_selector }) {
		dd->set_name ("mouse mode button");
		dd->set_tweaks (VelmorWidgets::VelmorButton::ForceFlat);
	}
	/* the velocity steps by one with the wheel, not through the menu */
	draw_velocity_selector.disable_scrolling ();
	// Passing false connects the handler ahead of the widget's default one, so returning true
	// there ends the event.
	draw_velocity_selector.signal_scroll_event ().connect (sigc::mem_fun (*this, &EditingContext::on_velocity_scroll_event), false);

	draw_box.show_all ();
	// This has to follow show_all, which GTK ignores on a widget marked this way. From here on a
	// show_all on a parent leaves the box as it is, so a hidden box stays hidden.
	draw_box.set_no_show_all ();
}

Beats
EditingContext::get_draw_length_as_beats (bool& success, timepos_t const& position) const
{
	// Without any actions the length is treated as "Auto", not as the beat draw_length would fall
	// back on. With "Auto" and a grid of GridTypeBeatDiv8 the result is the length of that
	// division; success comes from the conversion, so check it before using the beats.
	const GridType g = draw_length_actions.empty () ? GridTypeNone : draw_length ();
	return get_a_grid_type_as_beats (g == GridTypeNone ? grid_type () : g, success, position);
}

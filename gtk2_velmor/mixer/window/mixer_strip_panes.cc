#include "mixer/window/mixer_strip_panes.h"
#include "editing/editor/public_editor.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <gdkmm/window.h>
#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>
#include <gtkmm/paned.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include "velmor/mixer/route.h"
#include "velmor/mixer/stripable.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/session.h"

#include "widgets/velmor_button.h"
#include "widgets/velmor_icon.h"
#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"

#include "text/i18n.h"
#include "app/support/visibility_group.h"
#include "config/ui_config.h"
#include "editing/context/route_processor_selection.h"
#include "mixer/window/mixer_group_tabs.h"
#include "mixer/window/mixer_pane_scroller.h"
#include "mixer/window/mixer_properties_pane.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_strip_list.h"
#include "mixer/window/mixer_ui.h"
#include "mixer/window/vca_master_strip.h"
#include "windows/work_area.h"
#include "strips/route/control_slave_ui.h"
#include "input/add_channels_click.h"

using namespace VELMOR;

VelmorWidgets::VelmorButton*
MixerStripPanes::make_caption (char const* text, int corners, float radius)
{
	/* a flat button in the look of the pane toggles above the master; it
	 * names its pane and does nothing when clicked */
	using VelmorWidgets::VelmorButton;
	VelmorButton* b = Gtk::manage (new VelmorButton (text, VelmorButton::Element (VelmorButton::Edge | VelmorButton::Body | VelmorButton::Text | VelmorButton::VectorIcon), false));
	b->set_tweaks (VelmorButton::ForceFlat);
	b->set_corner_mask (corners);
	b->set_corner_radius (radius);
	b->set_layout_font (UIConfiguration::instance ().get_smaller_font ());
	b->set_name ("visual toolbar button");
	b->show ();
	return b;
}

void
MixerStripPanes::build ()
{
	/* the strips, then the mix busses */
	_mixer._strip_pane_filler.set_size_request (std::max (20, (int) rint (20 * UIConfiguration::instance ().get_ui_scale ())), -1);
	_mixer._strip_pane_filler.set_name ("MixerWindow");
	/* an empty area says what a click there does */
	if (UIConfiguration::instance ().get_render_plus_hints ()) {
		_mixer._strip_pane_filler.signal_expose_event ().connect ([this] (GdkEventExpose* ev) {
			/* only where the words fit: beside the strips the area is a sliver */
			if (_mixer._strip_pane_filler.get_width () < std::max (160, (int) rint (160 * UIConfiguration::instance ().get_ui_scale ()))) {
				return false;
			}
			return VelmorWidgets::VelmorIcon::expose_with_text (ev, &_mixer._strip_pane_filler, VelmorWidgets::VelmorIcon::ShadedPlusSign,
			                                                    _("Right-click or Double-click here\nto add Track, Bus, or VCA channels"));
		}, true);
	}
	/* a double click or a context click on the empty strip area adds
	 * tracks and busses */
	_mixer._strip_pane_filler.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	/* where the keyboard goes in the mixer's own window (the mixer's keys
	 * work from there, no strip's control takes them) */
	_mixer._strip_pane_filler.set_can_focus (true);
	_mixer._strip_pane_filler.signal_button_press_event ().connect (sigc::mem_fun (*this, &MixerStripPanes::strip_scroller_button_event), false);
	_mixer._strip_pane_filler.signal_button_release_event ().connect (sigc::mem_fun (*this, &MixerStripPanes::strip_scroller_button_event), false);
	/* a favourite instrument dropped here gets a MIDI track of its own */
	{
		std::vector<Gtk::TargetEntry> t;
		t.push_back (Gtk::TargetEntry ("x-velmor/plugin.favorite", Gtk::TARGET_SAME_APP, 0));
		_mixer._strip_pane_filler.drag_dest_set (t, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_COPY);
		_mixer._strip_pane_filler.signal_drag_data_received ().connect ([this] (Glib::RefPtr<Gdk::DragContext> const& ctx, int, int, Gtk::SelectionData const& data, guint, guint time) {
			bool const ok = data.get_target () == "x-velmor/plugin.favorite" && data.get_length () > 0 && _mixer.instruments_dropped (data.get_data_as_string ()) > 0;
			ctx->drag_finish (ok, false, time);
		});
	}
	_mixer._strip_row.pack_end (_mixer._strip_pane_filler, true, true);
	_mixer._group_tabs.reset (new MixerGroupTabs (_mixer));
	/* shown or hidden by the session's "show-group-tabs" alone */
	_mixer._group_tabs->set_no_show_all (true);
	_mixer._group_tabs->show ();
	_mixer._strip_stack.pack_start (*_mixer._group_tabs, false, false);
	_mixer._strip_stack.pack_start (_mixer._strip_row, true, true);
	_mixer._strip_row.signal_size_allocate ().connect ([this] (Gtk::Allocation&) {
		_mixer._group_tabs->set_dirty ();
		queue_make_strips_in_view ();
	});
	_mixer._strip_scroller.add (_mixer._strip_stack);
	/* a sideways wheel (or a tertiary-modified one) steps one strip */
	_mixer._strip_stack.add_events (Gdk::SCROLL_MASK);
	_mixer._strip_stack.signal_scroll_event ().connect (sigc::mem_fun (*_mixer._scroller, &MixerPaneScroller::strip_wheel), false);
	_mixer._strip_scroller.set_policy (Gtk::POLICY_ALWAYS, Gtk::POLICY_AUTOMATIC);
	/* strips scrolled into view make their sections */
	if (Gtk::Adjustment* a = _mixer._strip_scroller.get_hadjustment ()) {
		a->signal_value_changed ().connect (sigc::mem_fun (*this, &MixerStripPanes::queue_make_strips_in_view));
		a->signal_changed ().connect (sigc::mem_fun (*this, &MixerStripPanes::queue_make_strips_in_view));
	}
	/* a pane that changes height may hold whole strips again, or no longer */
	for (Gtk::ScrolledWindow* sw : { &_mixer._strip_scroller, &_mixer._praxel_scroller }) {
		sw->signal_size_allocate ().connect ([this] (Gtk::Allocation& a) {
			if (a.get_height () != _mixer._fit_room) {
				_mixer._fit_room = a.get_height ();
				queue_fit_strips ();
			}
		});
	}
	for (int i = 0; i < 12; ++i) {
		_mixer._praxel_packer.pack_start (_mixer._praxel_slots[i], false, false);
	}
	_mixer._praxel_packer.pack_start (_mixer._praxel_filler, true, true);
	/* a sideways wheel (or a tertiary-modified one) steps one slot, and one VCA */
	_mixer._praxel_packer.add_events (Gdk::SCROLL_MASK);
	_mixer._praxel_packer.signal_scroll_event ().connect ([this] (GdkEventScroll* ev) { return _mixer._scroller->praxel_wheel (ev); }, false);
	_mixer._vca_packer.add_events (Gdk::SCROLL_MASK);
	_mixer._vca_packer.signal_scroll_event ().connect ([this] (GdkEventScroll* ev) { return _mixer._scroller->vca_wheel (ev); }, false);
	_mixer._praxel_scroller.add (_mixer._praxel_packer);
	_mixer._praxel_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_mixer._praxel_label = make_caption ("Praxel 1-12", 1, -1);
	_mixer._praxel_pane.pack_start (*_mixer._praxel_label, false, false);
	_mixer._praxel_pane.pack_start (_mixer._praxel_scroller, true, true);
	_mixer._strip_pane.add (_mixer._strip_scroller);
	_mixer._strip_pane.add (_mixer._praxel_pane);
	_mixer._strip_pane.set_divider (0, _mixer._strip_pane_pos);
	_mixer._strip_pane.signal_size_allocate ().connect ([this] (Gtk::Allocation& a) {
		if (a.get_width () != _mixer._strip_pane_width) {
			_mixer._strip_pane_width = a.get_width ();
			sync_praxel_pane ();
		}
	});
	_mixer._strip_pane.DividerMoved.connect ([this] (int) {
		if (_mixer._praxel_pane.get_visible ()) {
			_mixer._strip_pane_pos = _mixer._strip_pane.get_divider (0);
		}
	});

	/* the VCA masters, in a pane that scrolls; after them an empty area
	 * where a double click or a context click adds channels */
	_mixer._vca_pane_filler.set_size_request (std::max (20, (int) rint (20 * UIConfiguration::instance ().get_ui_scale ())), -1);
	_mixer._vca_pane_filler.set_name ("MixerWindow");
	if (UIConfiguration::instance ().get_render_plus_hints ()) {
		_mixer._vca_pane_filler.signal_expose_event ().connect ([this] (GdkEventExpose* ev) {
			if (_mixer._vca_pane_filler.get_width () < std::max (160, (int) rint (160 * UIConfiguration::instance ().get_ui_scale ()))) {
				return false;
			}
			return VelmorWidgets::VelmorIcon::expose_with_text (ev, &_mixer._vca_pane_filler, VelmorWidgets::VelmorIcon::ShadedPlusSign,
			                                                    _("Right-click or Double-click here\nto add Track, Bus, or VCA channels"));
		}, true);
	}
	_mixer._vca_pane_filler.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	_mixer._vca_pane_filler.signal_button_press_event ().connect (sigc::mem_fun (*this, &MixerStripPanes::strip_scroller_button_event), false);
	_mixer._vca_pane_filler.signal_button_release_event ().connect (sigc::mem_fun (*this, &MixerStripPanes::strip_scroller_button_event), false);
	_mixer._vca_packer.pack_end (_mixer._vca_pane_filler, true, true);
	_mixer._vca_scroll_area.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	_mixer._vca_scroll_area.signal_button_press_event ().connect (sigc::mem_fun (*this, &MixerStripPanes::strip_scroller_button_event), false);
	_mixer._vca_scroll_area.signal_button_release_event ().connect (sigc::mem_fun (*this, &MixerStripPanes::strip_scroller_button_event), false);
	_mixer._vca_scroll_area.add (_mixer._vca_packer);
	_mixer._vca_scroll_area.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
	_mixer._vca_label = make_caption ("VCAs", 3, 5);
	{
		Gtk::HBox* row = Gtk::manage (new Gtk::HBox);
		row->pack_start (*_mixer._vca_label, true, true);
		_mixer._vca_pane.pack_start (*row, false, false);
	}
	_mixer._vca_pane.pack_start (_mixer._vca_scroll_area, true, true);
}

void
MixerStripPanes::restore_strip_scroll (double v)
{
	Gtk::Adjustment* a = _mixer._strip_scroller.get_hadjustment ();
	if (!a) {
		return;
	}
	a->set_value (std::max (std::min (v, a->get_upper () - a->get_page_size ()), a->get_lower ()));
}

void
MixerStripPanes::redisplay_track_list ()
{
	std::shared_ptr<Stripable> const spilled = _mixer._spilled.lock ();
	Gtk::Adjustment* hadj = _mixer._strip_scroller.get_hadjustment ();
	if (spilled && !_saved_strip_scroll && hadj) {
		/* before the spill's few strips take the pane's width */
		_saved_strip_scroll = hadj->get_value ();
		_scroll_restore.disconnect ();
	}
	/* every shown ordinary strip in row order, the filler last */
	std::vector<Gtk::Widget*> children = _mixer._strip_row.get_children ();
	for (Gtk::Widget* w : children) {
		if (w != &_mixer._strip_pane_filler) {
			_mixer._strip_row.remove (*w);
		}
	}
	std::shared_ptr<Stripable> spill = _mixer._spilled.lock ();
	std::shared_ptr<VCA> spill_vca = std::dynamic_pointer_cast<VCA> (spill);
	/* a VCA's spill takes in the VCAs slaved to it, so the routes under
	 * those (directly or down a chain) show too */
	std::vector<std::shared_ptr<VCA>> spill_vcas;
	if (spill_vca) {
		spill_vcas.push_back (spill_vca);
	}
	if (spill_vca && _mixer._session) {
		for (std::shared_ptr<VCA> const& v : _mixer._session->vca_manager ().vcas ()) {
			if (v != spill_vca && v->slaved_to (spill_vca)) {
				spill_vcas.push_back (v);
			}
		}
	}
	std::shared_ptr<Route> spill_bus = std::dynamic_pointer_cast<Route> (spill);
	int vca_order = 0;
	int vcas_shown = 0;
	for (MixerStripList::Row const& row : _mixer._strip_list->rows ()) {
		std::shared_ptr<Stripable> s = row.stripable;
		if (std::shared_ptr<VCA> vca = std::dynamic_pointer_cast<VCA> (s)) {
			for (Mixer_UI::VcaColumn const& v : _mixer._vca_columns) {
				if (v.vca == vca) {
					_mixer._vca_packer.reorder_child (*v.box, vca_order++);
					v.box->set_visible (row.shown);
					vcas_shown += row.shown ? 1 : 0;
				}
			}
			continue;
		}
		std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s);
		MixerStrip* ms = _mixer.strip_by_route (r);
		if (!ms || r->is_master () || r->praxel_bus_number () != 0) {
			if (ms) {
				ms->set_visible (row.shown);
				/* a hidden mix bus's slot goes too: an empty slot still
				 * takes a pixel, and a one-slot step would stop on it */
				if (r->praxel_bus_number () != 0 && ms->get_parent ()) {
					ms->get_parent ()->set_visible (row.shown);
				}
			}
			continue;
		}
		bool shown = row.shown;
		if (spill_vca) {
			shown = shown && std::any_of (spill_vcas.begin (), spill_vcas.end (), [&] (std::shared_ptr<VCA> const& v) {
				        return r->assigned_to (&_mixer._session->vca_manager (), v);
			        });
		} else if (spill_bus) {
			/* the bus stays with the strips that feed it, also when its
			 * own row is hidden: its "Show Sends" ends the display where
			 * it was started */
			shown = r == spill_bus || (shown && feeds_bus (r, spill_bus));
		}
		_mixer._strip_row.pack_start (*ms, false, false);
		ms->set_visible (shown);
	}
	_mixer._strip_row.reorder_child (_mixer._strip_pane_filler, -1);
	_mixer._vca_packer.reorder_child (_mixer._vca_pane_filler, -1);
	/* the master has no row here; its strip follows the Visible box of its
	 * row in the tracks lists (the master's hidden flag) */
	if (std::shared_ptr<Route> master = _mixer._session ? _mixer._session->master_out () : std::shared_ptr<Route> ()) {
		if (MixerStrip* ms = _mixer.strip_by_route (master)) {
			ms->set_visible (!master->presentation_info ().hidden ());
		}
	}
	sync_praxel_pane ();
	sync_vca_pane ();
	list_vca_element (vcas_shown > 0);
	/* no group tabs over a spill */
	_mixer._group_tabs->set_sensitive (!spill);
	_mixer._group_tabs->set_dirty ();
	if (!spill && _saved_strip_scroll && hadj) {
		/* the pane grows back to all its strips only when it is laid out
		 * again: the position once that is done, as far as the pane goes */
		double const v = *_saved_strip_scroll;
		_saved_strip_scroll.reset ();
		restore_strip_scroll (v);
		_scroll_restore.disconnect ();
		_scroll_restore = Glib::signal_idle ().connect ([this, v] () {
			restore_strip_scroll (v);
			return false;
		}, Glib::PRIORITY_DEFAULT_IDLE);
	}
}

void
MixerStripPanes::list_vca_element (bool shown)
{
	/* the rest of the list is left as the user wrote it */
	UIConfiguration& ui = UIConfiguration::instance ();
	std::string const elements = ui.get_mixer_strip_visibility ();
	bool const listed = VisibilityGroup::add_element (elements, "VCA") == elements;
	if (shown && !listed) {
		ui.set_mixer_strip_visibility (VisibilityGroup::add_element (elements, "VCA"));
	} else if (!shown && listed) {
		ui.set_mixer_strip_visibility (VisibilityGroup::remove_element (elements, "VCA"));
	}
}

bool
MixerStripPanes::feeds_bus (std::shared_ptr<Route> r, std::shared_ptr<Route> bus)
{
	/* a mix bus is fed through the console's bus sends that are on */
	uint32_t const n = bus->praxel_bus_number ();
	if (n != 0) {
		std::shared_ptr<AutomationControl> on = r->send_enable_control (n - 1);
		if (on) {
			return on->get_value () > 0.5;
		}
	}
	return r->direct_feeds_according_to_graph (bus);
}

int
MixerStripPanes::praxel_bus_count () const
{
	int n = 0;
	for (int i = 0; i < 12; ++i) {
		n += _mixer._praxel_slots[i].get_child () != nullptr ? 1 : 0;
	}
	return n;
}

void
MixerStripPanes::sync_vca_pane ()
{
	/* one rule on first open, on a reload and as VCAs come and go: the
	 * pane shows while there is a VCA and its toggle is on; without VCAs
	 * the toggle has nothing to show */
	bool any = false;
	for (Mixer_UI::VcaColumn const& v : _mixer._vca_columns) {
		any = any || v.box->get_visible ();
	}
	if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleVCAPane", false)) {
		t->set_sensitive (any);
	}
	_mixer._vca_pane.set_visible (_mixer._show_vca_pane && any);
	if (_mixer._vca_pane_toggle) {
		_mixer._vca_pane_toggle->set_text ("VCA");
	}
}

void
MixerStripPanes::sync_praxel_pane ()
{
	int busses = 0;
	int shown = 0;
	for (int i = 0; i < 12; ++i) {
		Gtk::Widget const* ms = _mixer._praxel_slots[i].get_child ();
		if (!ms) {
			/* whatever shows the window's widgets all at once also shows
			 * the empty slots: those go again */
			if (_mixer._praxel_slots[i].get_visible ()) {
				_mixer._praxel_slots[i].hide ();
			}
			continue;
		}
		++busses;
		shown += ms->get_visible () ? 1 : 0;
	}
	_mixer._praxel_pane.set_visible (_mixer._show_praxel_pane && busses > 0);
	float f = _mixer._strip_pane_pos;
	if (!_mixer._praxel_pane.get_visible ()) {
		/* without the mix busses the strips take the whole pane */
		f = 1.f;
	} else if (!_mixer._spilling) {
		/* room the strips pane does not use (all of it when it has no
		 * strip to show; it keeps its filler to click and drop on) goes
		 * to the mix busses as far as their strips need it */
		int const space = _mixer._strip_pane.get_allocation ().get_width () - _mixer._strip_pane.divider_width ();
		if (space > 1) {
			float const s = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
			int const strip_w = (int) (104 * s);
			Gtk::Widget* sbar = _mixer._strip_scroller.get_vscrollbar ();
			Gtk::Widget* pbar = _mixer._praxel_scroller.get_vscrollbar ();
			int const strips = (int) shown_strips ().size () * strip_w + _mixer._strip_pane_filler.size_request ().width + 4 + (sbar && sbar->get_visible () ? sbar->size_request ().width : 0);
			int const busses_need = shown * strip_w + 4 + (pbar && pbar->get_visible () ? pbar->size_request ().width : 0);
			int const end = std::max (strips, std::min ((int) (f * space), space - busses_need));
			f = std::min (f, (float) end / space);
		}
	}
	if (f != _mixer._strip_pane.get_divider (0)) {
		_mixer._strip_pane.set_divider (0, f);
	}
}

void
MixerStripPanes::set_strip_pane_position (float f)
{
	_mixer._strip_pane_pos = std::max (0.f, std::min (1.f, f));
	sync_praxel_pane ();
}

void
MixerStripPanes::add_vca (std::shared_ptr<VCA> vca)
{
	for (Mixer_UI::VcaColumn const& v : _mixer._vca_columns) {
		if (v.vca == vca) {
			return;
		}
	}
	Gtk::VBox* box = new Gtk::VBox (false, 0);
	/* shown or hidden by its row, not with the window */
	box->set_no_show_all (true);
	VCAMasterStrip* strip = new VCAMasterStrip (_mixer._session, vca);
	strip->add_events (Gdk::BUTTON_RELEASE_MASK);
	strip->signal_button_release_event ().connect ([this, strip] (GdkEventButton* ev) { return vca_button_release_event (ev, strip); });
	/* the name's canvas keeps its releases to itself: a click on the name
	 * selects as well */
	strip->name_slate ().add_events (Gdk::BUTTON_RELEASE_MASK);
	strip->name_slate ().signal_button_release_event ().connect ([this, strip] (GdkEventButton* ev) { return vca_button_release_event (ev, strip); }, false);
	strip->set_selected (vca->is_selected ());
	/* under the strip: the VCAs this VCA is assigned to, and their menu */
	ControlSlaveUI* assign = Gtk::manage (new ControlSlaveUI (_mixer._session));
	assign->set_stripable (vca);
	box->pack_end (*assign, false, false);
	box->pack_end (*strip, true, true);
	box->show ();
	assign->show ();
	strip->show ();
	_mixer._vca_packer.pack_start (*box, false, false);
	_mixer._vca_packer.reorder_child (_mixer._vca_pane_filler, -1);
	_mixer._vca_columns.push_back (Mixer_UI::VcaColumn { vca, box, strip, assign });
	/* up to four VCAs side by side and the empty area after them, the
	 * pane scrolls to the others */
	int const w = std::max (1, strip->size_request ().width);
	_mixer._vca_scroll_area.set_size_request ((int) std::min<size_t> (_mixer._vca_columns.size (), 4) * w + _mixer._vca_pane_filler.size_request ().width + 4, -1);
	sync_vca_pane ();
}

VCAMasterStrip*
MixerStripPanes::vca_strip (std::shared_ptr<VCA> const& vca) const
{
	for (Mixer_UI::VcaColumn const& v : _mixer._vca_columns) {
		if (v.vca == vca) {
			return v.strip;
		}
	}
	return nullptr;
}

bool
MixerStripPanes::vca_button_release_event (GdkEventButton* ev, VCAMasterStrip* strip)
{
	std::shared_ptr<Stripable> s = strip ? strip->stripable () : std::shared_ptr<Stripable> ();
	if (ev->button != 1 || !_mixer._session || !s) {
		return true;
	}
	RouteProcessorSelection& sel = *_mixer._selection;
	bool const primary = Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::PrimaryModifier);
	if (sel.selected (strip)) {
		if (primary) {
			sel.remove (strip, false);
		} else if (sel.axes ().size () > 1) {
			sel.set (strip);
		}
	} else if (primary) {
		sel.add (strip, true);
	} else {
		sel.set (strip);
	}
	return true;
}

ControlSlaveUI*
MixerStripPanes::vca_assign_row (std::shared_ptr<VCA> const& vca) const
{
	for (Mixer_UI::VcaColumn const& v : _mixer._vca_columns) {
		if (v.vca == vca) {
			return v.assign;
		}
	}
	return nullptr;
}

void
MixerStripPanes::remove_vca_column (Stripable* vca)
{
	for (std::list<Mixer_UI::VcaColumn>::iterator i = _mixer._vca_columns.begin (); i != _mixer._vca_columns.end (); ++i) {
		if (i->vca.get () == vca) {
			/* the strip deletes itself on the next idle pass */
			_mixer._vca_packer.remove (*i->box);
			if (i->strip) {
				i->box->remove (*i->strip);
			}
			delete i->box;
			_mixer._vca_columns.erase (i);
			/* the selection no longer holds the strip that goes */
			_mixer._selection->presentation_info_changed (ZELT::PropertyChange (Properties::selected));
			break;
		}
	}
	sync_vca_pane ();
}

std::vector<MixerStrip*>
MixerStripPanes::shown_strips () const
{
	std::vector<MixerStrip*> v;
	std::vector<Gtk::Widget*> children = const_cast<Gtk::HBox&> (_mixer._strip_row).get_children ();
	for (Gtk::Widget* w : children) {
		if (MixerStrip* ms = dynamic_cast<MixerStrip*> (w)) {
			if (ms->get_visible ()) {
				v.push_back (ms);
			}
		}
	}
	return v;
}

void
MixerStripPanes::queue_make_strips_in_view ()
{
	/* after the toolkit's layout pass (GTK_PRIORITY_RESIZE) and before its
	 * redraw (GDK_PRIORITY_REDRAW): the strips are placed, and those that
	 * make their sections are laid out again before anything is drawn */
	if (!_in_view_idle.connected ()) {
		_in_view_idle = Glib::signal_idle ().connect ([this] () {
			make_strips_in_view ();
			return false;
		}, G_PRIORITY_HIGH_IDLE + 15);
	}
}

bool
MixerStripPanes::make_strips_in_view ()
{
	_in_view_idle.disconnect ();
	Gtk::Adjustment* a = _mixer._strip_scroller.get_hadjustment ();
	if (!a || !_mixer._strip_scroller.get_mapped ()) {
		return false;
	}
	/* the strips' places are in the scrolled content's coordinates */
	double const left = a->get_value ();
	double const right = left + (a->get_page_size () > 0 ? a->get_page_size () : (double) _mixer._strip_scroller.get_allocation ().get_width ());
	bool made = false;
	for (MixerStrip* ms : _mixer._strips) {
		if (ms->sections_made () || !ms->get_visible () || ms->get_parent () != &_mixer._strip_row) {
			continue;
		}
		Gtk::Allocation const al = ms->get_allocation ();
		if (al.get_width () <= 1) {
			/* not placed yet: the layout that places it comes back here */
			continue;
		}
		if (al.get_x () + al.get_width () > left && al.get_x () < right) {
			ms->make_sections ();
			made = true;
		}
	}
	return made;
}

void
MixerStripPanes::queue_fit_strips ()
{
	if (!_mixer._fit_idle.connected ()) {
		_mixer._fit_idle = Glib::signal_idle ().connect (sigc::mem_fun (*this, &MixerStripPanes::fit_strips_to_height));
	}
}

void
MixerStripPanes::spare_gain_peak_rows (int controls_give)
{
	/* a pane still taller than its page once its input controls have
	 * given what they can (or without any): the gain and peak rows of its
	 * strips give way too, and come back when the room is there */
	for (Gtk::ScrolledWindow* sw : { &_mixer._strip_scroller, &_mixer._praxel_scroller }) {
		Gtk::Bin* view = dynamic_cast<Gtk::Bin*> (sw->get_child ());
		if (!view || !view->get_child () || !sw->get_mapped () || view->get_allocation ().get_height () <= 1) {
			continue;
		}
		int const page = (int) sw->get_vadjustment ()->get_page_size ();
		int over = view->get_child ()->size_request ().height - (page > 0 ? page : view->get_allocation ().get_height ());
		for (MixerStrip* ms : _mixer._strips) {
			if (ms->get_visible () && ms->controls_section ().get_visible () && ms->is_ancestor (*sw)) {
				over -= controls_give;
				break;
			}
		}
		for (MixerStrip* ms : _mixer._strips) {
			if (!ms->is_ancestor (*sw) || ms->compact ()) {
				continue;
			}
			int const row = ms->gain_peak_table ().size_request ().height;
			if (!ms->gain_peak_row_spared () && over > 0) {
				ms->spare_gain_peak_row (true);
			} else if (ms->gain_peak_row_spared () && over + row <= 0) {
				ms->spare_gain_peak_row (false);
			}
		}
	}
	/* the master's column does not scroll: in a page shorter than it asks
	 * for, the toolkit would take the room from its one stretching part, the
	 * processor list, until no plug-in of the master shows; its gain and
	 * peak row gives way instead */
	MixerStrip* master = dynamic_cast<MixerStrip*> (_mixer._master_strip_box.get_child ());
	Gtk::VBox& column = _mixer._master_column;
	if (master && !master->compact () && column.get_mapped () && column.get_allocation ().get_height () > 1) {
		int const over = column.size_request ().height - column.get_allocation ().get_height ();
		int const row = master->gain_peak_table ().size_request ().height;
		if (!master->gain_peak_row_spared () && over > 0) {
			master->spare_gain_peak_row (true);
		} else if (master->gain_peak_row_spared () && over + row <= 0) {
			master->spare_gain_peak_row (false);
		}
	}
}

bool
MixerStripPanes::strips_fit_whole ()
{
	/* the room the strips pane has beside the bottom pane at its least,
	 * and what the window may still grow (to its work area's height, no
	 * further: it is kept within it); strips taller than that would run on
	 * under the bottom pane and past the window's foot, where the page's
	 * divider leaves them their whole height: the pane scrolls them instead */
	Gtk::ScrolledWindow& sw = _mixer._strip_scroller;
	Gtk::Bin* view = dynamic_cast<Gtk::Bin*> (sw.get_child ());
	Gtk::Window* window = dynamic_cast<Gtk::Window*> (sw.get_toplevel ());
	if (!view || !view->get_child () || !sw.get_mapped () || !window || !window->get_window () || sw.get_allocation ().get_height () <= 1) {
		return true;
	}
	int room = sw.get_allocation ().get_height ();
	Gtk::Widget* side = _mixer._properties_scroller.get_parent ();
	Gtk::Paned* divider = side ? dynamic_cast<Gtk::Paned*> (side->get_parent ()) : nullptr;
	if (divider && divider->get_child1 () && divider->get_child2 () == side && sw.is_ancestor (*divider->get_child1 ())) {
		int handle = 0;
		divider->get_style_property ("handle-size", handle);
		int const top = divider->get_allocation ().get_height () - handle - side->size_request ().height;
		room -= divider->get_child1 ()->get_allocation ().get_height () - top;
	}
	Gdk::Rectangle frame;
	window->get_window ()->get_frame_extents (frame);
	room += std::max (0, WorkArea::of (*window).get_height () - frame.get_height ());
	/* the scrolled window's own parts around the page (its scroll bar across) */
	int const page = (int) sw.get_vadjustment ()->get_page_size ();
	int const around = page > 0 ? std::max (0, sw.get_allocation ().get_height () - page) : 0;
	return view->get_child ()->size_request ().height + around <= room;
}

bool
MixerStripPanes::fit_strips_to_height ()
{
	_mixer._fit_idle.disconnect ();
	/* beside the properties pane a strip gives up nothing more (its
	 * processor list keeps its four rows, an ordinary bus its "Show Sends"
	 * above them): the strips pane asks for their whole height, which the
	 * page's divider and the window's least height then leave it, where
	 * otherwise the pane would scroll them under its bottom edge. A strip
	 * that grows there (a bus's "Show Sends" shown) then asks the page for
	 * room, past the viewport, which otherwise keeps such changes inside.
	 * Strips taller than the window can grow to scroll there too. */
	bool const whole = _mixer.properties_pane_shown () && strips_fit_whole ();
	Gtk::PolicyType const down = whole ? Gtk::POLICY_NEVER : Gtk::POLICY_AUTOMATIC;
	Gtk::PolicyType across, now_down;
	_mixer._strip_scroller.get_policy (across, now_down);
	if (now_down != down) {
		_mixer._strip_scroller.set_policy (Gtk::POLICY_ALWAYS, down);
		_mixer._properties->strips_changed_scrolling ();
	}
	if (Gtk::Viewport* view = dynamic_cast<Gtk::Viewport*> (_mixer._strip_scroller.get_child ())) {
		Gtk::ResizeMode const mode = whole ? Gtk::RESIZE_PARENT : Gtk::RESIZE_QUEUE;
		if (view->get_resize_mode () != mode) {
			view->set_resize_mode (mode);
			view->queue_resize ();
		}
	}
	/* strips shown or resized while the toolkit was laying the window out
	 * may have been measured before: the row measures them again */
	_mixer._strip_row.queue_resize ();
	float const s = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
	int const full = (int) (267 * s);
	int const now = _mixer._controls_height > 0 ? _mixer._controls_height : full;
	/* how much taller than its viewport each pane's content asks to be; only
	 * panes whose strips show their input controls can be helped */
	int excess = INT_MIN;
	int least = 0;
	for (Gtk::ScrolledWindow* sw : { &_mixer._strip_scroller, &_mixer._praxel_scroller }) {
		Gtk::Bin* view = dynamic_cast<Gtk::Bin*> (sw->get_child ());
		if (!view || !view->get_child () || !sw->get_mapped () || view->get_allocation ().get_height () <= 1) {
			continue;
		}
		bool shrinkable = false;
		for (MixerStrip* ms : _mixer._strips) {
			if (ms->get_visible () && ms->controls_section ().get_visible () && ms->is_ancestor (*sw)) {
				shrinkable = true;
				least = std::max (least, ms->controls_minimum ());
			}
		}
		if (shrinkable) {
			/* the viewport shows a page of the content, inside its frame */
			int const page = (int) sw->get_vadjustment ()->get_page_size ();
			excess = std::max (excess, view->get_child ()->size_request ().height - (page > 0 ? page : view->get_allocation ().get_height ()));
		}
	}
	int const want = excess == INT_MIN ? now : std::max (least, std::min (full, now - excess));
	spare_gain_peak_rows (now - want);
	if (excess == INT_MIN) {
		return false;
	}
	int const h = want >= full ? 0 : want;
	if (h != _mixer._controls_height) {
		_mixer._controls_height = h;
		for (MixerStrip* ms : _mixer._strips) {
			ms->apply_strip_scale ();
		}
	}
	return false;
}

void
MixerStripPanes::strip_clicked (MixerStrip* ms, guint state)
{
	if (!_mixer._session || !ms->route ()) {
		return;
	}
	_mixer._entered_strip = ms;
	ZELT::Unwinder<bool> by_click (_mixer._selecting_by_click, true);
	_mixer.move_stripable_into_view (ms->route ());
	RouteProcessorSelection& sel = *_mixer._selection;
	bool const primary = Zedor2ezu::Keyboard::modifier_state_equals (state, Zedor2ezu::Keyboard::PrimaryModifier);
	if (sel.selected (ms)) {
		if (primary) {
			sel.remove (ms, false);
		} else if (sel.axes ().size () > 1) {
			/* one of several: it becomes the only one */
			sel.set (ms);
		}
		/* the editor's mixer strip shows the clicked one's route, also
		 * where the selection stays as it was */
		if (PublicEditor* e = PublicEditor::instance ()) {
			if (TimeAxisView* tv = e->time_axis_view_from_stripable (ms->stripable ())) {
				e->set_selected_mixer_strip (*tv);
			}
		}
		return;
	}
	if (primary) {
		sel.add (ms, true);
	} else if (Zedor2ezu::Keyboard::modifier_state_equals (state, Zedor2ezu::Keyboard::RangeSelectModifier)) {
		extend_strip_selection_to (ms);
	} else {
		sel.set (ms);
	}
}

void
MixerStripPanes::extend_strip_selection_to (MixerStrip* clicked)
{
	/* the strips in mixer order; those between the clicked one and the
	 * nearest selected one join the selection */
	std::vector<MixerStrip*> ordered (_mixer._strips.begin (), _mixer._strips.end ());
	Stripable::Sorter cmp (true);
	std::stable_sort (ordered.begin (), ordered.end (), [&cmp] (MixerStrip* a, MixerStrip* b) {
		return a->route () && b->route () && cmp (a->route (), b->route ());
	});
	bool accumulate = false;
	bool found_other = false;
	std::vector<MixerStrip*> pending;
	for (MixerStrip* ms : ordered) {
		if (ms == clicked) {
			if (accumulate) {
				break;
			}
			accumulate = true;
		} else if (_mixer._selection->selected (ms)) {
			found_other = true;
			if (accumulate) {
				break;
			}
			accumulate = true;
		} else if (accumulate) {
			pending.push_back (ms);
		}
	}
	pending.push_back (clicked);
	if (!found_other) {
		_mixer._selection->set (clicked);
		return;
	}
	PresentationInfo::suspend_change_signal ();
	for (MixerStrip* ms : pending) {
		_mixer._selection->add (ms, true);
	}
	PresentationInfo::unsuspend_change_signal ();
}

bool
MixerStripPanes::strip_scroller_button_event (GdkEventButton* ev)
{
	if (VELMOR_UI_UTILS::is_add_channels_click (ev)) {
		_mixer.new_track_or_bus ();
		return true;
	}
	return false;
}

MixerStrip*
MixerStripPanes::strip_by_x (int x)
{
	for (MixerStrip* ms : _mixer._strips) {
		int left = 0, top = 0;
		if (!ms->get_visible () || !ms->get_mapped () || !ms->translate_coordinates (_mixer._contents, 0, 0, left, top)) {
			continue;
		}
		if (x >= left && x <= left + ms->get_width ()) {
			return ms;
		}
	}
	return nullptr;
}

/* The MIDNAM side of a MIDI row: the model, device mode and channel whose
 * names the row's instrument gives (notes, programs, controllers), chosen
 * in the row's MIDNAM window and kept as the row's GUI properties. */

#include <algorithm>
#include <cstdio>

#include "widgets/misc_widgets.h"
#include "zelt/compose.h"
#include "zelt/event_loop.h"

#include "midipp/midi_patch_manager.h"

#include "velmor/mixer/instrument_info.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"

#include "text/i18n.h"
#include "config/gui_object_state.h"
#include "windows/velmor_window.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/public_editor.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/midi/piano_roll_header.h"
#include "strips/route/patch_change_grid_dialog.h"

using namespace MIDI::Name;

namespace {

// Serves both as the model name looked up in the patch manager and as the text shown in the model
// selector, so it stays untranslated.
const char* const generic_model = "Generic";

/* a channel item's text, as the row stores it: the word with its trailing
 * blank, then the number */
std::string
midnam_channel_text (int channel)
{
	// The format adds a blank of its own after the word's trailing one, so channel 3 gives
	// "Channel  3" with two blanks. Compare stored texts with this function's result, not with a
	// literal.
	return ZELT::string_compose ("%1 %2", _("Channel "), channel);
}

} // namespace

void
MidiTimeAxisView::setup_midnam_selectors ()
{
	_midnam_model_selector.disable_scrolling ();
	_midnam_mode_selector.disable_scrolling ();
	_midnam_channel_selector.disable_scrolling ();
	VelmorWidgets::set_tooltip (_midnam_model_selector, _("External MIDI Device"));
	VelmorWidgets::set_tooltip (_midnam_mode_selector, _("External Device Mode"));
	VelmorWidgets::set_tooltip (_midnam_channel_selector, _("MIDNAM Channel Display"));
	for (int c = 1; c <= 16; ++c) {
		const std::string text = midnam_channel_text (c);
		// The text is set before the handler runs, because _midnam_channel_changed stores whatever
		// the selector shows.
		_midnam_channel_selector.add_menu_elem (text, [this, text] () {
			_midnam_channel_selector.set_text (text);
			_midnam_channel_changed ();
		});
	}
	std::string ch = gui_property ("midnam-channel");
	int n = 0;
	if (ch.empty ()) {
		ch = midnam_channel_text (1);
		// The scan skips the first word and any run of blanks, so "Channel 5" gives n = 5, differs
		// from the item's text and is rewritten. A text without a number from 1 to 16 after its
		// first word is left as it is.
		set_gui_property ("midnam-channel", ch);
	} else if (sscanf (ch.c_str (), "%*s %d", &n) == 1 && n >= 1 && n <= 16 && ch != midnam_channel_text (n)) {
		/* earlier sessions wrote the word and the number one blank apart:
		 * their channel is the item of that number */
		ch = midnam_channel_text (n);
		set_gui_property ("midnam-channel", ch);
	}
	_midnam_channel_selector.set_text (ch);

	_midnam_box.set_homogeneous (false);
	_midnam_box.set_border_width (2);
	_midnam_box.pack_start (_midnam_model_selector, false, false, 2);
	_midnam_box.pack_start (_midnam_mode_selector, false, false, 2);
	_midnam_box.pack_start (_midnam_channel_selector, false, false, 2);

	MidiPatchManager::instance ().maybe_use (_midnam_connections, ZELT::invalidator (*this), [this] () { use_midnam_info (); },
	                                         ZELT::EventLoop::get_event_loop_for_thread ());
	/* another model or mode, or the instrument plug-in's own names: the
	 * controller lanes take the names in effect now */
	_route->instrument_info ().Changed.connect (_midnam_connections, ZELT::invalidator (*this), [this] () { rename_controller_lanes (); },
	                                            ZELT::EventLoop::get_event_loop_for_thread ());
	_route->processors_changed.connect (_midnam_connections, ZELT::invalidator (*this), [this] (VELMOR::RouteProcessorChange) {
		// This goes first, so that the "Plugin Provided" entry matches the instrument before
		// update_patch_selector looks at the first item.
		maybe_trigger_model_change ();
		update_patch_selector ();
	},
	                                    ZELT::EventLoop::get_event_loop_for_thread ());
}

void
MidiTimeAxisView::use_midnam_info ()
{
	setup_midnam_patches ();
	// Needed although the line above ends in model_changed: that returns early when model and mode
	// keep their names, while the documents behind those names may have changed.
	rename_controller_lanes ();
	/* its names come from the documents */
	drop_controller_menu ();
}

void
MidiTimeAxisView::rename_controller_lanes ()
{
	for (std::shared_ptr<TimeAxisView> const& c : get_child_list ()) {
		std::shared_ptr<AutomationTimeAxisView> atv = std::dynamic_pointer_cast<AutomationTimeAxisView> (c);
		if (atv && atv->parameter ().type () == VELMOR::MidiCCAutomation) {
			atv->update_name_from_param ();
		}
	}
}

bool
MidiTimeAxisView::instrument_has_names () const
{
	return _route && _route->instrument_info ().have_custom_plugin_info ();
}

void
MidiTimeAxisView::show_midnam_selectors (bool with_channel)
{
	MidiPatchManager& mpm = MidiPatchManager::instance ();
	if (mpm.all_models ().empty ()) {
		_midnam_model_selector.hide ();
		_midnam_mode_selector.hide ();
		if (with_channel) {
			_midnam_channel_selector.hide ();
		}
		return;
	}
	_midnam_model_selector.show ();
	if (_midnam_mode_selector.item_texts ().size () < 2) {
		_midnam_mode_selector.hide ();
	} else {
		_midnam_mode_selector.show ();
	}
	if (with_channel) {
		_midnam_channel_selector.show ();
	}
}

void
MidiTimeAxisView::select_stored_model ()
{
	const std::string stored = gui_property ("midnam-model-name");
	if (!stored.empty () && MidiPatchManager::instance ().document_by_model (stored)) {
		model_changed (stored);
	} else {
		model_changed (std::string ());
	}
}

void
MidiTimeAxisView::setup_midnam_patches ()
{
	MidiPatchManager& mpm = MidiPatchManager::instance ();
	_midnam_model_selector.clear_items ();
	// This entry has to stay the first item: update_patch_selector and maybe_trigger_model_change
	// recognise it only at the front of the list.
	if (instrument_has_names ()) {
		_midnam_model_selector.add_menu_elem (_("Plugin Provided"), [this] () { model_changed (std::string ()); });
	}
	for (auto const& maker : mpm.devices_by_manufacturer ()) {
		Gtk::Menu* sub = nullptr;
		for (auto const& model : maker.second) {
			if (mpm.is_custom_model (model.first)) {
				continue;
			}
			// The submenu is made at the first model that is listed, so a maker with nothing but
			// custom models gets no empty submenu.
			if (!sub) {
				sub = &_midnam_model_selector.add_submenu (maker.first);
				sub->set_name ("VelmorContextMenu");
			}
			const std::string name = model.first;
			// The false turns mnemonics off, so an underscore in a model name is shown as it is.
			Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (name, false));
			mi->signal_activate ().connect ([this, name] () { model_changed (name); });
			sub->append (*mi);
			mi->show ();
		}
	}
	show_midnam_selectors (false);
	select_stored_model ();
}

void
MidiTimeAxisView::update_patch_selector ()
{
	if (!_route) {
		return;
	}
	std::shared_ptr<VELMOR::PluginInsert> pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (_route->the_instrument ());
	if (pi && pi->plugin ()) {
		const std::string pm = pi->plugin ()->midnam_model ();
		const std::vector<std::string>& items = _midnam_model_selector.item_texts ();
		// Rebuilds only when the plug-in names a model other than the stored one and the list does
		// not yet start with the plug-in's entry.
		if (!pm.empty () && pm != gui_property ("midnam-model-name") && (items.empty () || items.front () != _("Plugin Provided"))) {
			setup_midnam_patches ();
		}
	}
	show_midnam_selectors (true);
	if (_piano_roll_header) {
		_piano_roll_header->instrument_info_change ();
	}
	select_stored_model ();
}

void
MidiTimeAxisView::maybe_trigger_model_change ()
{
	const std::vector<std::string>& items = _midnam_model_selector.item_texts ();
	const bool entry = !items.empty () && items.front () == _("Plugin Provided");
	// A mismatch in either direction rebuilds the list: names gained without an entry, or an entry
	// left after the names are gone.
	if (entry != instrument_has_names ()) {
		setup_midnam_patches ();
	}
}

void
MidiTimeAxisView::model_changed (std::string const& m)
{
	if (!_route) {
		return;
	}
	MidiPatchManager& mpm = MidiPatchManager::instance ();
	const bool own_names = instrument_has_names ();
	std::string model = m;
	bool store = !m.empty ();
	if (model.empty () && !own_names) {
		model = generic_model;
	}
	std::list<std::string> modes = mpm.custom_device_mode_names_by_model (model);
	// A model without modes is treated as unusable and replaced by the default. For example, a
	// name the manager gives no modes for becomes "Generic" when the plug-in has no names.
	if (modes.empty ()) {
		model = own_names ? std::string () : std::string (generic_model);
		modes = mpm.custom_device_mode_names_by_model (model);
		store = false;
	}

	_midnam_model_selector.set_text (model.empty () ? _("Plugin Provided") : model);
	if (store) {
		set_gui_property ("midnam-model-name", model);
	} else {
		// Removed from both the GUI state and the row's own table, so that neither keeps the old
		// name.
		gui_object_state ().remove_property (state_id (), "midnam-model-name");
		property_hashtable.erase ("midnam-model-name");
	}

	const std::string current = gui_property ("midnam-custom-device-mode");
	std::string mode;
	// The stored mode survives a change of model if the new one has it too. With modes A and B, a
	// stored B stays, while a stored C gives A.
	if (std::find (modes.begin (), modes.end (), current) != modes.end ()) {
		mode = current;
	} else if (!modes.empty ()) {
		mode = modes.front ();
		if (store) {
			custom_device_mode_changed (mode);
		}
	}

	VELMOR::InstrumentInfo& info = _route->instrument_info ();
	info.set_external_instrument (model, mode);
	// Compares what the instrument now reports with what was last applied, so repeated calls skip
	// rebuilding the mode menu and renaming the lanes.
	if (info.model () == _effective_model && info.mode () == _effective_mode) {
		return;
	}
	_effective_model = info.model ();
	_effective_mode = info.mode ();

	_midnam_mode_selector.clear_items ();
	for (std::string const& md : modes) {
		_midnam_mode_selector.add_menu_elem (md, [this, md] () { custom_device_mode_changed (md); });
	}
	if (modes.size () < 2) {
		_midnam_mode_selector.hide ();
	} else {
		_midnam_mode_selector.show ();
	}
	custom_device_mode_changed (mode);

	if (PatchChangeGridDialog* d = patch_change_dialog ()) {
		d->refresh ();
	}
	rename_controller_lanes ();
	drop_controller_menu ();
	if (_piano_roll_header) {
		_piano_roll_header->instrument_info_change ();
	}
}

void
MidiTimeAxisView::custom_device_mode_changed (std::string const& mode)
{
	if (!_route) {
		return;
	}
	// The model comes from the property, so a caller changing both must store the model first, as
	// model_changed does.
	const std::string model = gui_property ("midnam-model-name");
	set_gui_property ("midnam-custom-device-mode", mode);
	_midnam_mode_selector.set_text (mode);
	// With no stored model a default is in use. The mode is kept and shown, but passing the empty
	// name on would replace the "Generic" that model_changed has set.
	if (model.empty () && !mode.empty ()) {
		return;
	}
	_route->instrument_info ().set_external_instrument (model, mode);
	if (_piano_roll_header) {
		_piano_roll_header->instrument_info_change ();
	}
}

void
MidiTimeAxisView::_midnam_channel_changed ()
{
	set_gui_property ("midnam-channel", _midnam_channel_selector.get_text ());
	if (_piano_roll_header) {
		_piano_roll_header->instrument_info_change ();
	}
}

void
MidiTimeAxisView::toggle_midnam_selector ()
{
	if (_midnam_window) {
		_midnam_window->cycle_visibility ();
		return;
	}
	/* a bus has no track: the route's name then */
	_midnam_window.reset (new VelmorWindow (ZELT::string_compose (_("MIDNAM Selector for %1"), _route ? _route->name () : std::string ())));
	_midnam_window->add (_midnam_box);
	_midnam_window->show_all ();
	// Must follow show_all, which shows every selector in the box, including those with nothing to
	// choose from.
	show_midnam_selectors (true);
}

uint8_t
MidiTimeAxisView::get_preferred_midi_channel () const
{
	const int dc = _editor.draw_channel ();
	if (dc != -1) {
		return (uint8_t) dc;
	}
	const std::string ch = gui_property ("midnam-channel");
	if (_midnam_channel_selector.is_visible () && !ch.empty ()) {
		int n = 0;
		// "Channel  10" gives n = 10 and so returns 9.
		if (sscanf (ch.c_str (), "%*s %d", &n) == 1 && n >= 1 && n <= 16) {
			return (uint8_t) (n - 1);
		}
	}
	std::shared_ptr<VELMOR::MidiTrack> t = std::dynamic_pointer_cast<VELMOR::MidiTrack> (_route);
	// A bus has no playback mask; its 0 falls through to channel 0.
	const uint16_t mask = t ? t->playback_channel_mask () : 0;
	// With all sixteen channels on, the highest bit would give 15, so this case returns the first
	// channel instead.
	if (mask == 0xffff) {
		return 0;
	}
	// Searches downwards: a mask of 0x0024 has bits 2 and 5 set and gives 5. Bit 0 needs no test,
	// as the final return gives 0 anyway.
	for (int c = 15; c > 0; --c) {
		if (mask & (1 << c)) {
			return (uint8_t) c;
		}
	}
	return 0;
}

#include "plugins/selector/instrument_selector.h"

#include <algorithm>
#include <map>
#include <set>

#include "zelt/compose.h"

#include "velmor/plugins/plugin_manager.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "plugins/selector/plugin_selector.h"

using namespace VELMOR;

sigc::signal<void> InstrumentSelector::DropPluginInfoPtr;

namespace {

/* the preferred synthesizers, by unique id: a General MIDI synthesizer many
 * systems have, and else the synthesizer of our own plug-in line */
char const gm_synth_uri[] = "http://gareus.org/oss/lv2/gmsynth";
char const engine_synth_uri[] = "urn:praxel:lv2/lv2/synth";

std::string
down (std::string s)
{
	std::transform (s.begin (), s.end (), s.begin (), [] (unsigned char c) { return (char) tolower (c); });
	return s;
}

} // namespace

char const*
InstrumentSelector::general_midi_synth_uri ()
{
	return gm_synth_uri;
}

char const*
InstrumentSelector::engine_synth_uri ()
{
	return ::engine_synth_uri;
}

InstrumentSelector::InstrumentSelector (InstrumentListDisposition d)
	: _disposition (d)
{
	/* first of all the combo's handlers: the changes of a rebuild go no further */
	signal_changed ().connect ([this] () {
		if (_refilling) {
			g_signal_stop_emission_by_name (gobj (), "changed");
		}
	}, false);
	refill ();
	PluginManager::instance ().PluginListChanged.connect (_update_connection, ZELT::invalidator (*this), std::bind (&InstrumentSelector::refill, this), gui_loop ());
	DropPluginInfoPtr.connect (sigc::mem_fun (*this, &InstrumentSelector::drop_plugin_ptr));
}

void
InstrumentSelector::drop_plugin_ptr ()
{
	unset_model ();
	clear ();
	if (_instrument_list) {
		_instrument_list->clear ();
	}
}

void
InstrumentSelector::refill ()
{
	std::string remembered;
	PluginInfoPtr was;
	if (Gtk::TreeModel::iterator i = get_active ()) {
		remembered = (*i)[_instrument_list_columns.name];
		was = (*i)[_instrument_list_columns.info_ptr];
	}
	/* the new list with the same choice is no change of choice: the combo's
	 * own changes while it is rebuilt are held back, and one is told only
	 * when the choice is another one afterwards */
	_refilling = true;
	clear ();
	build_instrument_list ();
	set_model (_instrument_list);
	pack_start (_instrument_list_columns.name);
	/* the drop-down opens only with something to choose */
	set_button_sensitivity (Gtk::SENSITIVITY_AUTO);
	bool kept = false;
	if (!remembered.empty ()) {
		int n = 0;
		for (auto const& row : _instrument_list->children ()) {
			std::string const t = row[_instrument_list_columns.name];
			if (t == remembered) {
				set_active (n);
				kept = true;
				break;
			}
			++n;
		}
		if (!kept) {
			set_active (-1);
		}
	} else {
		set_active (_gmsynth_id != -1 ? _gmsynth_id : _reasonable_synth_id);
	}
	_refilling = false;
	PluginInfoPtr const now = selected_instrument ();
	bool const same = kept && (was ? now && now->type == was->type && now->unique_id == was->unique_id : !now);
	if (!same) {
		g_signal_emit_by_name (gobj (), "changed");
	}
}

void
InstrumentSelector::build_instrument_list ()
{
	PluginManager& pm = PluginManager::instance ();
	PluginInfoList all;
	for (PluginInfoList const& l : { pm.ladspa_plugin_info (), pm.lua_plugin_info (), pm.lv2_plugin_info (), pm.mac_vst_plugin_info (), pm.au_plugin_info (), pm.vst3_plugin_info () }) {
		for (PluginInfoPtr const& p : l) {
			PluginManager::PluginStatusType const s = pm.get_status (p);
			if (s == PluginManager::Hidden || s == PluginManager::Concealed || PluginSelector::excluded (p) || !p->is_instrument ()) {
				continue;
			}
			all.push_back (p);
		}
	}
	all.sort ([] (PluginInfoPtr const& a, PluginInfoPtr const& b) { return down (a->name) < down (b->name); });

	/* a name that several formats carry tells its format, so that the
	 * rows can be told apart */
	std::map<std::string, std::set<PluginType>> formats_of;
	for (PluginInfoPtr const& p : all) {
		formats_of[p->name].insert (p->type);
	}

	_instrument_list = Gtk::ListStore::create (_instrument_list_columns);
	int n = 0;
	if (_disposition == ListWithNone) {
		Gtk::TreeModel::Row row = *_instrument_list->append ();
		row[_instrument_list_columns.name] = _("-none-");
		n = 1;
	}
	_reasonable_synth_id = 0;
	_gmsynth_id = -1;
	for (PluginInfoPtr const& p : all) {
		std::string suffix;
		uint32_t const outs = p->n_outputs.n_audio ();
		if (outs > 2) {
			suffix = ZELT::string_compose (p->reconfigurable_io ? _("\u2264 %1 outs") : _("%1 outs"), outs);
		}
		if (formats_of[p->name].size () > 1) {
			suffix += (suffix.empty () ? "" : ", ") + plugin_type_name (p->type, true);
		}
		Gtk::TreeModel::Row row = *_instrument_list->append ();
		row[_instrument_list_columns.name] = suffix.empty () ? p->name : p->name + " (" + suffix + ")";
		row[_instrument_list_columns.info_ptr] = p;
		if (p->unique_id == ::engine_synth_uri) {
			_reasonable_synth_id = n;
		}
		if (p->unique_id == gm_synth_uri) {
			_gmsynth_id = n;
		}
		++n;
	}
}

PluginInfoPtr
InstrumentSelector::selected_instrument ()
{
	Gtk::TreeModel::iterator i = get_active ();
	if (!i) {
		return PluginInfoPtr ();
	}
	return (*i)[_instrument_list_columns.info_ptr];
}

std::string
InstrumentSelector::selected_instrument_name ()
{
	PluginInfoPtr p = selected_instrument ();
	return p ? p->name : std::string ();
}

std::vector<std::string>
InstrumentSelector::texts () const
{
	std::vector<std::string> v;
	for (auto const& row : _instrument_list->children ()) {
		std::string const t = row[_instrument_list_columns.name];
		v.push_back (t);
	}
	return v;
}

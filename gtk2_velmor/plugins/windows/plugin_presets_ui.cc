/*
 * Lets the user browse a plug-in's presets by bank and type, read a description and load one.
 * update_preset_list turns the plug-in's records into tagged entries and fills the two tag lists;
 * filter_presets copies the entries that match the chosen tags into the visible list;
 * preset_selected then sets the description and the load button. Plug-in signals and selection
 * changes enter this chain at the step they affect. The insert is held weakly, so whatever needs
 * it or its plug-in has to cope with its being gone.
 */
#include "plugins/windows/plugin_presets_ui.h"

#include <algorithm>
#include <map>

#include <gtkmm/frame.h>

#include "zelt/compose.h"
#include "zedor2ezu/utils.h"

#include "velmor/plugins/plug_insert_base.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"

using namespace VELMOR;

PluginPresetsUI::PluginPresetsUI (std::shared_ptr<PlugInsertBase> insert)
	: Gtk::Table (1, 1, false)
	, _insert (insert)
	, _load_button (_("Load"))
{
	_bank_store = Gtk::TreeStore::create (_bank_columns);
	_type_store = Gtk::TreeStore::create (_type_columns);
	_model = Gtk::TreeStore::create (_columns);

	struct List {
		Gtk::TreeView& view;
		Glib::RefPtr<Gtk::TreeStore> store;
		Gtk::ScrolledWindow& scroller;
	};
	for (List l : { List { _bank_view, _bank_store, _bank_scroller }, List { _type_view, _type_store, _type_scroller }, List { _view, _model, _scroller } }) {
		l.view.set_model (l.store);
		l.view.set_headers_visible (true);
		l.view.get_selection ()->set_mode (Gtk::SELECTION_BROWSE);
		l.view.set_sensitive (true);
		l.scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
		l.scroller.add (l.view);
	}
	_bank_view.append_column (_("Bank/Vendor"), _bank_columns.name);
	_type_view.append_column (_("Type/Category"), _type_columns.name);
	Gtk::CellRendererText* cell = Gtk::manage (new Gtk::CellRendererText);
	Gtk::TreeViewColumn* col = Gtk::manage (new Gtk::TreeViewColumn (_("Preset"), *cell));
	// The name column is read as Pango markup, so what goes into it must be escaped, as
	// filter_presets does.
	col->add_attribute (cell->property_markup (), _columns.name);
	_view.append_column (*col);
	/* shown and hidden by the list update only */
	_bank_scroller.set_no_show_all (true);
	_type_scroller.set_no_show_all (true);

	Gtk::VBox* tags = Gtk::manage (new Gtk::VBox (false, 0));
	tags->pack_start (_bank_scroller, true, true);
	tags->pack_start (_type_scroller, true, true);
	attach (*tags, 0, 1, 0, 2, Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 2, 0);
	attach (_scroller, 1, 2, 0, 2, Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 2, 0);
	Gtk::Frame* frame = Gtk::manage (new Gtk::Frame (_("Description")));
	frame->add (_description);
	attach (*frame, 2, 3, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 2, 4);
	attach (_load_button, 2, 3, 1, 2, Gtk::FILL, Gtk::SHRINK, 2, 0);

	_description.set_editable (false);
	_description.set_can_focus (false);
	_description.set_wrap_mode (Gtk::WRAP_WORD);
	_description.set_size_request (300, 200);
	_description.set_border_width (15);
	_description.set_name ("TextOnBackground");
	_load_button.set_name ("generic button");
	// Stays off until preset_selected finds a row that can be loaded.
	_load_button.set_sensitive (false);

	_bank_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &PluginPresetsUI::filter_presets));
	_type_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &PluginPresetsUI::filter_presets));
	_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &PluginPresetsUI::preset_selected));
	_view.signal_row_activated ().connect (sigc::mem_fun (*this, &PluginPresetsUI::preset_row_activated));
	_load_button.signal_clicked ().connect (sigc::mem_fun (*this, &PluginPresetsUI::load_selected));

	if (std::shared_ptr<Plugin> p = insert->plugin ()) {
		// An added or removed preset changes the entries and needs the full update. A load or a
		// parameter change affects just the highlight and the button, so filtering again is
		// enough. The handlers are passed to the GUI loop, as they touch widgets.
		p->PresetAdded.connect (_connections, ZELT::invalidator (*this), std::bind (&PluginPresetsUI::update_preset_list, this), gui_loop ());
		p->PresetRemoved.connect (_connections, ZELT::invalidator (*this), std::bind (&PluginPresetsUI::update_preset_list, this), gui_loop ());
		p->PresetLoaded.connect (_connections, ZELT::invalidator (*this), std::bind (&PluginPresetsUI::filter_presets, this), gui_loop ());
		p->PresetDirty.connect (_connections, ZELT::invalidator (*this), std::bind (&PluginPresetsUI::filter_presets, this), gui_loop ());
		/* by its id: the plug-in itself is not held */
		std::string const uid = p->unique_id ();
		Plugin::PresetsChanged.connect (_connections, ZELT::invalidator (*this), [this, uid] (std::string id, Plugin*, bool) {
			if (id == uid) {
				update_preset_list ();
			}
		}, gui_loop ());
	}
	update_preset_list ();
}

// An empty result means that no single row is selected, which filter_presets takes as no
// restriction.
std::string
PluginPresetsUI::selected_tag (Gtk::TreeView const& view, Glib::RefPtr<Gtk::TreeStore> const& store)
{
	std::vector<Gtk::TreeModel::Path> rows = const_cast<Gtk::TreeView&> (view).get_selection ()->get_selected_rows ();
	if (rows.size () != 1) {
		return std::string ();
	}
	Gtk::TreeModel::iterator i = store->get_iter (rows.front ());
	return i ? std::string ((*i)[TagFilterModelColumns ().name]) : std::string ();
}

std::vector<std::string>
PluginPresetsUI::tags (Glib::RefPtr<Gtk::TreeStore> const& store)
{
	std::vector<std::string> v;
	TagFilterModelColumns c;
	for (Gtk::TreeModel::Row const& row : store->children ()) {
		v.push_back (row[c.name]);
	}
	return v;
}

// When the name is not in the store, the selection is left as it was and the result is false.
bool
PluginPresetsUI::select_tag (Gtk::TreeView& view, Glib::RefPtr<Gtk::TreeStore> const& store, std::string const& name)
{
	TagFilterModelColumns c;
	for (Gtk::TreeModel::Row const& row : store->children ()) {
		if (std::string (row[c.name]) == name) {
			view.get_selection ()->select (row);
			return true;
		}
	}
	return false;
}

// Hides a list that offers no real choice. With least at 3, "-All-" and one bank stay hidden,
// while "-All-" and two banks are shown. The hidden list's store is emptied too, so that a tag
// chosen earlier no longer filters. The map gives the names in sorted order without duplicates;
// its counts are not used here.
void
PluginPresetsUI::update_tag_list (Gtk::TreeView& view, Glib::RefPtr<Gtk::TreeStore> const& store, Gtk::ScrolledWindow& scroller, std::map<std::string, int> const& names, size_t least)
{
	if (names.size () < least) {
		store->clear ();
		scroller.hide ();
		return;
	}
	/* the chosen name stays chosen */
	std::string was = selected_tag (view, store);
	if (was.empty ()) {
		was = _("-All-");
	}
	store->clear ();
	TagFilterModelColumns c;
	for (auto const& n : names) {
		Gtk::TreeModel::Row row = *store->append ();
		row[c.name] = n.first;
	}
	select_tag (view, store, was);
	view.show_all ();
	scroller.show ();
}

// Null when the insert is gone or has no plug-in to give; callers must check.
std::shared_ptr<Plugin>
PluginPresetsUI::plugin () const
{
	std::shared_ptr<PlugInsertBase> insert = _insert.lock ();
	return insert ? insert->plugin () : std::shared_ptr<Plugin> ();
}

void
PluginPresetsUI::update_preset_list ()
{
	std::shared_ptr<Plugin> p = plugin ();
	_entries.clear ();
	std::map<std::string, int> banks, types;
	std::string const all = _("-All-");
	std::string const user = _("-User-");
	if (p) {
		for (Plugin::PresetRecord const& r : p->get_presets ()) {
			++banks[all];
			++types[all];
			// User presets get the "-User-" bank and no type, and their labels are not split.
			// Choosing a particular type therefore hides them.
			if (r.user) {
				++banks[user];
				_entries.push_back (PresetEntry { r, user, std::string () });
				continue;
			}
			/* "Bank - Type - Name": the first two parts are tags */
			std::vector<std::string> tokens;
			std::string rest = r.label;
			std::string const sep = " - ";
			// "Warm - Bass - Deep - Wide" gives bank "Warm" and type "Bass", the loop ending at
			// two tokens. "Warm - Deep" gives a bank alone, and "Warm-Deep", without the spaces,
			// gives neither. The entry keeps its full label in each case.
			while (tokens.size () < 2) {
				std::string::size_type at = rest.find (sep);
				if (at == std::string::npos) {
					break;
				}
				tokens.push_back (rest.substr (0, at));
				rest = rest.substr (at + sep.size ());
			}
			PresetEntry e { r, std::string (), std::string () };
			if (tokens.size () > 0) {
				e.bank = tokens[0];
				++banks[e.bank];
			}
			if (tokens.size () > 1) {
				e.type = tokens[1];
				++types[e.type];
			}
			_entries.push_back (e);
		}
	}
	// Refilling the tag lists can change their selections and so run filter_presets early, while
	// the entries are still unsorted; the call at the end puts the final order on screen.
	update_tag_list (_type_view, _type_store, _type_scroller, types, 3);
	update_tag_list (_bank_view, _bank_store, _bank_scroller, banks, 3);
	// Presets with equal labels keep the order in which the plug-in listed them.
	std::stable_sort (_entries.begin (), _entries.end (), [] (PresetEntry const& a, PresetEntry const& b) { return a.preset.label < b.preset.label; });
	filter_presets ();
}

void
PluginPresetsUI::filter_presets ()
{
	std::shared_ptr<Plugin> p = plugin ();
	if (!p) {
		return;
	}
	std::string const all = _("-All-");
	std::string const user = _("-User-");
	// From here on an empty bank or type means no restriction, so the "-All-" and "-User-" rows
	// are turned into an empty string, the latter with a flag as well.
	std::string bank = selected_tag (_bank_view, _bank_store);
	bool user_only = false;
	if (bank == all) {
		bank.clear ();
	} else if (bank == user) {
		bank.clear ();
		user_only = true;
	}
	std::string type = selected_tag (_type_view, _type_store);
	if (type == all) {
		type.clear ();
	}
	Plugin::PresetRecord const loaded = p->last_preset ();
	bool const modified = p->parameter_changed_since_last_preset ();
	std::string to_select;
	// The choice is remembered by URI before the model is cleared, since paths and iterators do
	// not outlast that. The loaded preset is the fallback when no row is selected.
	std::vector<Gtk::TreeModel::Path> sel = _view.get_selection ()->get_selected_rows ();
	if (sel.size () == 1) {
		Gtk::TreeModel::iterator i = _model->get_iter (sel.front ());
		if (i) {
			Plugin::PresetRecord const r = (*i)[_columns.plugin_preset];
			to_select = r.uri;
		}
	} else if (loaded.valid) {
		to_select = loaded.uri;
	}

	_model->clear ();
	for (PresetEntry const& e : _entries) {
		// A chosen tag has to match exactly: with type "Bass" chosen, a preset without a type is
		// left out.
		if ((!type.empty () && type != e.type) || (!bank.empty () && bank != e.bank) || (user_only && !e.preset.user)) {
			continue;
		}
		Gtk::TreeModel::Row row = *_model->append ();
		// Escaped before the highlight is wrapped around it; a label such as "Kick & Snare" would
		// otherwise be invalid markup.
		std::string name = Zedor2ezu::markup_escape_text (e.preset.label);
		// The highlight goes once a parameter has changed, because the sound no longer matches the
		// preset.
		if (loaded.valid && e.preset.uri == loaded.uri && !modified) {
			name = ZELT::string_compose ("<span weight=\"bold\"  background=\"green\">%1</span>", name);
		}
		row[_columns.name] = name;
		row[_columns.description] = e.preset.description;
		row[_columns.plugin_preset] = e.preset;
		// The plain label is stored beside the markup so that lookups by label work for the
		// highlighted row too.
		row[_columns.label] = e.preset.label;
	}
	int n = 0;
	for (Gtk::TreeModel::Row const& row : _model->children ()) {
		Plugin::PresetRecord const r = row[_columns.plugin_preset];
		// An empty URI selects nothing, or it could match a record that has none.
		if (!to_select.empty () && r.uri == to_select) {
			_view.get_selection ()->select (row);
			// The rows are top-level, so the row's index written as text is its whole path: the
			// third row is "2".
			_view.scroll_to_row (Gtk::TreeModel::Path (ZELT::string_compose ("%1", n)));
			break;
		}
		++n;
	}
	// Called directly because no selection change need follow the refill, for instance when the
	// remembered preset was filtered out; the description and button must still be brought up to
	// date.
	preset_selected ();
}

// Gives what the list shows now, after filtering and in display order, not the plug-in's full set.
std::vector<std::string>
PluginPresetsUI::labels () const
{
	std::vector<std::string> v;
	for (auto const& row : _model->children ()) {
		std::string const n = row[_columns.label];
		v.push_back (n);
	}
	return v;
}

// With duplicate labels the first row counts; a label that is filtered out gives an empty string.
std::string
PluginPresetsUI::row_markup (std::string const& label) const
{
	for (auto const& row : _model->children ()) {
		if (std::string (row[_columns.label]) == label) {
			return row[_columns.name];
		}
	}
	return std::string ();
}

// Finds a preset only among the rows shown, so the tag filters must let it through first. A new
// selection reaches preset_selected through the selection signal.
bool
PluginPresetsUI::select (std::string const& label)
{
	for (auto const& row : _model->children ()) {
		std::string const n = row[_columns.label];
		if (n == label) {
			_view.get_selection ()->select (row);
			return true;
		}
	}
	return false;
}

void
PluginPresetsUI::preset_selected ()
{
	std::vector<Gtk::TreeModel::Path> sel = _view.get_selection ()->get_selected_rows ();
	Gtk::TreeModel::iterator i = sel.size () == 1 ? _model->get_iter (sel.front ()) : Gtk::TreeModel::iterator ();
	if (!i) {
		_description.get_buffer ()->set_text ("");
		_load_button.set_sensitive (false);
		return;
	}
	Plugin::PresetRecord const r = (*i)[_columns.plugin_preset];
	std::string const d = (*i)[_columns.description];
	// An invalid record shows "-", a user preset a fixed note, and any other the description the
	// plug-in gave.
	_description.get_buffer ()->set_text (!r.valid ? std::string ("-") : r.user ? std::string (_("(user preset)")) : d);
	std::shared_ptr<Plugin> p = plugin ();
	Plugin::PresetRecord const loaded = p ? p->last_preset () : Plugin::PresetRecord ();
	/* the preset loaded cannot be loaded again from here */
	_load_button.set_sensitive (r.valid && (!loaded.valid || loaded.uri != r.uri));
}

// Goes by the button's state, so a double click obeys the same rule as the button and does not
// load the current preset again.
void
PluginPresetsUI::preset_row_activated (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*)
{
	if (_load_button.is_sensitive ()) {
		load_selected ();
	}
}

void
PluginPresetsUI::load_selected ()
{
	std::vector<Gtk::TreeModel::Path> sel = _view.get_selection ()->get_selected_rows ();
	Gtk::TreeModel::iterator i = sel.size () == 1 ? _model->get_iter (sel.front ()) : Gtk::TreeModel::iterator ();
	if (!i) {
		return;
	}
	// Taken as a copy, so the record stays whole even if loading it leads to the list being
	// refilled.
	Plugin::PresetRecord const r = (*i)[_columns.plugin_preset];
	std::shared_ptr<PlugInsertBase> insert = _insert.lock ();
	if (r.valid && insert) {
		insert->load_preset (r);
	}
}

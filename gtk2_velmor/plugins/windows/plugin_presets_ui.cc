#include "plugins/windows/plugin_presets_ui.h"

#include "velmor/plugins/plug_insert_base.h"

#include "config/gui_loop.h"
#include "config/i18n.h"

using namespace VELMOR;

PluginPresetsUI::PluginPresetsUI (std::shared_ptr<PlugInsertBase> insert)
	: Gtk::VBox (false, 4)
	, _insert (insert)
	, _load_button (_("Load"))
{
	_model = Gtk::ListStore::create (_columns);
	_view.set_model (_model);
	_view.append_column (_("Preset"), _columns.name);
	_view.append_column (_("Kind"), _columns.user);
	_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &PluginPresetsUI::preset_selected));
	_view.signal_row_activated ().connect ([this] (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*) { load_selected (); });
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_scroller.add (_view);
	pack_start (_scroller, true, true);
	_description.set_editable (false);
	_description.set_wrap_mode (Gtk::WRAP_WORD);
	pack_start (_description, false, false);
	pack_start (_load_button, false, false);
	_load_button.signal_clicked ().connect (sigc::mem_fun (*this, &PluginPresetsUI::load_selected));
	_load_button.set_sensitive (false);

	if (std::shared_ptr<Plugin> p = insert->plugin ()) {
		p->PresetAdded.connect (_connections, ZELT::invalidator (*this), std::bind (&PluginPresetsUI::update_preset_list, this), gui_loop ());
		p->PresetRemoved.connect (_connections, ZELT::invalidator (*this), std::bind (&PluginPresetsUI::update_preset_list, this), gui_loop ());
		Plugin::PresetsChanged.connect (_connections, ZELT::invalidator (*this), [this, p] (std::string id, Plugin*, bool) {
			if (id == p->unique_id ()) {
				update_preset_list ();
			}
		}, gui_loop ());
	}
	update_preset_list ();
}

void
PluginPresetsUI::update_preset_list ()
{
	_model->clear ();
	std::shared_ptr<Plugin> p = _insert->plugin ();
	if (!p) {
		return;
	}
	for (Plugin::PresetRecord const& r : p->get_presets ()) {
		Gtk::TreeModel::Row row = *_model->append ();
		row[_columns.name] = r.label;
		row[_columns.user] = r.user ? _("User") : _("Factory");
		row[_columns.plugin_preset] = r;
	}
}

std::vector<std::string>
PluginPresetsUI::labels () const
{
	std::vector<std::string> v;
	for (auto const& row : _model->children ()) {
		std::string const n = row[_columns.name];
		v.push_back (n);
	}
	return v;
}

bool
PluginPresetsUI::select (std::string const& label)
{
	for (auto const& row : _model->children ()) {
		std::string const n = row[_columns.name];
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
	Gtk::TreeModel::iterator i = _view.get_selection ()->get_selected ();
	_load_button.set_sensitive ((bool) i);
	if (i) {
		Plugin::PresetRecord const r = (*i)[_columns.plugin_preset];
		_description.get_buffer ()->set_text (r.description);
	}
}

void
PluginPresetsUI::load_selected ()
{
	Gtk::TreeModel::iterator i = _view.get_selection ()->get_selected ();
	if (!i) {
		return;
	}
	Plugin::PresetRecord const r = (*i)[_columns.plugin_preset];
	_insert->load_preset (r);
}

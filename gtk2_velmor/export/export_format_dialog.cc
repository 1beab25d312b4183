#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "velmor/export/export_format.h"
#include "velmor/export/export_formats.h"

#include "config/i18n.h"
#include "export/export_format_dialog.h"

using namespace VELMOR;

ExportFormatDialog::ExportFormatDialog (ExportFormatSpecPtr f, bool is_new)
	: VelmorDialog (is_new ? _("New Export Format Profile") : _("Edit Export Format Profile"), true, false)
	, _format (f)
	, _manager (f)
	, _normalize_button (_("Normalize to:"))
	, _normalize_dbfs (0.1, 2)
	, _ignore (false)
{
	Gtk::Table* t = Gtk::manage (new Gtk::Table (3, 5, false));
	t->set_spacings (6);
	t->attach (*Gtk::manage (new Gtk::Label (_("Label: "))), 0, 1, 0, 1, Gtk::SHRINK, Gtk::SHRINK);
	t->attach (_name_entry, 1, 5, 0, 1);
	make_view (_compat_view, _compat_list, _("Compatibility"));
	make_view (_quality_view, _quality_list, _("Quality"));
	make_view (_format_view, _format_list, _("File format"));
	make_view (_rate_view, _rate_list, _("Sample rate"));
	make_view (_sample_format_view, _sample_format_list, _("Sample Format"));
	int col = 0;
	for (Gtk::TreeView* v : { &_compat_view, &_quality_view, &_format_view, &_rate_view, &_sample_format_view }) {
		Gtk::ScrolledWindow* sw = Gtk::manage (new Gtk::ScrolledWindow);
		sw->add (*v);
		sw->set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
		sw->set_size_request (170, 220);
		t->attach (*sw, col, col + 1, 1, 2);
		++col;
	}
	Gtk::HBox* norm = Gtk::manage (new Gtk::HBox (false, 6));
	_normalize_dbfs.set_range (-90, 0);
	_normalize_dbfs.set_value (f->normalize_dbfs ());
	norm->pack_start (_normalize_button, false, false);
	norm->pack_start (_normalize_dbfs, false, false);
	norm->pack_start (*Gtk::manage (new Gtk::Label (_("dBFS"))), false, false);
	t->attach (*norm, 0, 5, 2, 3);
	/* several compatibilities may be chosen at once */
	_compat_view.get_selection ()->set_mode (Gtk::SELECTION_MULTIPLE);
	get_vbox ()->pack_start (*t, true, true);

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::SAVE, Gtk::RESPONSE_APPLY);

	_name_entry.set_text (f->name ());
	_normalize_button.set_active (f->normalize ());
	_normalize_button.signal_toggled ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_normalize));
	_normalize_dbfs.signal_value_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_normalize));
	_format_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::format_chosen));
	_compat_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::compat_chosen));
	_quality_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::quality_chosen));
	_rate_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::rate_chosen));
	_sample_format_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::sample_format_chosen));
	_manager.CompleteChanged.connect_same_thread (_connections, [this] (bool yn) { set_response_sensitive (Gtk::RESPONSE_APPLY, yn); });
	fill_lists ();
	set_response_sensitive (Gtk::RESPONSE_APPLY, _manager.is_complete ());
	show_all_children ();
}

ExportFormatDialog::~ExportFormatDialog ()
{
}

void
ExportFormatDialog::make_view (Gtk::TreeView& v, Glib::RefPtr<Gtk::ListStore>& model, char const* title)
{
	model = Gtk::ListStore::create (_cols);
	v.set_model (model);
	Gtk::CellRendererText* r = Gtk::manage (new Gtk::CellRendererText);
	Gtk::TreeViewColumn* c = Gtk::manage (new Gtk::TreeViewColumn (title, *r));
	c->add_attribute (r->property_text (), _cols.name);
	c->add_attribute (r->property_foreground (), _cols.color);
	v.append_column (*c);
}

void
ExportFormatDialog::fill_lists ()
{
	_ignore = true;
	auto fill = [this] (Glib::RefPtr<Gtk::ListStore> model, Gtk::TreeView& view, auto const& list) {
		model->clear ();
		int i = 0;
		for (auto const& e : list) {
			Gtk::TreeModel::iterator it = model->append ();
			(*it)[_cols.name] = e->name ();
			(*it)[_cols.color] = e->compatible () ? "white" : "red";
			(*it)[_cols.index] = i++;
			if (e->selected ()) {
				view.get_selection ()->select (it);
			}
		}
	};
	fill (_compat_list, _compat_view, _manager.get_compatibilities ());
	fill (_quality_list, _quality_view, _manager.get_qualities ());
	fill (_format_list, _format_view, _manager.get_formats ());
	fill (_rate_list, _rate_view, _manager.get_sample_rates ());
	_sample_format_list->clear ();
	if (auto hsf = std::dynamic_pointer_cast<HasSampleFormat> (_manager.get_selected_format ())) {
		fill (_sample_format_list, _sample_format_view, hsf->get_sample_formats ());
	}
	_ignore = false;
}

namespace {

template <typename L>
bool
choose (L const& list, std::string const& name)
{
	for (auto const& e : list) {
		if (e->name () == name) {
			e->set_selected (true);
			return true;
		}
	}
	return false;
}

template <typename L>
void
choose_index (L const& list, int index)
{
	int i = 0;
	for (auto const& e : list) {
		if (i++ == index) {
			e->set_selected (true);
			return;
		}
	}
}

} // namespace

bool
ExportFormatDialog::select_format (std::string const& name)
{
	const bool ok = choose (_manager.get_formats (), name);
	fill_lists ();
	return ok;
}

bool
ExportFormatDialog::select_sample_rate (std::string const& name)
{
	const bool ok = choose (_manager.get_sample_rates (), name);
	fill_lists ();
	return ok;
}

bool
ExportFormatDialog::select_sample_format (std::string const& name)
{
	auto hsf = std::dynamic_pointer_cast<HasSampleFormat> (_manager.get_selected_format ());
	const bool ok = hsf && choose (hsf->get_sample_formats (), name);
	fill_lists ();
	return ok;
}

bool
ExportFormatDialog::select_compatibility (std::string const& name, bool yn)
{
	for (auto const& c : _manager.get_compatibilities ()) {
		if (c->name () == name) {
			c->set_selected (yn);
			fill_lists ();
			return true;
		}
	}
	return false;
}

std::vector<std::pair<std::string, bool>>
ExportFormatDialog::format_entries ()
{
	std::vector<std::pair<std::string, bool>> out;
	for (auto const& row : _format_list->children ()) {
		out.push_back (std::make_pair ((std::string) row[_cols.name], (std::string) row[_cols.color] != "red"));
	}
	return out;
}

void
ExportFormatDialog::compat_chosen ()
{
	if (_ignore) {
		return;
	}
	/* every compatibility's selection follows the list's */
	int i = 0;
	for (auto const& c : _manager.get_compatibilities ()) {
		Gtk::TreeModel::Path path;
		path.push_back (i++);
		c->set_selected (_compat_view.get_selection ()->is_selected (path));
	}
	fill_lists ();
}

void
ExportFormatDialog::quality_chosen ()
{
	if (_ignore) {
		return;
	}
	if (Gtk::TreeModel::iterator i = _quality_view.get_selection ()->get_selected ()) {
		choose_index (_manager.get_qualities (), (*i)[_cols.index]);
		fill_lists ();
	}
}

void
ExportFormatDialog::format_chosen ()
{
	if (_ignore) {
		return;
	}
	if (Gtk::TreeModel::iterator i = _format_view.get_selection ()->get_selected ()) {
		choose_index (_manager.get_formats (), (*i)[_cols.index]);
		fill_lists ();
	}
}

void
ExportFormatDialog::rate_chosen ()
{
	if (_ignore) {
		return;
	}
	if (Gtk::TreeModel::iterator i = _rate_view.get_selection ()->get_selected ()) {
		choose_index (_manager.get_sample_rates (), (*i)[_cols.index]);
		fill_lists ();
	}
}

void
ExportFormatDialog::sample_format_chosen ()
{
	if (_ignore) {
		return;
	}
	auto hsf = std::dynamic_pointer_cast<HasSampleFormat> (_manager.get_selected_format ());
	if (!hsf) {
		return;
	}
	if (Gtk::TreeModel::iterator i = _sample_format_view.get_selection ()->get_selected ()) {
		choose_index (hsf->get_sample_formats (), (*i)[_cols.index]);
		fill_lists ();
	}
}

void
ExportFormatDialog::update_normalize ()
{
	_manager.select_normalize (_normalize_button.get_active ());
	_manager.select_normalize_dbfs ((float) _normalize_dbfs.get_value ());
}

void
ExportFormatDialog::on_response (int r)
{
	if (r == Gtk::RESPONSE_APPLY) {
		_manager.set_name (_name_entry.get_text ());
	}
	VelmorDialog::on_response (r);
}

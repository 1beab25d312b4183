#pragma once

/* Edits one export format profile: its name, the file format (the ones this
 * machine writes), sample rate, sample format, and normalisation. Lists show
 * entries that the current choices rule out in red. Save gives the apply
 * response, Cancel the cancel response. */

#include <memory>
#include <utility>
#include <vector>

#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/liststore.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/treeview.h>

#include "zelt/signals.h"

#include "velmor/export/export_format_manager.h"

#include "config/velmor_dialog.h"

class ExportFormatDialog : public VelmorDialog
{
public:
	ExportFormatDialog (VELMOR::ExportFormatSpecPtr format, bool is_new = false);
	~ExportFormatDialog () override;

	/* chooses an entry by name in a list (as a click would) */
	bool select_format (std::string const& name);
	bool select_sample_rate (std::string const& name);
	bool select_sample_format (std::string const& name);
	/* a compatibility (CD, DVD-A, ...): what it rules out turns red */
	bool select_compatibility (std::string const& name, bool yn = true);
	/* the name and whether it is drawn as compatible, of one list's entries */
	std::vector<std::pair<std::string, bool>> format_entries ();

	VELMOR::ExportFormatSpecPtr format () const { return _format; }
	VELMOR::ExportFormatManager& manager () { return _manager; }

	struct Cols : public Gtk::TreeModel::ColumnRecord {
		Cols ()
		{
			add (name);
			add (color);
			add (index);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> color;
		Gtk::TreeModelColumn<int> index;
	};

private:
	VELMOR::ExportFormatSpecPtr _format;
	VELMOR::ExportFormatManager _manager;
	Cols _cols;
	Gtk::Entry _name_entry;
	Glib::RefPtr<Gtk::ListStore> _compat_list;
	Glib::RefPtr<Gtk::ListStore> _quality_list;
	Gtk::TreeView _compat_view;
	Gtk::TreeView _quality_view;
	Glib::RefPtr<Gtk::ListStore> _format_list;
	Glib::RefPtr<Gtk::ListStore> _rate_list;
	Glib::RefPtr<Gtk::ListStore> _sample_format_list;
	Gtk::TreeView _format_view;
	Gtk::TreeView _rate_view;
	Gtk::TreeView _sample_format_view;
	Gtk::CheckButton _normalize_button;
	Gtk::SpinButton _normalize_dbfs;
	bool _ignore;
	ZELT::ScopedConnectionList _connections;

	void fill_lists ();
	void format_chosen ();
	void compat_chosen ();
	void quality_chosen ();
	void rate_chosen ();
	void sample_format_chosen ();
	void update_normalize ();
	void on_response (int) override;
	void make_view (Gtk::TreeView&, Glib::RefPtr<Gtk::ListStore>&, char const* title);
};

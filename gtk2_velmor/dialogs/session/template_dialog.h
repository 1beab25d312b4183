#pragma once

/* The template manager: one page each for session templates, track/bus
 * templates and global strip templates, with renaming in place, descriptions,
 * removal, and export and import of template archives. */

#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>

#include "windows/progress_reporter.h"
#include "zelt/signals.h"

#include "velmor/session/template_utils.h"

#include "windows/velmor_dialog.h"

class XMLNode;
class XMLTree;

// One page of the template dialog; GUI thread only. The kinds differ in the
// folder they list, the file a row stands for and how a rename rewrites it.
class TemplateManager : public Gtk::HBox, public ProgressReporter
{
public:
	TemplateManager ();
	~TemplateManager () override {}

	/* (re)fills the list from the page's store */
	virtual void init ();
	// asks (modally) whether an edited, unsaved description is to be saved
	void handle_dirty_description ();

	// after an archive's templates were unpacked (every page lists anew)
	ZELT::Signal<void ()> ArchiveImported;

	/* for tests and the dialog */
	Gtk::TreeView& list () { return _template_list; }
	Glib::RefPtr<Gtk::ListStore> model () { return _list_model; }
	Gtk::TextView& description_view () { return _description_view; }
	Gtk::Button& save_description_button () { return _save_description_button; }
	Gtk::Button& export_button () { return _export_button; }
	bool description_edited () const { return _description_edited; }
	// a row's name cell edited: an empty name or one with path separators or
	// control characters is refused (logged); otherwise the template is renamed
	void validate_edit (Glib::ustring const& path, Glib::ustring const& new_name);
	// the page's whole template folder into an archive, its paths made relative
	// ($TEMPLATEDIR); import unpacks one into the folder and points the paths
	// back. Both give 0, or -1 on failure.
	int export_all_templates_to (std::string const& archive);
	int import_template_set_from (std::string const& archive);
	// false when no row has that name
	bool select_row_named (std::string const& name);
	// removes the selected template (after confirm_delete when ask); false when
	// nothing was removed
	virtual bool delete_selected_template (bool ask = true) = 0;
	// the description (trailing blanks cut) into the template's file
	virtual void save_template_desc ();
	// the folder the page lists and its name (as it appears inside archives)
	virtual std::string templates_dir () const = 0;

	/* re-points the plug-in state folders of the processors below `node` */
	bool adjust_plugin_paths (XMLNode* node, std::string const& name, std::string const& new_name) const;

protected:
	// A template per row: its name, the file or folder it stands for, and
	// its description.
	struct SessionTemplateColumns : public Gtk::TreeModel::ColumnRecord {
		SessionTemplateColumns ()
		{
			add (name);
			add (path);
			add (description);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> path;
		Gtk::TreeModelColumn<std::string> description;
	};

	virtual void row_selection_changed ();
	virtual void get_templates (std::vector<VELMOR::TemplateInfo>&) const = 0;
	virtual void rename_template (Gtk::TreeModel::iterator const&, Glib::ustring const&) = 0;
	virtual std::string templates_dir_basename () const = 0;
	/* the file that holds a row's template: by default the row's own path */
	virtual std::string template_file (Gtk::TreeModel::const_iterator const&) const;
	// rewrites paths in a template's XML from old to new; true when it changed it
	virtual bool adjust_xml_tree (XMLTree&, std::string const& old_path, std::string const& new_path) const = 0;
	// the archive's progress (0 to 1); the bar hides at 1
	void update_progress_gui (float) override;

	void setup_model (std::vector<VELMOR::TemplateInfo> const&);
	// a modal yes/no question
	bool confirm_delete (std::string const& what);
	void remove_selected_row ();

	Gtk::TextView _description_view;
	Gtk::Button _save_description_button;
	Glib::RefPtr<Gtk::ListStore> _list_model;
	SessionTemplateColumns _columns;
	// the row whose description is shown (invalid: none)
	Gtk::TreeModel::iterator _selected_row;
	std::string _progress_text;
	bool _description_edited;
	Gtk::ProgressBar _progress_bar;
	Gtk::Button _remove_button;
	Gtk::Button _rename_button;
	Gtk::TreeView _template_list;
	Gtk::CellRendererText _name_renderer;
	Gtk::TreeViewColumn _name_column;
	Gtk::Button _export_button;
	Gtk::Button _import_button;
	sigc::connection _selection_connection;

	// the rename button: the selected row's name cell edited in place
	void start_edit ();
	void set_desc_dirty ();
	// the buttons' file choosers (modal) around export_all_templates_to and
	// import_template_set_from
	void export_all_templates ();
	void import_template_set ();
	void render_template_names (Gtk::CellRenderer*, Gtk::TreeModel::iterator const&);
	bool key_event (GdkEventKey*);
	// the template files below `under` rewritten between the template folder and
	// the $TEMPLATEDIR placeholder
	void repoint_files (std::string const& under, bool to_placeholder);
};

// Session templates: one folder each, the row's file inside it.
class SessionTemplateManager : public TemplateManager
{
public:
	bool delete_selected_template (bool ask = true) override;
	std::string templates_dir () const override;

protected:
	void get_templates (std::vector<VELMOR::TemplateInfo>&) const override;
	void rename_template (Gtk::TreeModel::iterator const&, Glib::ustring const&) override;
	std::string templates_dir_basename () const override;
	std::string template_file (Gtk::TreeModel::const_iterator const&) const override;
	bool adjust_xml_tree (XMLTree&, std::string const&, std::string const&) const override;
	virtual std::string file_suffix () const;
};

// Track and bus templates: one file each.
class RouteTemplateManager : public TemplateManager
{
public:
	bool delete_selected_template (bool ask = true) override;
	void save_template_desc () override;
	std::string templates_dir () const override;

protected:
	void get_templates (std::vector<VELMOR::TemplateInfo>&) const override;
	void rename_template (Gtk::TreeModel::iterator const&, Glib::ustring const&) override;
	std::string templates_dir_basename () const override;
	bool adjust_xml_tree (XMLTree&, std::string const&, std::string const&) const override;
};

// Saved mixer strip states, listed like session templates.
class StripStateManager : public SessionTemplateManager
{
public:
	std::string templates_dir () const override;

protected:
	void row_selection_changed () override;
	void get_templates (std::vector<VELMOR::TemplateInfo>&) const override;
	std::string templates_dir_basename () const override;
	std::string template_file (Gtk::TreeModel::const_iterator const&) const override;
	std::string file_suffix () const override;
};

// The "Templates" window: the three pages, owned by the dialog (managed).
class TemplateDialog : public VelmorDialog, public ZELT::ScopedConnectionList
{
public:
	TemplateDialog (int first_tab = 0);

	Gtk::Notebook& notebook () { return _notebook; }
	SessionTemplateManager* session_page () const { return _session; }
	RouteTemplateManager* route_page () const { return _route; }
	StripStateManager* strip_page () const { return _strip; }

private:
	Gtk::Notebook _notebook;
	SessionTemplateManager* _session;
	RouteTemplateManager* _route;
	StripStateManager* _strip;
};

#pragma once

/* The session metadata editor and importer: notebook tabs of labelled
 * fields bound to the engine's session metadata object. */

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/table.h>
#include <gtkmm/textview.h>
#include <gtkmm/treemodel.h>
#include <gtkmm/treeview.h>

#include "velmor/session/session_handle.h"
#include "velmor/session/session_metadata.h"

#include "windows/velmor_dialog.h"

/* -- fields -- */

/* One field of the metadata (by its key): its value as text, read from and written
 * into a SessionMetadata, with the widgets the dialog shows it with. Shared by
 * pointer between the sets; GUI thread. */
class MetadataField;
typedef std::shared_ptr<MetadataField> MetadataPtr;

// Each set holds its own fields; the importer keeps a copy () per field for
// the other session's values. The widgets handed out are managed by whatever
// packs them.
class MetadataField
{
public:
	// field_name: the translated name shown before the value
	MetadataField (std::string const& field_name);
	virtual ~MetadataField ();

	/* a new field of the same kind and key, with the value of this one */
	virtual MetadataPtr copy () = 0;

	// the field's value into the metadata, and the metadata's value into the
	// field (and its editor, when made)
	virtual void save_data (VELMOR::SessionMetadata& data) const = 0;
	virtual void load_data (VELMOR::SessionMetadata const& data) = 0;

	virtual std::string get_name () { return _name; }
	// the value as text (a number field: "" for 0)
	virtual std::string get_value () { return _value; }

	/* each builds a new managed widget: the name with a colon, the value of
	 * this moment, and the editor */
	virtual Gtk::Widget& name_widget ();
	virtual Gtk::Widget& value_widget ();
	virtual Gtk::Widget& edit_widget () = 0;
	/* what the editable page shows of the field under its form (a check of
	 * the value, kept current by the field), or none */
	virtual Gtk::Widget* status_widget () { return 0; }

protected:
	/* a new managed one-line entry showing the value; a maximum length of 0
	 * leaves the length open */
	Gtk::Entry* new_entry (uint32_t width, uint32_t max_length = 0) const;

	std::string _name;
	// the value as edited; only save_data writes it to the metadata
	std::string _value;
};

/* A text field, edited in a one-line entry. */
class TextMetadataField : public MetadataField
{
public:
	typedef std::string (VELMOR::SessionMetadata::*Getter) () const;
	typedef void (VELMOR::SessionMetadata::*Setter) (std::string const&);

	// getter and setter: the metadata's accessors of the field; width in characters
	TextMetadataField (Getter getter, Setter setter, std::string const& field_name, uint32_t width = 50);
	MetadataPtr copy () override;

	void save_data (VELMOR::SessionMetadata& data) const override;
	void load_data (VELMOR::SessionMetadata const& data) override;

	Gtk::Widget& edit_widget () override;

	// the editor, null until edit_widget made it
	Gtk::Entry* entry () const { return _entry; }

protected:
	// the entry's text becomes the value (as typed)
	void update_value ();

	Getter _getter;
	Setter _setter;

	Gtk::Entry* _entry;

	// entry width in characters
	uint32_t _width;
};

/* A text field of several lines (the description). */
class LongTextMetadataField : public TextMetadataField
{
public:
	LongTextMetadataField (Getter getter, Setter setter, std::string const& field_name, uint32_t width = 50);
	MetadataPtr copy () override;

	Gtk::Widget& edit_widget () override;

	// the editor, null until edit_widget made it
	Gtk::TextView* text_view () const { return _tview; }

private:
	void update_value ();

	Gtk::TextView* _tview;
};

/* A number field (year, disc and track numbers), edited as digits; 0 is unset. */
class NumberMetadataField : public MetadataField
{
public:
	typedef uint32_t (VELMOR::SessionMetadata::*Getter) () const;
	typedef void (VELMOR::SessionMetadata::*Setter) (uint32_t);

	// numbers: the most digits the entry takes
	NumberMetadataField (Getter getter, Setter setter, std::string const& field_name, uint32_t numbers, uint32_t width = 5);
	MetadataPtr copy () override;

	void save_data (VELMOR::SessionMetadata& data) const override;
	void load_data (VELMOR::SessionMetadata const& data) override;

	Gtk::Widget& edit_widget () override;

	Gtk::Entry* entry () const { return _entry; }

	/* digits only, read as a decimal number (saturating at 2^32 - 1); no
	 * digits give 0 */
	uint32_t str_to_uint (std::string const& str) const;
	/* decimal, and 0 as the empty text */
	std::string uint_to_str (uint32_t i) const;

private:
	// what is typed is cut to its digits at once (the entry shows the clean text)
	void update_value ();

	Getter _getter;
	Setter _setter;

	Gtk::Entry* _entry;

	// the most digits, and the entry's width in characters
	uint32_t _numbers;
	uint32_t _width;
};

/* A barcode (EAN-13) field, with a check of its digits under the form. */
class EAN13MetadataField : public MetadataField
{
public:
	typedef std::string (VELMOR::SessionMetadata::*Getter) () const;
	typedef void (VELMOR::SessionMetadata::*Setter) (std::string const&);

	// the entry takes at most 13 characters
	EAN13MetadataField (Getter getter, Setter setter, std::string const& field_name, uint32_t width = 13);
	~EAN13MetadataField () override;
	MetadataPtr copy () override;

	void save_data (VELMOR::SessionMetadata& data) const override;
	void load_data (VELMOR::SessionMetadata const& data) override;

	Gtk::Widget& edit_widget () override;
	Gtk::Widget* status_widget () override { return status_label; }

	Gtk::Entry* entry () const { return _entry; }

	/* the check-digit status of the value, placed by the dialog */
	// managed; the dialog packs it under the form
	Gtk::Label* status_label;
	// "EAN Check digit OK" or the error (wrong check digit, not 13 digits) for the
	// digits of the value; nothing for an empty value
	void update_status ();

	// the digits of str, in order
	std::string numeric_string (std::string const& str) const;

private:
	void update_value ();

	Getter _getter;
	Setter _setter;

	Gtk::Entry* _entry;

	uint32_t _width;
	GtkWidget* _status_widget; /* status_label while it exists */
};

/* -- sets: one notebook tab each -- */

/* One tab of the dialog: a named set of fields. */
class SessionMetadataSet : public VELMOR::SessionHandlePtr
{
public:
	// name: the tab's title
	SessionMetadataSet (std::string const& name);
	virtual ~SessionMetadataSet () {}

	// fields are added before set_session (they show in that order)
	void add_data_field (MetadataPtr field);

	/* loads the other session's values (importer only) */
	virtual void load_extra_data (VELMOR::SessionMetadata const& /*data*/) {}
	/* writes the set's values into the session's metadata */
	virtual void save_data () = 0;

	virtual Gtk::Widget& get_widget () = 0;
	virtual Gtk::Widget& get_tab_widget () = 0;

	std::list<MetadataPtr> const& fields () const { return field_list; }
	std::string const& name () const { return _name; }

protected:
	typedef std::list<MetadataPtr> DataList;
	// the fields in the order shown
	DataList field_list;
	std::string _name;
};

/* A tab of the editor: a form of the fields, written back by save_data. */
class SessionMetadataSetEditable : public SessionMetadataSet
{
public:
	SessionMetadataSetEditable (std::string const& name);
	~SessionMetadataSetEditable () override;

	Gtk::Widget& get_widget () override { return vbox; }
	Gtk::Widget& get_tab_widget () override;

	// the form built from the session's metadata (once a session is given)
	void set_session (VELMOR::Session* s) override;
	// every field into the session's metadata
	void save_data () override;

	Gtk::Table& get_table () { return table; }

private:
	Gtk::VBox vbox;
	Gtk::Table table;
	Gtk::Label tab_widget;
};

/* A tab of the importer: the other session's values beside this one's, each with
 * a box to take it. */
class SessionMetadataSetImportable : public SessionMetadataSet
{
public:
	SessionMetadataSetImportable (std::string const& name);
	~SessionMetadataSetImportable () override;

	Gtk::Widget& get_widget () override { return tree_view; }
	Gtk::Widget& get_tab_widget () override;
	// the "all" check box the importer shows above the tabs
	Gtk::Widget& get_select_all_widget ();

	// a row per field with this session's value (greyed) above the other's (bold)
	void load_extra_data (VELMOR::SessionMetadata const& data) override;
	// only the ticked rows' values go into this session's metadata
	void save_data () override;

	// A row per field: its name, both sessions' values in markup, whether
	// to take it, and the copy that holds the other session's value.
	struct Columns : public Gtk::TreeModel::ColumnRecord {
		Columns ()
		{
			add (field_column);
			add (values_column);
			add (import_column);
			add (field_ref_column);
		}
		Gtk::TreeModelColumn<Glib::ustring> field_column;
		Gtk::TreeModelColumn<Glib::ustring> values_column;
		Gtk::TreeModelColumn<bool> import_column;
		Gtk::TreeModelColumn<MetadataPtr> field_ref_column;
	};

	Glib::RefPtr<Gtk::ListStore> model () const { return tree; }
	Columns const& columns () const { return tree_cols; }
	Gtk::TreeView& view () { return tree_view; }
	Gtk::CheckButton& select_all_button () { return select_all_check; }

	// a row's box flips; select_all sets every row as the "all" box says
	void selection_changed (std::string const& path);
	void select_all ();

private:
	DataList import_copies; /* the copies that hold the imported values */

	Glib::RefPtr<Gtk::ListStore> tree;
	Columns tree_cols;
	Gtk::TreeView tree_view;

	Gtk::Label tab_widget;
	// ticks or unticks every row; shown mixed once a row is changed alone
	Gtk::CheckButton select_all_check;
};

/* -- the dialogs -- */

/* The dialog of the tabs (one set each), with OK and Cancel: OK writes every set
 * (apply_and_close), Cancel leaves the metadata as it was. */
template <typename DataSet>
class SessionMetadataDialog : public VelmorDialog
{
public:
	SessionMetadataDialog (std::string const& name);
	~SessionMetadataDialog () override;

	Gtk::Notebook& get_notebook () { return notebook; }
	std::list<std::shared_ptr<SessionMetadataSet>> const& sets () const { return set_list; }
	Gtk::Button* get_ok_button () const { return ok_button; }
	Gtk::Button* get_cancel_button () const { return cancel_button; }

protected:
	// the tabs and their fields (skip_user leaves out the user's details)
	void init_data (bool skip_user = false);
	virtual void init_gui () = 0;
	// OK: every set saved, the session marked dirty, the dialog hidden;
	// close_dialog only hides it
	virtual void apply_and_close ();
	virtual void close_dialog ();

	typedef std::list<std::shared_ptr<SessionMetadataSet>> DataSetList;
	typedef std::shared_ptr<std::list<Gtk::Widget*>> WidgetListPtr;
	typedef Gtk::Widget& (DataSet::*WidgetFunc) ();

	/* the widget that `f` gives for every set, in tab order */
	WidgetListPtr collect_set_widgets (WidgetFunc f);

	// one tab per set, in the order of set_list
	Gtk::Notebook notebook;

private:
	// the sets (tabs), owned by the dialog
	DataSetList set_list;

	// the dialog's own buttons (managed)
	Gtk::Button* ok_button;
	Gtk::Button* cancel_button;
};

/* "Edit Session Metadata": the session's and the user's fields, edited in place. */
class SessionMetadataEditor : public SessionMetadataDialog<SessionMetadataSetEditable>
{
public:
	// Made on the stack by the main window's metadata command, bound to the
	// session with set_session before run.
	SessionMetadataEditor ();
	~SessionMetadataEditor () override;
	// builds the tabs from the session, then runs modally; gives the response
	int run ();

private:
	void init_gui () override;
	/* also keeps the user's details for new sessions */
	void apply_and_close () override;
};

/* "Import session metadata": takes chosen fields of another session's state file. */
class SessionMetadataImporter : public SessionMetadataDialog<SessionMetadataSetImportable>
{
public:
	// Made on the stack by the main window's import command; set_session before run.
	SessionMetadataImporter ();
	~SessionMetadataImporter () override;
	/* asks for another session's state file, then runs the import */
	void run ();
	/* the import from a chosen path (a session folder or state file);
	 * shows the dialog modally when the file holds metadata */
	void import_from (std::string const& path);

	Gtk::HBox& get_select_all_row () { return select_all_row; }

private:
	void init_gui () override;
	// a modal message (no metadata, an unreadable file)
	void show_warning (std::string const& text);

	// the "all" row above the tabs
	Gtk::HBox select_all_row;
	Gtk::Label select_all_label;
};

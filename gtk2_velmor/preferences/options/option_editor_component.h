#pragma once

/* The base of every row of an option editor page: it places its widgets in
 * the page's table, may carry an italic note below it, can be highlighted by
 * the keyword search and may carry a list of search keywords. */

#include <string>
#include <vector>

#include <sigc++/trackable.h>

namespace Gtk {
class Widget;
}

namespace VelmorWidgets {
class Frame;
}

class OptionEditorPage;

// Made with new by the editors (RC and session options) and handed to
// OptionEditor::add_option, which owns it from then on; GUI thread only.
class OptionEditorComponent : public sigc::trackable
{
public:
	OptionEditorComponent () {}
	virtual ~OptionEditorComponent () {}

	/* a configuration key changed */
	virtual void parameter_changed (std::string const&) = 0;
	/* reload the widgets from the store */
	virtual void set_state_from_config () = 0;
	/* place the row's widgets on `page` */
	virtual void add_to_page (OptionEditorPage*) = 0;
	/* the widget a tip goes on */
	virtual Gtk::Widget& tip_widget () = 0;
	/* the search keywords (not owned), or null */
	virtual std::vector<std::string> const* get_metadata () const { return _metadata; }

	/* shown only when set before the row is added to a page */
	// (markup allowed; links in it open in the web browser)
	void set_note (std::string const&);
	void set_metadata (std::vector<std::string> const& m) { _metadata = &m; }

	// the search's mark: the frame around the row's first widget gets the
	// "preference highlight" edge (end_highlight takes it away)
	void highlight ();
	void end_highlight ();
	bool highlighted () const;
	/* the frame around the row's first widget (null for rows without one) */
	VelmorWidgets::Frame* highlight_frame () const { return _highlight_frame; }

	// a full-width row (columns 1 to 3) with the note below it
	void add_widget_to_page (OptionEditorPage*, Gtk::Widget*);
	// label in column 1, control in column 2, the note below; expand is unused
	void add_widgets_to_page (OptionEditorPage*, Gtk::Widget* label, Gtk::Widget* control, bool expand = true);
	void maybe_add_note (OptionEditorPage*, int row);

protected:
	std::string _note;
	// managed by the page; made by make_highlight_frame when the row is placed
	VelmorWidgets::Frame* _highlight_frame = nullptr;
	// the search keywords (the configuration's metadata of the key), not owned
	std::vector<std::string> const* _metadata = nullptr;
	bool _highlighted = false;

	// set while the row's widgets are filled from the store: what they
	// announce then is not the user's, and must not be written back (a value
	// outside a widget's range would otherwise be clamped into the option)
	bool _filling = false;

	// holds _filling for one scope (nested fills keep it set); shared by
	// every row, those of one key (Option::Filling) and those of several
	class Filling
	{
	public:
		explicit Filling (OptionEditorComponent& o)
			: _flag (o._filling)
			, _was (o._filling)
		{
			_flag = true;
		}
		~Filling () { _flag = _was; }
		Filling (Filling const&) = delete;
		Filling& operator= (Filling const&) = delete;

	private:
		bool& _flag;
		bool const _was;
	};

	// wraps the widget in a frame without a visible edge; it becomes _highlight_frame
	VelmorWidgets::Frame* make_highlight_frame (Gtk::Widget*);
};

/* A row bound to one configuration key (its id); it reloads whenever that key
 * changes. */
class Option : public OptionEditorComponent
{
public:
	// id: the configuration key; name: the row's label text
	Option (std::string const& id, std::string const& name)
		: _id (id)
		, _name (name)
	{}

	void parameter_changed (std::string const& key) override
	{
		if (key == _id) {
			set_state_from_config ();
		}
	}

	std::string const& id () const { return _id; }
	std::string const& name () const { return _name; }

protected:
	std::string _id;
	std::string _name;
};

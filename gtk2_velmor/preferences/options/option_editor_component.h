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
	void set_note (std::string const&);
	void set_metadata (std::vector<std::string> const& m) { _metadata = &m; }

	void highlight ();
	void end_highlight ();
	bool highlighted () const;
	/* the frame around the row's first widget (null for rows without one) */
	VelmorWidgets::Frame* highlight_frame () const { return _highlight_frame; }

	void add_widget_to_page (OptionEditorPage*, Gtk::Widget*);
	void add_widgets_to_page (OptionEditorPage*, Gtk::Widget* label, Gtk::Widget* control, bool expand = true);
	void maybe_add_note (OptionEditorPage*, int row);

protected:
	std::string _note;
	VelmorWidgets::Frame* _highlight_frame = nullptr;
	std::vector<std::string> const* _metadata = nullptr;
	bool _highlighted = false;

	VelmorWidgets::Frame* make_highlight_frame (Gtk::Widget*);
};

/* A row bound to one configuration key (its id); it reloads whenever that key
 * changes. */
class Option : public OptionEditorComponent
{
public:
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

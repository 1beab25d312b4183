#pragma once

/* Builds a small arithmetic program that sets one property of every
 * selected MIDI note: a first row ("Set velocity to this note's velocity")
 * followed by operation rows, each an operator and a value, applied in
 * order. `get` turns the rows into the engine's stack program; the dialog
 * evaluates nothing itself, and the caller applies the program on the OK
 * response. */

#include <list>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/treemodelcolumn.h>

#include "velmor/media/midi_model.h"
#include "velmor/media/midi_operator.h"

#include "windows/velmor_dialog.h"

// Run modally on the stack by the editing context's "Transform..." command;
// GUI thread only.
class TransformDialog : public VelmorDialog
{
public:
	typedef VELMOR::MidiModel::NoteDiffCommand::Property Property;
	typedef VELMOR::Transform::Value::Source Source;
	typedef VELMOR::Transform::Operation::Operator Operator;
	typedef std::list<VELMOR::Transform::Operation> Operations;

	// Opens with the velocity chosen, set to "this note's" velocity, and no
	// operation rows; answers OK for "Transform" and Cancel.
	explicit TransformDialog (Gtk::Window& parent);

	// The chosen property, then the first row's value and each remaining row in
	// order; rows removed by the user are left out.
	VELMOR::Transform::Program get () const;

	// A value source per row and its label.
	struct SourceCols : public Gtk::TreeModelColumnRecord {
		SourceCols ()
		{
			add (source);
			add (label);
		}
		Gtk::TreeModelColumn<int> source;
		Gtk::TreeModelColumn<std::string> label;
	};

	// A note property per row and its label.
	struct PropertyCols : public Gtk::TreeModelColumnRecord {
		PropertyCols ()
		{
			add (property);
			add (label);
		}
		Gtk::TreeModelColumn<int> property;
		Gtk::TreeModelColumn<std::string> label;
	};

	// An operator per row and its label.
	struct OperatorCols : public Gtk::TreeModelColumnRecord {
		OperatorCols ()
		{
			add (op);
			add (label);
		}
		Gtk::TreeModelColumn<int> op;
		Gtk::TreeModelColumn<std::string> label;
	};

	/* the choices every combo of one dialog shares */
	struct Model {
		Model ();
		SourceCols source_cols;
		Glib::RefPtr<Gtk::ListStore> source_list;
		PropertyCols property_cols;
		Glib::RefPtr<Gtk::ListStore> property_list;
		OperatorCols operator_cols;
		Glib::RefPtr<Gtk::ListStore> operator_list;
	};

	/* where a value comes from: a note's property, its index, the number of
	 * notes, a literal, a random number in a range or equal steps */
	class ValueChooser : public Gtk::HBox
	{
	public:
		explicit ValueChooser (Model const&);

		/* the property whose range and value type the spinners follow */
		void set_target_property (Property);
		void source_changed ();
		/* appends the operations that compute the value */
		void get (Operations&) const;

		Source source () const;

		Model const& model;
		Property target_property;
		Gtk::ComboBox source_combo;
		Gtk::ComboBox property_combo;
		Gtk::SpinButton value_spinner;
		Gtk::Label to_label;
		Gtk::SpinButton max_spinner;
	};

	/* one row after the first: an operator and its value */
	class OperationChooser : public Gtk::HBox
	{
	public:
		explicit OperationChooser (Model const&);

		// Leaves the program at once and hides the row; the row deletes itself in
		// the next idle call.
		void remove_clicked ();
		/* appends the value's operations, then the operator */
		void get (Operations&) const;
		bool removed () const { return _removed; }

		Model const& model;
		Gtk::ComboBox operator_combo;
		ValueChooser value_chooser;
		Gtk::Label spacer;
		Gtk::Button remove_button;

	private:
		bool _removed = false;
		bool delete_self ();
	};

	/* the spinner's bounds, step and digits for values of a property */
	static void apply_spinner_range (Gtk::SpinButton&, Property);

	Gtk::ComboBox& property_combo () { return _property_combo; }
	ValueChooser& value_chooser () { return _value_chooser; }
	Gtk::Button& add_button () { return _add_button; }
	/* the operation rows still in the dialog, top to bottom */
	std::list<OperationChooser*> operation_rows () const;

	// Points the value choosers of every row at the newly chosen property.
	void property_changed ();
	// Appends a row whose value is taken from "this note's" source, its
	// spinner at 1.
	void add_clicked ();

private:
	Model _model;
	Gtk::ComboBox _property_combo;
	ValueChooser _value_chooser;
	// the operation rows, managed by the box
	Gtk::VBox _operations_box;
	Gtk::Button _add_button;

	Property current_property () const;
};

/*
 * Lays out the rows of choices and turns them into a postfix program, operands first and operators
 * after. The combo boxes carry integer codes from the static tables below, so reading a row means
 * fetching the active code and casting it back to the engine's enum. One set of list stores feeds
 * the dialog's combos, and a change of the property being set is passed down to the spinners of
 * each row. Each value leaves exactly one number on the stack, and each operation row folds its
 * number into the result so far.
 */
#include "editing/dialogs/transform_dialog.h"

#include <algorithm>
#include <cmath>

#include <glibmm/main.h>
#include <gtkmm/image.h>
#include <gtkmm/stock.h>

#include "temporal/beats.h"

#include "text/i18n.h"

using VELMOR::Transform;
typedef VELMOR::MidiModel::NoteDiffCommand NDC;

namespace {

// An engine enumerator kept as a plain int, so that one struct serves all three tables. N_ merely
// marks a label for translation; the lookup waits for `translated`.
struct Row {
	int code;
	const char* label;
};

/* in the order offered: the equal-steps ramp (the engine's empty source)
 * comes last */
const Row source_rows[] = {
	{ Transform::Value::THIS_NOTE, N_("this note's") },
	{ Transform::Value::PREV_NOTE, N_("the previous note's") },
	{ Transform::Value::INDEX, N_("this note's index") },
	{ Transform::Value::N_NOTES, N_("the number of notes") },
	{ Transform::Value::LITERAL, N_("exactly") },
	{ Transform::Value::RANDOM, N_("a random number from") },
	{ Transform::Value::NOWHERE, N_("equal steps from") },
};

// Positions matter as well as codes: the constructors select rows by index, so moving velocity
// away from index 1 would change the default.
const Row property_rows[] = {
	{ NDC::NoteNumber, N_("note number") },
	{ NDC::Velocity, N_("velocity") },
	{ NDC::StartTime, N_("start time") },
	{ NDC::Length, N_("length") },
	{ NDC::Channel, N_("channel") },
};

/* operator labels are symbols, not translated */
const Row operator_rows[] = {
	{ Transform::Operation::ADD, "+" },
	{ Transform::Operation::SUB, "-" },
	{ Transform::Operation::MULT, "*" },
	{ Transform::Operation::DIV, "/" },
	{ Transform::Operation::MOD, "mod" },
};

/* the translated labels, looked up once for the rest of the run */
std::vector<std::string> const&
translated (Row const* rows, size_t n, std::vector<std::string>& cache)
{
	// An empty cache means a first call. Each table needs a cache of its own, since later calls
	// return the stored labels without looking at `rows`.
	if (cache.empty ()) {
		for (size_t i = 0; i < n; ++i) {
			cache.push_back (_(rows[i].label));
		}
	}
	return cache;
}

Transform::Operation
push (Transform::Value const& v)
{
	return Transform::Operation { Transform::Operation::PUSH, v };
}

Transform::Operation
push (Transform::Value::Source s)
{
	Transform::Value v;
	v.source = s;
	return push (v);
}

Transform::Operation
push_double (double d)
{
	return push (Transform::Value (VELMOR::Variant (d)));
}

// The operator takes its operands from the stack, so the value slot just gets a default one.
Transform::Operation
apply (Transform::Operation::Operator op)
{
	return Transform::Operation { op, Transform::Value () };
}

// With no active row the iterator tests false, and the fallback gives the callers a known code to
// cast.
int
active_code (Gtk::ComboBox const& combo, Gtk::TreeModelColumn<int> const& col, int fallback)
{
	Gtk::TreeModel::iterator i = const_cast<Gtk::ComboBox&> (combo).get_active ();
	return i ? (int) (*i)[col] : fallback;
}

} // namespace

/* ---- the shared choices */

TransformDialog::Model::Model ()
	: source_list (Gtk::ListStore::create (source_cols))
	, property_list (Gtk::ListStore::create (property_cols))
	, operator_list (Gtk::ListStore::create (operator_cols))
{
	// Static, so a second dialog reuses the labels while its list stores are built anew. Each
	// store is created from its column record, which is why the header declares the columns ahead
	// of the list: members are initialised in declaration order.
	static std::vector<std::string> source_labels;
	static std::vector<std::string> property_labels;
	const size_t ns = sizeof (source_rows) / sizeof (source_rows[0]);
	const size_t np = sizeof (property_rows) / sizeof (property_rows[0]);
	translated (source_rows, ns, source_labels);
	translated (property_rows, np, property_labels);

	for (size_t i = 0; i < ns; ++i) {
		Gtk::TreeModel::Row r = *source_list->append ();
		r[source_cols.source] = source_rows[i].code;
		r[source_cols.label] = source_labels[i];
	}
	for (size_t i = 0; i < np; ++i) {
		Gtk::TreeModel::Row r = *property_list->append ();
		r[property_cols.property] = property_rows[i].code;
		r[property_cols.label] = property_labels[i];
	}
	for (Row const& o : operator_rows) {
		Gtk::TreeModel::Row r = *operator_list->append ();
		r[operator_cols.op] = o.code;
		r[operator_cols.label] = o.label;
	}
}

/* ---- spinner ranges */

void
TransformDialog::apply_spinner_range (Gtk::SpinButton& s, Property p)
{
	struct Range {
		double lower, upper, step, page;
		int digits;
	};
	// The range that note number and velocity share, left in place by the default case; the other
	// properties replace it whole. A length starts at 1/64, so zero can't be chosen.
	Range r { 1, 127, 1, 10, 0 }; /* note number, velocity */
	switch (p) {
	case NDC::StartTime:
		r = Range { 0, 1024, 0.125, 1, 2 };
		break;
	case NDC::Length:
		r = Range { 1.0 / 64.0, 32, 1.0 / 64.0, 1, 2 };
		break;
	case NDC::Channel:
		r = Range { 1, 16, 1, 10, 0 };
		break;
	default:
		break;
	}
	s.set_digits (r.digits);
	s.set_increments (r.step, r.page);
	/* set_range clamps the current value into the new range */
	s.set_range (r.lower, r.upper);
}

/* ---- a value */

TransformDialog::ValueChooser::ValueChooser (Model const& m)
	: Gtk::HBox (false, 4)
	, model (m)
	, target_property (NDC::Velocity)
	, to_label (" to ")
{
	source_combo.set_model (model.source_list);
	source_combo.pack_start (model.source_cols.label);
	property_combo.set_model (model.property_list);
	property_combo.pack_start (model.property_cols.label);

	pack_start (source_combo, false, false);
	pack_start (property_combo, false, false);
	pack_start (value_spinner, false, false);
	pack_start (to_label, false, false);
	pack_start (max_spinner, false, false);
	show_all_children ();

	// Counts the rows of source_rows from 0. The handler is connected further down, so this
	// selection doesn't run it, and `source_changed` is called by hand at the end.
	source_combo.set_active (4); /* "exactly" */
	property_combo.set_active (1); /* "velocity" */
	// Ranges come before values: a new spinner spans 0 to 0 and would clamp the 127 set next.
	set_target_property (NDC::Velocity);
	max_spinner.set_value (127);

	source_combo.signal_changed ().connect (sigc::mem_fun (*this, &ValueChooser::source_changed));
	source_changed ();
}

void
TransformDialog::ValueChooser::set_target_property (Property p)
{
	target_property = p;
	// Both spinners follow even while hidden, so a later change of source finds them ready. Values
	// outside the new range are clamped: 100 becomes 16 when the channel is chosen, and stays 16
	// on the way back to velocity.
	apply_spinner_range (value_spinner, p);
	apply_spinner_range (max_spinner, p);
}

TransformDialog::Source
TransformDialog::ValueChooser::source () const
{
	return Source (active_code (source_combo, model.source_cols.source, Transform::Value::THIS_NOTE));
}

void
TransformDialog::ValueChooser::source_changed ()
{
	// The spinners and the label start hidden and a case brings back what it uses. The property
	// combo isn't reset here, so each case, the default included, has to show or hide it.
	value_spinner.hide ();
	to_label.hide ();
	max_spinner.hide ();
	switch (source ()) {
	case Transform::Value::NOWHERE:
	case Transform::Value::RANDOM:
		value_spinner.show ();
		to_label.show ();
		max_spinner.show ();
		property_combo.hide ();
		break;
	case Transform::Value::LITERAL:
		value_spinner.show ();
		property_combo.hide ();
		break;
	case Transform::Value::THIS_NOTE:
	case Transform::Value::PREV_NOTE:
		property_combo.show ();
		break;
	default:
		property_combo.hide ();
		break;
	}
}

void
TransformDialog::ValueChooser::get (Operations& ops) const
{
	/* channels are shown 1 to 16 and counted from 0 */
	const double lower_by = target_property == NDC::Channel ? 1.0 : 0.0;
	// Channel 10 on screen becomes 9. Both ends shift alike, so the span between them is
	// unaffected.
	const double a = value_spinner.get_value () - lower_by;
	const double b = max_spinner.get_value () - lower_by;

	const Source src = source ();
	switch (src) {
	case Transform::Value::THIS_NOTE:
	case Transform::Value::PREV_NOTE: {
		Transform::Value v;
		v.source = src;
		// The property read may differ from the one being set, as when velocity is taken from the
		// note number.
		v.prop = Property (active_code (property_combo, model.property_cols.property, NDC::Velocity));
		ops.push_back (push (v));
		break;
	}
	case Transform::Value::INDEX:
	case Transform::Value::N_NOTES:
		ops.push_back (push (src));
		break;
	case Transform::Value::LITERAL: {
		VELMOR::Variant lit;
		// A literal takes the value type of the property being set. For beats, 1.5 splits into 1
		// and 0.5 and gives 1.5 × PPQN, rounded to a whole tick.
		if (NDC::value_type (target_property) == VELMOR::Variant::BEATS) {
			/* whole beats and the fraction, in ticks */
			const double whole = std::floor (a);
			lit = VELMOR::Variant (VELMOR::Variant::BEATS, std::round (whole * Temporal::Beats::PPQN + (a - whole) * Temporal::Beats::PPQN));
		} else {
			lit = VELMOR::Variant (NDC::value_type (target_property), a);
		}
		ops.push_back (push (Transform::Value (lit)));
		break;
	}
	case Transform::Value::RANDOM: {
		/* a random number in [0, 1) scaled into [lo, hi) */
		const double lo = std::min (a, b);
		// Sorting lets the ends be entered either way round. With 100 and 20, lo is 20 and the
		// span 80, so a random 0.5 becomes 0.5 × 80 + 20 = 60.
		const double hi = std::max (a, b);
		ops.push_back (push (Transform::Value::RANDOM));
		ops.push_back (push_double (hi - lo));
		ops.push_back (apply (Transform::Operation::MULT));
		ops.push_back (push_double (lo));
		ops.push_back (apply (Transform::Operation::ADD));
		break;
	}
	case Transform::Value::NOWHERE:
		/* the note at index i of n gets a + i (b - a) / (n - 1) */
		ops.push_back (push (Transform::Value::INDEX));
		// The ends aren't sorted here, so a larger first value gives a falling ramp. From 20 to
		// 100 over 5 notes, index 2 gets 2 × 80 / 4 + 20 = 60.
		ops.push_back (push_double (b - a));
		ops.push_back (apply (Transform::Operation::MULT));
		ops.push_back (push (Transform::Value::N_NOTES));
		ops.push_back (push_double (1));
		ops.push_back (apply (Transform::Operation::SUB));
		ops.push_back (apply (Transform::Operation::DIV));
		ops.push_back (push_double (a));
		ops.push_back (apply (Transform::Operation::ADD));
		break;
	}
}

/* ---- an operation row */

TransformDialog::OperationChooser::OperationChooser (Model const& m)
	: model (m)
	, value_chooser (m)
	, spacer (" ")
{
	operator_combo.set_model (model.operator_list);
	operator_combo.pack_start (model.operator_cols.label);
	operator_combo.set_active (0); /* "+" */

	remove_button.set_image (*Gtk::manage (new Gtk::Image (Gtk::Stock::REMOVE, Gtk::ICON_SIZE_BUTTON)));
	remove_button.signal_clicked ().connect (sigc::mem_fun (*this, &OperationChooser::remove_clicked));

	value_chooser.source_combo.set_active (0); /* "this note's" */
	// Shows the chooser's box alone; show_all would bring back the spinners that the chosen source
	// keeps hidden.
	value_chooser.show ();
	value_chooser.value_spinner.set_value (1);
	value_chooser.source_changed ();

	pack_start (operator_combo, false, false);
	pack_start (value_chooser, false, false);
	pack_start (spacer, true, true);
	pack_start (remove_button, false, false);
	operator_combo.show ();
	spacer.show ();
	remove_button.show_all ();
}

void
TransformDialog::OperationChooser::remove_clicked ()
{
	/* leaves the program at once; the widgets go once the click is over
	 * (the slot dies with the row if the dialog goes first) */
	_removed = true;
	hide ();
	Glib::signal_idle ().connect (sigc::mem_fun (*this, &OperationChooser::delete_self));
}

bool
TransformDialog::OperationChooser::delete_self ()
{
	delete this; /* a managed child: leaves the operations box */
	// False ends the idle source after one run. The object is gone by now, so no member may be
	// touched here.
	return false;
}

void
TransformDialog::OperationChooser::get (Operations& ops) const
{
	// The running result is already on the stack, so the value goes on top and the operator
	// combines the two. Rows apply top to bottom without precedence: 60, then + 10, then * 2 gives
	// 140, not 80.
	value_chooser.get (ops);
	ops.push_back (apply (Operator (active_code (operator_combo, model.operator_cols.op, Transform::Operation::ADD))));
}

/* ---- the dialog */

TransformDialog::TransformDialog (Gtk::Window& parent)
	: VelmorDialog (parent, _("Transform"), false, false)
	, _value_chooser (_model)
{
	_property_combo.set_model (_model.property_list);
	_property_combo.pack_start (_model.property_cols.label);
	_property_combo.set_active (1); /* "velocity" */
	// Connected after the default is selected, so opening the dialog doesn't run the handler; the
	// chooser's target is set by hand below.
	_property_combo.signal_changed ().connect (sigc::mem_fun (*this, &TransformDialog::property_changed));

	Gtk::HBox* seed_box = Gtk::manage (new Gtk::HBox);
	seed_box->pack_start (*Gtk::manage (new Gtk::Label (_("Set "))), false, false);
	seed_box->pack_start (_property_combo, false, false);
	seed_box->pack_start (*Gtk::manage (new Gtk::Label (_(" to "))), false, false);
	seed_box->pack_start (_value_chooser, false, false);
	_value_chooser.set_target_property (NDC::Velocity);
	_value_chooser.source_combo.set_active (0); /* "this note's" */

	_add_button.set_image (*Gtk::manage (new Gtk::Image (Gtk::Stock::ADD, Gtk::ICON_SIZE_BUTTON)));
	_add_button.signal_clicked ().connect (sigc::mem_fun (*this, &TransformDialog::add_clicked));
	Gtk::HBox* add_box = Gtk::manage (new Gtk::HBox);
	add_box->pack_start (_add_button, false, false);

	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (*seed_box, false, false);
	get_vbox ()->pack_start (_operations_box, false, false);
	get_vbox ()->pack_start (*add_box, false, false);

	// Qualified because this class's own add_button, which returns the row-adding button, hides
	// the base class's.
	VelmorDialog::add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	VelmorDialog::add_button (_("Transform"), Gtk::RESPONSE_OK);

	// Also reveals the spinners and label that "this note's" doesn't use, so `source_changed` has
	// to run afterwards to hide them again.
	show_all ();
	_value_chooser.value_spinner.hide ();
	_value_chooser.source_changed ();
}

TransformDialog::Property
TransformDialog::current_property () const
{
	return Property (active_code (_property_combo, _model.property_cols.property, NDC::Velocity));
}

std::list<TransformDialog::OperationChooser*>
TransformDialog::operation_rows () const
{
	std::list<OperationChooser*> rows;
	// Removed rows stay children of the box until their idle call, hence the check of the flag.
	// The const_cast selects the get_children that yields non-const widgets.
	for (Gtk::Widget* w : const_cast<Gtk::VBox&> (_operations_box).get_children ()) {
		OperationChooser* oc = dynamic_cast<OperationChooser*> (w);
		if (oc && !oc->removed ()) {
			rows.push_back (oc);
		}
	}
	return rows;
}

void
TransformDialog::property_changed ()
{
	/* every row's values are of the property being set: its range and, for
	 * literals, its value type (so "length * 0.5" can be entered) */
	const Property p = current_property ();
	_value_chooser.set_target_property (p);
	for (OperationChooser* oc : operation_rows ()) {
		oc->value_chooser.set_target_property (p);
	}
}

void
TransformDialog::add_clicked ()
{
	OperationChooser* oc = Gtk::manage (new OperationChooser (_model));
	// The current property's range has to be in place before the 1 is written, or the value would
	// be held to the velocity range the row was built with.
	oc->value_chooser.set_target_property (current_property ());
	oc->value_chooser.value_spinner.set_value (1);
	_operations_box.pack_start (*oc, false, false);
	oc->show ();
}

VELMOR::Transform::Program
TransformDialog::get () const
{
	VELMOR::Transform::Program prog;
	prog.prop = current_property ();
	// The first value has no operator: it is what the later rows work on, so it goes in ahead of
	// them. Without operation rows it is the whole program.
	_value_chooser.get (prog.ops);
	for (OperationChooser* oc : operation_rows ()) {
		oc->get (prog.ops);
	}
	return prog;
}

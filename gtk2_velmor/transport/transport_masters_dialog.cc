/*
 * Draws one table row per transport master and carries the user's choices to the masters, their
 * ports and the session. Manager signals for an added or removed master lead to a full rebuild,
 * while a property change on a master updates only its own row. Live positions come by another
 * path: mapping the widget hooks it to the GUI clock, and each tick passes one engine time to the
 * rows. The rows share two port lists owned by the widget, refilled only while it is mapped, so a
 * row may exist before it has any ports to offer.
 */
#include <cmath>
#include <cstdio>

#include <glibmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/stock.h>

#include "temporal/timecode.h"
#include "temporal/types.h"
#include "zelt/compose.h"
#include "zelt/enumwriter.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/session/session_object.h"
#include "velmor/transport/midi_clock_transport_master.h"
#include "velmor/transport/timecode_transport_master.h"
#include "velmor/transport/transport_master.h"
#include "velmor/transport/transport_master_manager.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/gtk_ui.h"
#include "zedor2ezu/utils.h"

#include "widgets/misc_widgets.h"
#include "widgets/velmor_icon.h"

#include "program/program.h"
#include "app/ui/velmor_ui.h"
#include "shared_widgets/floating_text_entry.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "transport/transport_masters_dialog.h"

using namespace VELMOR;
using ZELT::string_compose;

namespace {

// The code here reaches the manager through this function, so init has run before the first use.
// It runs again on each call and must therefore tolerate being repeated.
TransportMasterManager&
tmm ()
{
	TransportMasterManager& m = TransportMasterManager::instance ();
	m.init ();
	return m;
}

} // namespace

/* ---- the widget */

TransportMastersWidget::TransportMastersWidget ()
	: Gtk::VBox (false, 0)
	, models_rebuilding (false)
	, master_table (4, 13, false)
	, add_button (_("Add a new Transport Master"))
	, _lost_sync_button (_("Keep rolling if sync is lost"))
{
	// Created before anything that can refill or read them: update_ports fills these lists and the
	// rows made by rebuild point their combos at them.
	midi_port_model = Gtk::ListStore::create (port_columns);
	audio_port_model = Gtk::ListStore::create (port_columns);

	Zedor2ezu::UI* gui = Zedor2ezu::UI::instance ();
	if (AudioEngine* e = AudioEngine::instance ()) {
		e->PortRegisteredOrUnregistered.connect (port_connections, ZELT::invalidator (*this), std::bind (&TransportMastersWidget::update_ports, this), gui);
		e->PortPrettyNameChanged.connect (port_connections, ZELT::invalidator (*this), std::bind (&TransportMastersWidget::update_ports, this), gui);
	}
	// The widget is not mapped yet, so this returns without filling the lists; on_map makes the
	// first real refill.
	update_ports ();

	Gtk::Table* add_table = Gtk::manage (new Gtk::Table (1, 2));
	add_table->attach (add_button, 0, 1, 0, 1, Gtk::SHRINK, Gtk::EXPAND | Gtk::FILL);

	pack_start (master_table, false, false, 12);
	pack_start (*add_table, false, false, 0);
	pack_start (_lost_sync_button, false, false, 12);

	Config->ParameterChanged.connect (config_connection, ZELT::invalidator (*this), std::bind (&TransportMastersWidget::param_changed, this, std::placeholders::_1), gui);
	_lost_sync_button.signal_toggled ().connect (sigc::mem_fun (*this, &TransportMastersWidget::lost_sync_button_toggled));
	// The toggled handler is already connected, so if this turns the button on, the handler writes
	// back the value just read.
	_lost_sync_button.set_active (Config->get_transport_masters_just_roll_when_sync_lost ());
	VelmorWidgets::set_tooltip (_lost_sync_button, string_compose (_("<b>When enabled</b>, if the signal from a transport master is lost, %1 will keep rolling at its current speed.\n<b>When disabled</b>, loss of transport master sync causes %1 to stop"), PROGRAM_NAME));
	add_button.signal_clicked.connect (sigc::mem_fun (*this, &TransportMastersWidget::add_master));

	// Titles and alignments are indexed by table column. The order must match the columns
	// Row::place attaches to, and the tooltips below, which pick out columns 7 and 8.
	char const* titles[] = { _("Select"), _("Name"), _("Type"), _("Source"), _("Format"), _("Sync Position + Delta"), _("Last Message + Age"), _("Clock\nSynced"), _("29.97/\n30"), _("Remove") };
	const float xa[] = { 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f };
	for (int i = 0; i < 10; ++i) {
		title_labels[i].set_markup (string_compose ("<span weight=\"bold\">%1</span>", titles[i]));
		title_xalign[i] = xa[i];
	}
	VelmorWidgets::set_tooltip (title_labels[7], string_compose (_("<b>When enabled</b> the external timecode source is assumed to be sample-clock synced to the audio interface\nbeing used by %1."), PROGRAM_NAME));
	VelmorWidgets::set_tooltip (title_labels[8], _("<b>When enabled</b> the external timecode source is assumed to use 29.97 fps instead of 30000/1001.\nSMPTE 12M-1999 specifies 29.97df as 30000/1001. The spec further mentions that drop-sample timecode has an accumulated error of -86ms over a 24-hour period.\nDrop-sample timecode would compensate exactly for a NTSC color frame rate of 30 * 0.9990 (ie 29.970000). That is not the actual rate. However, some vendors use that rate - despite it being against the specs - because the variant of using exactly 29.97 fps has zero timecode drift.\n"));
	master_table.set_col_spacings (12);
	master_table.set_row_spacings (6);

	TransportMasterManager& m = tmm ();
	m.CurrentChanged.connect (current_connection, ZELT::invalidator (*this), std::bind (&TransportMastersWidget::current_changed, this, std::placeholders::_1, std::placeholders::_2), gui);
	m.Added.connect (added_connection, ZELT::invalidator (*this), std::bind (&TransportMastersWidget::rebuild, this), gui);
	m.Removed.connect (removed_connection, ZELT::invalidator (*this), std::bind (&TransportMastersWidget::rebuild, this), gui);
	if (AudioEngine* e = AudioEngine::instance ()) {
		e->Running.connect (engine_running_connection, ZELT::invalidator (*this), std::bind (&TransportMastersWidget::update_usability, this), gui);
	}
	rebuild ();
}

TransportMastersWidget::~TransportMastersWidget ()
{
	// Cut off the clock first, so that no tick can reach a row being deleted.
	clock_connection.disconnect ();
	for (Row* r : master_rows) {
		delete r;
	}
}

void
TransportMastersWidget::set_select_sensitivity (bool yn)
{
	for (Row* r : master_rows) {
		r->use_button.set_sensitive (yn);
	}
}

void
TransportMastersWidget::clear ()
{
	// This detaches the title labels as well as the rows' widgets. The titles are members and
	// survive to be attached again by rebuild; the rows' widgets die with their rows below.
	for (Gtk::Widget* w : master_table.get_children ()) {
		master_table.remove (*w);
	}
	for (Row* r : master_rows) {
		delete r;
	}
	// Leaves no dangling pointers behind: the clock tick, the port refresh and the signal handlers
	// all walk this vector.
	master_rows.clear ();
}

// Starts from nothing each time instead of patching rows, so Row pointers held across a call to
// this are invalid afterwards.
void
TransportMastersWidget::rebuild ()
{
	TransportMasterManager::TransportMasters const masters = tmm ().transport_masters ();
	clear ();
	// One extra row for the titles: three masters give 4 rows by 10 columns, with the titles in
	// row 0 and the masters in rows 1 to 3.
	master_table.resize (masters.size () + 1, 10);
	for (int i = 0; i < 10; ++i) {
		master_table.attach (title_labels[i], i, i + 1, 0, 1);
		title_labels[i].set_alignment (title_xalign[i], 0.5);
	}
	// Passed by reference to each row in turn, so that all the "Select" buttons join one group and
	// turning one on turns the others off.
	Gtk::RadioButtonGroup group;
	int r = 1;
	for (auto const& m : masters) {
		Row* row = new Row (*this);
		master_rows.push_back (row);
		row->place (m, group, r++);
	}
	set_select_sensitivity (_session && !_session->config.get_external_sync ());
}

void
TransportMastersWidget::set_session (Session* s)
{
	// With a null session nothing below makes a new connection, so this is what stops the former
	// session's parameter changes from arriving.
	session_config_connection.disconnect ();
	SessionHandlePtr::set_session (s);
	if (_session) {
		_session->config.ParameterChanged.connect (session_config_connection, ZELT::invalidator (*this), std::bind (&TransportMastersWidget::param_changed, this, std::placeholders::_1), Zedor2ezu::UI::instance ());
		rebuild ();
		update_usability ();
	} else {
		clear ();
	}
}

// Serves two sources, the global configuration and the session's own, which are told apart only by
// the parameter name.
void
TransportMastersWidget::param_changed (std::string const& p)
{
	if (p == "transport-masters-just-roll-when-sync-lost") {
		lost_sync_changed ();
	} else if (p == "external-sync") {
		if (_session) {
			set_select_sensitivity (!_session->config.get_external_sync ());
		}
	}
}

void
TransportMastersWidget::lost_sync_changed ()
{
	// This and lost_sync_button_toggled feed each other. The loop ends because GTK emits toggled
	// only when the state really changes.
	_lost_sync_button.set_active (Config->get_transport_masters_just_roll_when_sync_lost ());
}

void
TransportMastersWidget::lost_sync_button_toggled ()
{
	Config->set_transport_masters_just_roll_when_sync_lost (_lost_sync_button.get_active ());
}

void
TransportMastersWidget::update_usability ()
{
	for (Row* r : master_rows) {
		r->use_button.set_sensitive (r->master->usable ());
	}
}

void
TransportMastersWidget::allow_master_select (bool yn)
{
	set_select_sensitivity (yn);
}

// A null or unknown new master matches no row and leaves the selection as it is. If the change
// began with a click in this table, the button is already on and GTK emits no second toggled.
void
TransportMastersWidget::current_changed (std::shared_ptr<TransportMaster>, std::shared_ptr<TransportMaster> n)
{
	for (Row* r : master_rows) {
		if (r->master == n) {
			r->use_button.set_active (true);
			break;
		}
	}
}

void
TransportMastersWidget::set_transport_master (std::shared_ptr<TransportMaster> tm)
{
	if (_session) {
		_session->request_sync_source (tm);
	}
}

bool
TransportMastersWidget::idle_remove (std::string const& name)
{
	// The master may have gone between the click and this idle call, so look it up again before
	// removing it.
	if (tmm ().master_by_name (name)) {
		tmm ().remove (name);
	}
	// False takes the idle source away after this one run.
	return false;
}

void
TransportMastersWidget::build_port_model (Glib::RefPtr<Gtk::ListStore> model, std::vector<std::string> const& names)
{
	model->clear ();
	// "Disconnected" must stay the first row: build_port_list skips index 0 when it looks for the
	// connected port, and falls back to it when there is none.
	Gtk::TreeModel::Row row = *model->append ();
	row[port_columns.shown_name] = _("Disconnected");
	row[port_columns.port_name] = "";
	AudioEngine* e = AudioEngine::instance ();
	for (auto const& n : names) {
		// The program's own outputs are not offered as sources for a master.
		if (e && e->port_is_mine (n)) {
			continue;
		}
		std::string pretty = e ? e->get_pretty_name_by_name (n) : std::string ();
		// Without a pretty name, show what follows the first colon: "system:capture_1" becomes
		// "capture_1", and a name with no colon is shown whole. The full name is still kept in
		// port_name, since connecting needs it.
		if (pretty.empty ()) {
			const size_t colon = n.find (':');
			pretty = colon == std::string::npos ? n : n.substr (colon + 1);
		}
		Gtk::TreeModel::Row r = *model->append ();
		r[port_columns.shown_name] = pretty;
		r[port_columns.port_name] = n;
	}
}

void
TransportMastersWidget::update_ports ()
{
	// Port changes are ignored while hidden; on_map calls this again, so the lists are refreshed
	// before they are next used.
	if (!get_mapped ()) {
		return;
	}
	AudioEngine* e = AudioEngine::instance ();
	if (!e) {
		return;
	}
	// Clearing a list makes the combos using it lose their active row and emit changed. The flag
	// keeps port_choice_changed from taking that for a user's choice; the former value is put back
	// in case of a nested call.
	const bool was = models_rebuilding;
	models_rebuilding = true;
	std::vector<std::string> names;
	e->get_ports ("", DataType::MIDI, IsOutput, names);
	build_port_model (midi_port_model, names);
	names.clear ();
	e->get_ports ("", DataType::AUDIO, IsOutput, names);
	build_port_model (audio_port_model, names);
	models_rebuilding = was;
	// The refill dropped each combo's selection, so every row with a port finds its connected one
	// again.
	for (Row* r : master_rows) {
		if (r->master->port ()) {
			r->build_port_list (r->master->port ()->type ());
		}
	}
}

void
TransportMastersWidget::add_master ()
{
	AddTransportMasterDialog d;
	d.present ();
	std::string name;
	// Accepting with an empty name runs the same dialog again, with the chosen type kept. Any
	// other response, closing the window included, leaves without adding anything.
	for (;;) {
		if (d.run () != Gtk::RESPONSE_ACCEPT) {
			return;
		}
		name = d.get_name ();
		if (!name.empty ()) {
			break;
		}
	}
	d.hide ();
	// A nonzero result from add counts as failure here. On success no row is made in this
	// function; the manager's Added signal brings the rebuild.
	if (tmm ().add (d.get_type (), name)) {
		Gtk::MessageDialog msg (_("New transport master not added - check error log for details"), false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		msg.run ();
	}
}

void
TransportMastersWidget::on_map ()
{
	clock_connection = VELMOR_UI::Clock.connect (sigc::mem_fun (*this, &TransportMastersWidget::update));
	Gtk::VBox::on_map ();
	// Must follow the base on_map, because update_ports gives up while get_mapped is still false.
	update_ports ();
}

void
TransportMastersWidget::on_unmap ()
{
	clock_connection.disconnect ();
	Gtk::VBox::on_unmap ();
}

void
TransportMastersWidget::update (Temporal::timepos_t)
{
	AudioEngine* e = AudioEngine::instance ();
	// Read once per tick, so that the ages in all rows are measured against the same moment. The
	// clock's own position argument is not used.
	const samplepos_t now = e ? e->sample_time () : 0;
	for (Row* r : master_rows) {
		r->update (_session, now);
	}
}

/* ---- a row */

TransportMastersWidget::Row::Row (TransportMastersWidget& p)
	: parent (p)
	, remove_button (VelmorWidgets::VelmorButton::Element (0))
	, name_editor (nullptr)
	, last_message_time (0)
	, last_position_text (" --:--:--:--")
	, plain_color_shown (true)
{
	remove_button.set_icon (VelmorWidgets::VelmorIcon::CloseCross);
	const Pango::FontDescription f = VELMOR_UI_UTILS::sanitized_font (UIConfiguration::instance ().get_big_monospace_font_name ());
	format_label.modify_font (f);
	position_label.modify_font (f);
	last_label.modify_font (f);
	/* wide enough for any tempo or format, so the columns keep still as it
	 * changes (measured in the font itself: the label's style may not have
	 * taken it yet) */
	{
		Glib::RefPtr<Pango::Layout> l = format_label.create_pango_layout ("999.9 BPM");
		l->set_font_description (f);
		int w, h;
		l->get_pixel_size (w, h);
		format_label.set_size_request (w, h);
	}
	clock_text_color = Zedor2ezu::gdk_color_from_rgba (UIConfiguration::instance ().color ("clock: text"));
	stale_text_color = Zedor2ezu::gdk_color_from_rgba (UIConfiguration::instance ().color ("transport delta clock: text"));
	/* the positions read as the clocks do */
	position_label.modify_fg (Gtk::STATE_NORMAL, clock_text_color);
	last_label.modify_fg (Gtk::STATE_NORMAL, clock_text_color);
	/* on the clocks' own ground: their text colour is made for it, not for
	 * the dialog's */
	const Gdk::Color clock_bg = Zedor2ezu::gdk_color_from_rgba (UIConfiguration::instance ().color ("clock: background"));
	position_box.modify_bg (Gtk::STATE_NORMAL, clock_bg);
	last_box.modify_bg (Gtk::STATE_NORMAL, clock_bg);
}

TransportMastersWidget::Row::~Row ()
{
}

// Meant to be called once, on a fresh row: it attaches the widgets and connects their signals,
// which a second call would do twice.
void
TransportMastersWidget::Row::place (std::shared_ptr<TransportMaster> m, Gtk::RadioButtonGroup& group, int r)
{
	master = m;
	name_label.set_text (m->name ());
	type_label.set_text (ZELT::EnumWriter::instance ().write (typeid (SyncSource).name (), (int) m->type ()));
	use_button.set_group (group);
	if (m == tmm ().current ()) {
		// Done before use_button_toggled is connected, so showing the current master does not send
		// the session a request to follow it.
		use_button.set_active (true);
	}
	// GTK labels have no window of their own. The event boxes give the name something to receive
	// clicks and the two positions a background that can be coloured.
	name_box.add (name_label);
	position_box.add (position_label);
	last_box.add (last_label);

	Gtk::Table& t = parent.master_table;
	const Gtk::AttachOptions F = Gtk::FILL;
	const Gtk::AttachOptions S = Gtk::SHRINK;
	t.attach (use_button, 0, 1, r, r + 1, F, S);
	t.attach (name_box, 1, 2, r, r + 1, F, S);
	t.attach (type_label, 2, 3, r, r + 1, F, S);
	t.attach (port_combo, 3, 4, r, r + 1, F, S);
	t.attach (format_label, 4, 5, r, r + 1, F, S);
	t.attach (position_box, 5, 6, r, r + 1, F, S);
	t.attach (last_box, 6, 7, r, r + 1, F, S);
	const bool timecode = (bool) std::dynamic_pointer_cast<TimecodeTransportMaster> (m);
	if (timecode) {
		t.attach (sync_button, 7, 8, r, r + 1, F, S);
		t.attach (fr2997_button, 8, 9, r, r + 1, F, S);
		fr2997_button.signal_toggled ().connect (sigc::mem_fun (*this, &Row::fr2997_button_toggled));
	}
	if (m->removeable ()) {
		t.attach (remove_button, 9, 10, r, r + 1, S, Gtk::EXPAND | Gtk::FILL);
	}
	t.show_all ();
	// The false puts the handler ahead of the widget's default one, so a double click reaches
	// name_press first.
	name_box.signal_button_press_event ().connect (sigc::mem_fun (*this, &Row::name_press), false);
	port_combo.signal_changed ().connect (sigc::mem_fun (*this, &Row::port_choice_changed));
	use_button.signal_toggled ().connect (sigc::mem_fun (*this, &Row::use_button_toggled));
	remove_button.signal_clicked.connect (sigc::mem_fun (*this, &Row::remove_clicked));
	if (timecode) {
		sync_button.signal_toggled ().connect (sigc::mem_fun (*this, &Row::sync_button_toggled));
	}
	m->PropertyChanged.connect (property_connection, ZELT::invalidator (*this), std::bind (&Row::prop_change, this, std::placeholders::_1), Zedor2ezu::UI::instance ());

	// The first fill goes through the same code as later changes. The two timecode properties are
	// added only for a master that has those buttons in the table.
	ZELT::PropertyChange all;
	all.add (Properties::connected);
	all.add (Properties::collect);
	all.add (Properties::allowed_transport_requests);
	if (timecode) {
		all.add (Properties::fr2997);
		all.add (Properties::sclock_synced);
	}
	prop_change (all);
}

// Copies the named properties from the master to the widgets. If a check button has to flip, its
// toggled handler writes the same value back to the master.
void
TransportMastersWidget::Row::prop_change (ZELT::PropertyChange what)
{
	if (what.contains (Properties::fr2997)) {
		if (auto tcm = std::dynamic_pointer_cast<TimecodeTransportMaster> (master)) {
			fr2997_button.set_active (tcm->fr2997 ());
		}
	}
	if (what.contains (Properties::sclock_synced)) {
		if (std::dynamic_pointer_cast<TimecodeTransportMaster> (master)) {
			sync_button.set_active (master->sample_clock_synced ());
		}
	}
	if (what.contains (Properties::connected)) {
		populate_port_combo ();
	}
	if (what.contains (Properties::name)) {
		name_label.set_text (master->name ());
	}
}

// Picks the unit by size: 0.5 gives "0.50s ago", 42 gives " 42s ago", 200 gives "  3m ago" and
// 7200 gives "  2h ago". The unit is chosen before rounding, so 59.7 reads " 60s ago" rather than
// a minute. Numbers are padded to three characters.
std::string
TransportMastersWidget::Row::age_text (float s)
{
	char buf[32];
	// A message stamped later than the caller's time gives a negative age; show it as just
	// arrived.
	if (s < 0) {
		s = 0;
	}
	if (s < 1.f) {
		snprintf (buf, sizeof (buf), "%3.02fs ago", s);
	} else if (s < 60.f) {
		snprintf (buf, sizeof (buf), "%3.0fs ago", s);
	} else if (s < 3600.f) {
		snprintf (buf, sizeof (buf), "%3.0fm ago", s * 0.016666668f);
	} else {
		snprintf (buf, sizeof (buf), "%3.0fh ago", s * 0.00027777778f);
	}
	return buf;
}

void
TransportMastersWidget::Row::update (Session* s, samplepos_t now)
{
	AudioEngine* e = AudioEngine::instance ();
	if (!s || !e || !e->running ()) {
		return;
	}
	// Shown when the master gives no position on this tick. The last message's text is kept apart,
	// in last_position_text, and so outlives a lost signal.
	std::string pos_text = " --:--:--:--";
	std::string delta_text = "\u0394  ----  ";
	std::string age = "         ";
	double speed;
	samplepos_t pos, last_pos, when;
	const double rate = Temporal::most_recent_engine_sample_rate ();
	// The output variables start uninitialised and are read only in the branch where the call
	// succeeded.
	if (master->speed_and_position (speed, pos, last_pos, when, now)) {
		Timecode::Time tc;
		// A timecode master's position is written in the format it appears to send. The others
		// have no frame rate of their own here, so the session's timecode settings convert theirs.
		if (auto tcm = std::dynamic_pointer_cast<TimecodeTransportMaster> (master)) {
			const Timecode::TimecodeFormat f = tcm->apparent_timecode_format ();
			format_label.set_text (Timecode::timecode_format_name (f));
			Timecode::sample_to_timecode (pos, tc, false, false, Timecode::timecode_to_frames_per_second (f), Timecode::timecode_has_drop_frames (f), rate, 0, false, 0);
		} else if (auto mc = std::dynamic_pointer_cast<MIDIClock_TransportMaster> (master)) {
			char buf[16];
			snprintf (buf, sizeof (buf), "%.1f BPM", (float) mc->bpm ());
			format_label.set_text (buf);
			s->sample_to_timecode (pos, tc, false, false);
		} else {
			format_label.set_text (" - ");
			s->sample_to_timecode (pos, tc, false, false);
		}
		pos_text = Timecode::timecode_format_time (tc);
		delta_text = master->delta_string ();
		// Remembered for the ticks on which the master has no position: the last message then
		// keeps its text while its age goes on growing.
		last_message_time = when;
		last_position_text = pos_text;
		if (!plain_color_shown) {
			plain_color_shown = true;
			last_label.modify_fg (Gtk::STATE_NORMAL, clock_text_color);
		}
	} else {
		format_label.set_text ("   ?   ");
		const bool stale = master->stale_last_message (last_position_text, last_message_time);
		// Recolours only when the state flips, not on each tick. With plain shown and stale true,
		// false != true sets the stale colour; on the next tick false != false does nothing.
		if (!stale != plain_color_shown) {
			plain_color_shown = !stale;
			last_label.modify_fg (Gtk::STATE_NORMAL, stale ? stale_text_color : clock_text_color);
		}
	}
	// Zero stands for no message so far, and leaves the age blank. Otherwise samples become
	// seconds: 96000 samples at a rate of 48000 are 2 seconds, shown as "  2s ago".
	if (last_message_time != 0) {
		age = age_text ((float) (now - last_message_time) / (float) rate);
	}
	last_label.set_text (string_compose (_("%1 %2"), last_position_text, age));
	position_label.set_text (string_compose ("%1  %2", pos_text, delta_text));
}

void
TransportMastersWidget::Row::build_port_list (DataType type)
{
	Glib::RefPtr<Gtk::ListStore> model = type == DataType::MIDI ? parent.midi_port_model : parent.audio_port_model;
	// A filled list has at least the "Disconnected" row, so an empty one has never been filled.
	// The combo then stays without a model until update_ports comes back to this row.
	if (model->children ().empty ()) {
		return;
	}
	port_combo.set_model (model);
	// This runs again at every port refresh; packing the column each time would repeat the name in
	// the combo.
	if (port_combo.get_cells ().empty ()) {
		port_combo.pack_start (parent.port_columns.shown_name);
	}
	std::shared_ptr<Port> p = master->port ();
	int n = 0;
	for (auto i = model->children ().begin (); i != model->children ().end (); ++i, ++n) {
		if (n == 0) {
			continue;
		}
		const std::string pn = (*i)[parent.port_columns.port_name];
		if (p && p->connected_to (pn)) {
			// n counts "Disconnected" too, so it is directly the index the combo expects: the
			// second real port in the list is 2. If the input has several connections, the first
			// one listed is shown.
			port_combo.set_active (n);
			return;
		}
	}
	port_combo.set_active (0);
}

void
TransportMastersWidget::Row::populate_port_combo ()
{
	if (!master->port ()) {
		port_combo.hide ();
		return;
	}
	port_combo.show ();
	build_port_list (master->port ()->type ());
}

// Runs for changes made by code as well as by the user, since build_port_list also sets the active
// entry.
void
TransportMastersWidget::Row::port_choice_changed ()
{
	std::shared_ptr<Port> p = master->port ();
	if (!p || parent.models_rebuilding) {
		return;
	}
	Gtk::TreeModel::iterator i = port_combo.get_active ();
	if (!i) {
		return;
	}
	const std::string pn = (*i)[parent.port_columns.port_name];
	if (pn.empty ()) {
		p->disconnect_all ();
	} else if (!p->connected_to (pn)) {
		p->disconnect_all ();
		p->connect (pn);
	}
}

void
TransportMastersWidget::Row::use_button_toggled ()
{
	// Choosing a master toggles two buttons of the group, the one going off and the one coming on.
	// Only the latter makes a request.
	if (use_button.get_active () && parent.session ()) {
		parent.session ()->request_sync_source (master);
	}
}

void
TransportMastersWidget::Row::fr2997_button_toggled ()
{
	if (auto tcm = std::dynamic_pointer_cast<TimecodeTransportMaster> (master)) {
		tcm->set_fr2997 (fr2997_button.get_active ());
	}
}

void
TransportMastersWidget::Row::sync_button_toggled ()
{
	master->set_sample_clock_synced (sync_button.get_active ());
}

bool
TransportMastersWidget::Row::name_press (GdkEventButton* ev)
{
	// GTK reports a double click as an extra event after the ordinary presses. Returning false for
	// everything else lets those go on to other handlers.
	if (ev->type != GDK_2BUTTON_PRESS || ev->button != 1) {
		return false;
	}
	// If the label is not inside a window, get_toplevel returns a widget that is no Gtk::Window,
	// and the cast gives null.
	Gtk::Window* top = dynamic_cast<Gtk::Window*> (name_label.get_toplevel ());
	if (!top) {
		return false;
	}
	name_editor = new FloatingTextEntry (top, master->name ());
	name_editor->edit_done.connect (sigc::mem_fun (*this, &Row::name_edited));
	name_editor->show ();
	int x, y;
	top->get_window ()->get_position (x, y);
	// Puts the entry over the name: with the window at 100, 200 and the name box at 40, 60 within
	// it, the entry goes to 140, 260.
	name_editor->move (x + name_box.get_allocation ().get_x (), y + name_box.get_allocation ().get_y ());
	return true;
}

void
TransportMastersWidget::Row::name_edited (std::string str, int)
{
	// The label is not changed here; prop_change sets it when the master reports its name
	// property.
	master->set_name (str);
	name_editor = nullptr;
}

void
TransportMastersWidget::Row::remove_clicked ()
{
	/* later: this row is deleted by the rebuild the removal makes */
	Glib::signal_idle ().connect (sigc::bind (sigc::mem_fun (parent, &TransportMastersWidget::idle_remove), master->name ()), 200);
}

void
TransportMastersWidget::Row::mod_request_type (TransportRequestType t)
{
	// With a mask of 5, flipping 1 gives 4 and flipping 2 gives 7. A value with several bits is
	// cleared whole if any of them was set.
	const int m = (int) master->request_mask ();
	const int n = (m & (int) t) ? (m & ~(int) t) : (m | (int) t);
	master->set_request_mask ((TransportRequestType) n);
}

/* ---- the add dialog */

TransportMastersWidget::AddTransportMasterDialog::AddTransportMasterDialog ()
	: VelmorDialog (_("Add Transport Master"), true, false)
	, _name_label (_("Name"))
	, _type_label (_("Type"))
	, _name_hbox (false, 6)
	, _type_hbox (false, 6)
{
	// These strings are compared literally in get_type, so they are left untranslated; a change to
	// one must be made in both places.
	Zedor2ezu::set_popdown_strings (_type_combo, { "MTC", "LTC", "MIDI Clock" });
	_type_combo.set_active_text ("LTC");
	_name_hbox.pack_start (_name_label, false, false);
	_name_hbox.pack_start (_name_entry, true, true);
	_type_hbox.pack_start (_type_label, false, false);
	_type_hbox.pack_start (_type_combo, true, true);
	get_vbox ()->pack_start (_name_hbox, false, false, 0);
	get_vbox ()->pack_start (_type_hbox, false, false, 0);
	add_button (_("Cancel"), Gtk::RESPONSE_CANCEL);
	add_button (_("Add"), Gtk::RESPONSE_ACCEPT);
	// Enter in the name field does the same as "Add", and so meets the same empty name check in
	// add_master.
	_name_entry.signal_activate ().connect ([this] () { response (Gtk::RESPONSE_ACCEPT); });
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &_name_entry, &_type_combo, &_name_label, &_type_label, &_name_hbox, &_type_hbox }) {
		w->show ();
	}
}

std::string
TransportMastersWidget::AddTransportMasterDialog::get_name () const
{
	return _name_entry.get_text ();
}

SyncSource
TransportMastersWidget::AddTransportMasterDialog::get_type () const
{
	const std::string t = const_cast<Gtk::ComboBoxText&> (_type_combo).get_active_text ();
	if (t == "MTC") {
		return MTC;
	}
	if (t == "MIDI Clock") {
		return MIDIClock;
	}
	// Covers "LTC", the entry chosen at the start, and also a combo with no match.
	return LTC;
}

/* ---- the window */

TransportMastersWindow::TransportMastersWindow ()
	: VelmorWindow (_("Transport Masters"))
{
	add (masters_widget);
	// Only marks the widget as visible. Its clock and port lists start in on_map, once the window
	// itself is shown.
	masters_widget.show ();
}

void
TransportMastersWindow::set_session (Session* s)
{
	VelmorWindow::set_session (s);
	if (s) {
		masters_widget.set_session (s);
	}
}

void
TransportMastersWindow::on_realize ()
{
	// The base class comes first: the GDK window used on the next line exists only after
	// realizing.
	VelmorWindow::on_realize ();
	get_window ()->set_decorations (Gdk::WMDecoration (30));
}

/*
 * The translated names serve both as combo box texts and as map keys, so the active text of a box
 * leads straight back to its value. The caller owns the maps and must pass to chosen_lock_style
 * the one that fill_lock_styles filled.
 */
#include <cstdio>
#include <vector>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "zedor2ezu/utils.h"

#include "text/i18n.h"

#include "editing/tempo/metric_choices.h"

using namespace Temporal;

namespace {

struct NoteName {
	const char* name;
	int value;
};
// N_ only marks the names for translation; the translated text is fetched in fill_note_values.
const NoteName note_names[] = {
	{ N_("whole"), 1 },       { N_("half"), 2 },          { N_("third"), 3 },
	{ N_("quarter"), 4 },     { N_("eighth"), 8 },        { N_("sixteenth"), 16 },
	{ N_("thirty-second"), 32 }, { N_("sixty-fourth"), 64 }, { N_("one-hundred-twenty-eighth"), 128 },
};

} // namespace

void
MetricChoices::fill_note_values (Gtk::ComboBoxText& combo, std::map<std::string, int>& values, double note_type)
{
	std::vector<std::string> strings;
	std::string active = _("quarter");
	for (NoteName const& n : note_names) {
		const std::string name = _(n.name);
		values[name] = n.value;
		strings.push_back (name);
		// The match is exact: 8.0 selects the eighth, while 6.0 matches no row and leaves the
		// quarter active.
		if ((double) n.value == note_type) {
			active = name;
		}
	}
	Zedor2ezu::set_popdown_strings (combo, strings);
	combo.set_active_text (active);
}

void
MetricChoices::fill_lock_styles (Gtk::ComboBoxText& combo, std::map<std::string, TimeDomain>& styles, TimeDomain shown)
{
	styles[_("music")] = BeatTime;
	styles[_("audio")] = AudioTime;
	Zedor2ezu::set_popdown_strings (combo, { _("music"), _("audio") });
	combo.set_active_text (shown == AudioTime ? _("audio") : _("music"));
}

TimeDomain
MetricChoices::chosen_lock_style (Gtk::ComboBoxText const& combo, std::map<std::string, TimeDomain> const& styles)
{
	const std::string t = const_cast<Gtk::ComboBoxText&> (combo).get_active_text ();
	auto i = styles.find (t);
	if (i == styles.end ()) {
		ZELT::error << ZELT::string_compose (_("incomprehensible lock style (%1)"), t) << ZELT::endmsg;
		return BeatTime;
	}
	return i->second;
}

bool
MetricChoices::entered_bar (Gtk::Entry const& entry, int32_t& bar)
{
	unsigned v;
	// Reading stops at the first character that is no digit, so "12.5" gives 12. The caller's bar
	// is written only after a successful read.
	if (sscanf (entry.get_text ().c_str (), "%u", &v) != 1) {
		return false;
	}
	bar = (int32_t) v;
	return true;
}

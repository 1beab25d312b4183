/*
 * Turns automation states and meter types into translated text by plain switches, with a fallback
 * text for values outside them. Some message ids carry a context before a bar for the translators,
 * which strip_context cuts off after translation.
 */
#include "text/control_names.h"

#include "text/i18n.h"

using namespace VELMOR;

// Cuts at the first bar only, so "a|b|c" gives "b|c", and a text without one comes back whole. The
// pointer must not be null.
std::string
ControlNames::strip_context (char const* s)
{
	std::string t (s);
	std::string::size_type p = t.find ('|');
	return p == std::string::npos ? t : t.substr (p + 1);
}

namespace {

using ControlNames::strip_context;

std::string
astate_name (AutoState state, bool shrt)
{
	switch (state) {
	case Off:
		// Translation comes first, as the whole id with its context is the lookup key:
		// untranslated, "Manual|M" gives "M". Long names without a bar need no stripping.
		return shrt ? strip_context (_("Manual|M")) : strip_context (_("Automation|Manual"));
	case Write:
		return shrt ? strip_context (_("Write|W")) : _("Write");
	case Touch:
		return shrt ? strip_context (_("Touch|T")) : _("Touch");
	case Play:
		return shrt ? strip_context (_("Play|P")) : _("Play");
	case Latch:
		return shrt ? strip_context (_("Latch|L")) : _("Latch");
	default:
		return X_("???");
	}
}

} // namespace

std::string
ControlNames::astate_string (AutoState s)
{
	return astate_name (s, false);
}

std::string
ControlNames::short_astate_string (AutoState s)
{
	return astate_name (s, true);
}

std::string
ControlNames::meter_type_string (MeterType t)
{
	switch (t) {
	case MeterPeak: return _("Peak (+6dBFS)");
	case MeterKrms: return _("RMS + Peak");
	case MeterK20: return _("K20/RMS");
	case MeterK14: return _("K14/RMS");
	case MeterIEC1DIN: return _("IEC1/DIN");
	case MeterIEC1NOR: return _("IEC1/Nordic");
	case MeterIEC2BBC: return _("IEC2/BBC");
	case MeterIEC2EBU: return _("IEC2/EBU");
	case MeterVU: return _("VU");
	case MeterK12: return _("K12/RMS");
	case MeterPeak0dB: return _("Peak (0dBFS)");
	default: return _("???");
	}
}

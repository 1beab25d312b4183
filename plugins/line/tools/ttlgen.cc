// Writes manifest.ttl and the plug-in description of one bundle of the line
// from the plug-in's port table (the one its processor is built on).
// Usage: line_ttlgen <plugin> <uri-base> <output-dir>
#include "dastrel/dastrel_ports.h"
#include "dsp/port_table.h"
#include "frelmon/frelmon_ports.h"
#include "varnost/varnost_ports.h"
#include "welkran/welkran_ports.h"
#include "hilbrek/hilbrek_ports.h"
#include "jorvelt/jorvelt_ports.h"
#include "kembrol/kembrol_ports.h"
#include "nurvell/nurvell_ports.h"
#include "morvick/morvick_ports.h"
#include "paldrin/paldrin_ports.h"
#include "quenlar/quenlar_ports.h"
#include "belvoss/belvoss_ports.h"
#include "yastrin/yastrin_ports.h"
#include "cavrolt/cavrolt_ports.h"
#include "gorvane/gorvane_ports.h"
#include "lunvask/lunvask_ports.h"
#include "ulvaric/ulvaric_ports.h"
#include "sorquin/sorquin_ports.h"
#include "quorvel/quorvel_ports.h"
#include "rintosh/rintosh_ports.h"
#include "tavrene/tavrene_ports.h"
#include "tembrel/tembrel_ports.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using line_dsp::PluginDef;
using line_dsp::PortDef;

// The maker that hosts show for every plug-in of the line (as the console
// strip's LADSPA library and the analysis plug-in name it).
const char* const MAKER = "Praxel";

// Every plug-in of the line; a new one adds its table here.
const PluginDef* const PLUGINS[] = {
	&tavrene::INFO, &paldrin::INFO, &quorvel::INFO, &rintosh::INFO, &tembrel::INFO, &morvick::INFO, &kembrol::INFO, &hilbrek::INFO, &welkran::INFO, &varnost::INFO, &dastrel::INFO, &frelmon::INFO, &nurvell::INFO, &jorvelt::INFO,
	&quenlar::INFO, &belvoss::INFO, &yastrin::INFO, &zindrel::INFO, &cavrolt::INFO, &gorvane::INFO, &lunvask::INFO, &lunvask::INFO_MONO_STEREO, &ulvaric::INFO, &sorquin::INFO,
};

// Turns a number into a Turtle decimal. Nine significant digits are enough to tell any two floats
// apart.
std::string num(double v)
{
	char buf[64];
	std::snprintf(buf, sizeof buf, "%.9g", v);
	std::string s = buf;
	// A bare 2 would read as an integer in Turtle, so it becomes 2.0. The n in the set matches nan
	// and inf, which must not gain a fraction.
	if (s.find_first_of(".eEn") == std::string::npos)
		s += ".0";
	// The %.9g format switches to an exponent below 0.0001 and from ten integer digits up: 0.00002
	// prints as 2e-05 and is rewritten here as 0.000020000000.
	if (s.find('e') != std::string::npos || s.find('E') != std::string::npos) {
		// Turtle decimals must not use exponents: fall back to fixed notation.
		std::snprintf(buf, sizeof buf, "%.12f", v);
		s = buf;
	}
	return s;
}

// Control values are stored as floats: print the shortest decimal that reads
// back as the same float, so the description shows 0.1 rather than 0.100000001.
std::string fnum(float v)
{
	// Nine digits reproduce every finite float, so the loop returns by then at the latest; only a
	// NaN, which never equals itself, gets past it.
	for (int digits = 6; digits <= 9; ++digits) {
		char buf[64];
		std::snprintf(buf, sizeof buf, "%.*g", digits, (double)v);
		// The short text is read again as a double before it goes to num. Passing v itself would
		// bring back the digits just dropped, since 0.1f widened to double prints as 0.100000001.
		if (std::strtof(buf, nullptr) == v)
			return num(std::strtod(buf, nullptr));
	}
	return num(v);
}

// Writes one port as a blank node. The last mandatory statement is left without its semicolon, so
// each optional property below starts with one and the closing bracket fits whichever came last.
// The separator after the bracket is the caller's job.
void write_port(std::ostream& o, const PortDef& p, int index, unsigned notify_size)
{
	o << "\t\t[\n";
	switch (p.kind) {
	case line_dsp::CONTROL_IN: o << "\t\t\ta lv2:InputPort, lv2:ControlPort ;\n"; break;
	case line_dsp::CONTROL_OUT: o << "\t\t\ta lv2:OutputPort, lv2:ControlPort ;\n"; break;
	case line_dsp::AUDIO_IN: o << "\t\t\ta lv2:InputPort, lv2:AudioPort ;\n"; break;
	case line_dsp::AUDIO_OUT: o << "\t\t\ta lv2:OutputPort, lv2:AudioPort ;\n"; break;
	case line_dsp::ATOM_IN:
		o << "\t\t\ta lv2:InputPort, atom:AtomPort ;\n\t\t\tatom:bufferType atom:Sequence ;\n"
		  << "\t\t\tatom:supports atom:Object ;\n\t\t\tlv2:designation lv2:control ;\n";
		// Only inputs flagged for it announce time:Position, which is how a host learns to send
		// transport and tempo events there.
		if (p.props & line_dsp::TIME_POSITION)
			o << "\t\t\tatom:supports time:Position ;\n";
		break;
	case line_dsp::ATOM_OUT:
		// The minimum size asks the host for an event buffer large enough for the plug-in's
		// messages; a host's default buffer may be smaller.
		o << "\t\t\ta lv2:OutputPort, atom:AtomPort ;\n\t\t\tatom:bufferType atom:Sequence ;\n"
		  << "\t\t\tatom:supports atom:Object ;\n\t\t\tlv2:designation lv2:control ;\n"
		  << "\t\t\trsz:minimumSize " << notify_size << " ;\n";
		break;
	}
	o << "\t\t\tlv2:index " << index << " ;\n";
	// Symbol and name are written without escaping, so the table texts must hold no double quote
	// or backslash.
	o << "\t\t\tlv2:symbol \"" << p.symbol << "\" ;\n";
	o << "\t\t\tlv2:name \"" << p.name << "\"";
	// A sidechain input may be left unconnected: the detector then hears the main input.
	if (p.kind == line_dsp::AUDIO_IN && (p.props & line_dsp::SIDECHAIN))
		o << " ;\n\t\t\tlv2:portProperty lv2:isSideChain, lv2:connectionOptional";
	if (p.is_control()) {
		o << " ;\n\t\t\tlv2:default " << fnum(p.def) << " ;\n";
		o << "\t\t\tlv2:minimum " << fnum(p.min) << " ;\n";
		o << "\t\t\tlv2:maximum " << fnum(p.max);
		// Properties are collected first because they share one comma-separated statement, which
		// must be left out altogether when there are none.
		std::vector<std::string> props;
		if (p.props & line_dsp::TOGGLED) props.push_back("lv2:toggled");
		if (p.props & line_dsp::INTEGER) props.push_back("lv2:integer");
		if (p.props & line_dsp::ENUMERATION) props.push_back("lv2:enumeration");
		if (p.props & line_dsp::LOGARITHMIC) props.push_back("pprop:logarithmic");
		if (p.props & line_dsp::REPORTS_LATENCY) props.push_back("lv2:reportsLatency");
		if (!props.empty()) {
			o << " ;\n\t\t\tlv2:portProperty ";
			for (size_t i = 0; i < props.size(); ++i)
				o << (i ? ", " : "") << props[i];
		}
		// The latency port carries both the older port property and the designation, so hosts that
		// look for either one find it.
		if (p.props & line_dsp::REPORTS_LATENCY)
			o << " ;\n\t\t\tlv2:designation lv2:latency";
		if (p.props & line_dsp::HOST_TEMPO)
			o << " ;\n\t\t\tlv2:designation time:beatsPerMinute";
		for (unsigned i = 0; i < p.point_count; ++i)
			o << " ;\n\t\t\tlv2:scalePoint [ rdfs:label \"" << p.points[i].label << "\" ; rdf:value "
			  << fnum(p.points[i].value) << " ]";
	}
	o << "\n\t\t]";
}

// Builds the URI that identifies one variant. The manifest, the description and the GUI's port
// notifications all take it from here, since a host matches them by exact text. With the path
// /lv2/zpGlide and the suffix /stereo it ends in /lv2/zpGlide/stereo. A plug-in without a stereo
// variant still gets its mono suffix.
std::string variant_uri(const PluginDef& p, const std::string& base, bool stereo)
{
	return base + p.path + (stereo ? p.stereo_suffix : p.mono_suffix);
}

// Writes the full description of one variant; main calls it once for mono and again for stereo if
// there is one.
void write_plugin(std::ostream& o, const PluginDef& p, const std::string& base, bool stereo)
{
	o << "<" << variant_uri(p, base, stereo) << ">\n";
	o << "\ta lv2:Plugin, " << p.lv2_class << " ;\n";
	// The suffix appears only when there are two variants to tell apart, as in ZP Glide (Mono) and
	// ZP Glide (Stereo).
	o << "\tdoap:name \"" << p.name << (!p.has_stereo() ? "" : stereo ? " (Stereo)" : " (Mono)") << "\" ;\n";
	// (its maker is the project's: hosts show it beside the name)
	o << "\tlv2:project <" << base << "/lv2> ;\n";
	o << "\tlv2:optionalFeature lv2:hardRTCapable ;\n";
	if (p.needs_map)
		o << "\tlv2:requiredFeature urid:map ;\n";
	if (p.has_state)
		o << "\tlv2:extensionData state:interface ;\n";
	// Both variants point to one GUI. write_gui describes it under the path of the first table
	// only, so tables that share a library must share their path as well.
	o << "\tui:ui <" << base << p.path << "/gui> ;\n";
	o << "\tlv2:port\n";
	// The loop position becomes lv2:index, so the table order must match the port numbers the
	// processor uses.
	const unsigned count = p.port_count(stereo);
	for (unsigned i = 0; i < count; ++i) {
		write_port(o, p.port(stereo, i), (int)i, p.notify_size);
		// Ports form one comma-separated list, and the period after the last one ends the whole
		// plug-in subject.
		o << (i + 1 < count ? " ,\n" : " .\n\n");
	}
}

// Describes the GUI shared by all tables of a library. Path, binary and the need for urid:map come
// from the first table, while notifications cover every variant of each table.
void write_gui(std::ostream& o, const std::vector<const PluginDef*>& defs, const std::string& base)
{
	const PluginDef& p = *defs[0];
	o << "<" << base << p.path << "/gui>\n";
	o << "\ta ui:X11UI ;\n";
	o << "\tui:binary <" << p.lib << ".so> ;\n";
	o << "\tlv2:requiredFeature ui:parent";
	if (p.gui_needs_map)
		o << ", urid:map";
	o << " ;\n\tlv2:optionalFeature ui:touch, ui:resize, opts:options, ui:idleInterface ;\n";
	o << "\tlv2:extensionData ui:idleInterface";
	for (const PluginDef* d : defs)
	for (int stereo = 0; stereo < (d->has_stereo() ? 2 : 1); ++stereo) {
		const std::string uri = variant_uri(*d, base, stereo);
		// Only the common ports are named: every variant shares its outputs.
		for (unsigned i = 0; i < d->common.count; ++i) {
			const PortDef& port = d->common.ports[i];
			// Outputs are subscribed explicitly so that the host passes their changes to the GUI;
			// meter values travel as plain floats.
			if (port.kind == line_dsp::CONTROL_OUT)
				o << " ;\n\tui:portNotification [ ui:plugin <" << uri << "> ; lv2:symbol \"" << port.symbol
				  << "\" ; ui:protocol ui:floatProtocol ]";
			if (port.kind == line_dsp::ATOM_OUT)
				o << " ;\n\tui:portNotification [ ui:plugin <" << uri << "> ; lv2:symbol \"" << port.symbol
				  << "\" ; ui:notifyType atom:Blank, atom:Object ]";
		}
	}
	o << " .\n";
}

// Starts both output files. A prefix used by any writer above has to be declared here, or the
// Turtle will not parse.
const char* PREFIXES =
	"@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
	"@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
	"@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
	"@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
	"@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
	"@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
	"@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
	"@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
	"@prefix rsz:   <http://lv2plug.in/ns/ext/resize-port#> .\n"
	"@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
	"@prefix time:  <http://lv2plug.in/ns/ext/time#> .\n"
	"@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
	"@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

} // namespace

int main(int argc, char** argv)
{
	if (argc != 4) {
		std::fprintf(stderr, "usage: %s <plugin> <uri-base> <output-dir>\n", argv[0]);
		return 2;
	}
	const std::string which = argv[1], base = argv[2], dir = argv[3];
	// A library may hold more than one table (variants beyond mono and stereo).
	std::vector<const PluginDef*> found;
	for (const PluginDef* p : PLUGINS)
		if (which == p->lib)
			found.push_back(p);
	// An unknown name ends with 2, like wrong usage, before any file is opened; a failed write
	// ends with 1.
	if (found.empty()) {
		std::fprintf(stderr, "unknown plug-in %s\n", which.c_str());
		return 2;
	}
	const PluginDef& p = *found[0];
	// The stream does not create directories, so the output directory must already exist.
	std::ofstream manifest(dir + "/manifest.ttl");
	manifest << PREFIXES;
	// The manifest holds just enough for discovery: each variant, its binary and, through
	// rdfs:seeAlso, the file with the details.
	for (const PluginDef* d : found)
		for (int stereo = 0; stereo < (d->has_stereo() ? 2 : 1); ++stereo)
			manifest << "<" << variant_uri(*d, base, stereo) << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << p.lib
			         << ".so> ;\n\trdfs:seeAlso <" << p.lib << ".ttl> .\n\n";
	manifest << "<" << base << p.path << "/gui>\n\ta ui:X11UI ;\n\tui:binary <" << p.lib
	         << ".so> ;\n\trdfs:seeAlso <" << p.lib << ".ttl> .\n";
	std::ofstream desc(dir + "/" + p.lib + ".ttl");
	desc << PREFIXES;
	// This subject must stay the same as the lv2:project reference in write_plugin, which is how
	// each plug-in gets its maker.
	desc << "<" << base << "/lv2>\n\ta doap:Project ;\n\tdoap:name \"Praxel plug-in line\" ;\n\tdoap:maintainer [ foaf:name \"" << MAKER << "\" ] .\n\n";
	for (const PluginDef* d : found) {
		write_plugin(desc, *d, base, false);
		if (d->has_stereo())
			write_plugin(desc, *d, base, true);
	}
	write_gui(desc, found, base);
	// A stream that failed to open stays failed through the writes that follow, so testing here
	// also catches a missing directory.
	if (!manifest || !desc) {
		std::fprintf(stderr, "cannot write to %s\n", dir.c_str());
		return 1;
	}
	return 0;
}

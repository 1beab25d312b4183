// Writes manifest.ttl and the plug-in description of one bundle of the line.
// Usage: line_ttlgen <plugin> <uri-base> <output-dir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum Kind { CTL_IN, CTL_OUT, AUDIO_IN, AUDIO_OUT, ATOM_IN, ATOM_OUT };
enum Prop { NONE = 0, TOGGLED = 1, INTEGER = 2, ENUM = 4, LOG = 8, LATENCY = 16 };

struct Port {
	Kind kind;
	std::string symbol, name;
	double def = 0, min = 0, max = 1;
	int props = NONE;
	std::vector<std::pair<double, std::string>> points;
	bool ranged = true;
};

struct Plugin {
	std::string lib, path, name, gui_name;
	std::vector<Port> ports;   // mono ports
	std::vector<Port> stereo;  // extra ports of the stereo variant (stereo replaces nothing)
	bool needs_map = false;
	bool gui_needs_map = false;
	int notify_size = 0;
};

Port ctl(const std::string& sym, const std::string& name, double def, double mn, double mx, int props = NONE)
{
	Port p;
	p.kind = CTL_IN;
	p.symbol = sym;
	p.name = name;
	p.def = def;
	p.min = mn;
	p.max = mx;
	p.props = props;
	return p;
}

Port out(const std::string& sym, const std::string& name, double mn, double mx, int props = NONE)
{
	Port p = ctl(sym, name, mn, mn, mx, props);
	p.kind = CTL_OUT;
	return p;
}

Port audio(Kind k, const std::string& sym, const std::string& name)
{
	Port p;
	p.kind = k;
	p.symbol = sym;
	p.name = name;
	p.ranged = false;
	return p;
}

std::string num(double v)
{
	char buf[64];
	std::snprintf(buf, sizeof buf, "%.9g", v);
	std::string s = buf;
	if (s.find_first_of(".eEn") == std::string::npos)
		s += ".0";
	if (s.find('e') != std::string::npos || s.find('E') != std::string::npos) {
		// Turtle decimals must not use exponents: fall back to fixed notation.
		std::snprintf(buf, sizeof buf, "%.12f", v);
		s = buf;
	}
	return s;
}

std::vector<std::pair<double, std::string>> band_types()
{
	return {{0, "Flat"}, {1, "LP 6dB/oct"}, {2, "HP 6dB/oct"}, {3, "LP 12dB/oct"}, {4, "HP 12dB/oct"},
	        {5, "Lo Shelf"}, {6, "Hi Shelf"}, {7, "Lo Shelf (zero)"}, {8, "Hi Shelf (zero)"}, {9, "Bell"},
	        {10, "Search"}, {11, "Symmetric Lo Shelf"}, {12, "Notch"}};
}

std::vector<std::pair<double, std::string>> section_shapes()
{
	return {{0, "Flat"}, {1, "HP 12dB/oct"}, {2, "HP 24dB/oct"}, {3, "HP 36dB/oct"}, {4, "HP 48dB/oct"},
	        {5, "LP 12dB/oct"}, {6, "LP 24dB/oct"}, {7, "LP 36dB/oct"}, {8, "LP 48dB/oct"},
	        {9, "Hi Shelf 12dB/oct"}, {10, "Hi Shelf 24dB/oct"}, {11, "Hi Shelf 36dB/oct"},
	        {12, "Hi Shelf 48dB/oct"}, {13, "Lo Shelf 12dB/oct"}, {14, "Lo Shelf 24dB/oct"},
	        {15, "Lo Shelf 36dB/oct"}, {16, "Lo Shelf 48dB/oct"}, {17, "Wide Notch"}};
}

// The audio input and output after the controls; the stereo variant adds
// the right channel's pair at the end.
void add_audio_ports(Plugin& p)
{
	p.ports.push_back(audio(AUDIO_IN, "in", "Input"));
	p.ports.push_back(audio(AUDIO_OUT, "out", "Output"));
	p.stereo.push_back(audio(AUDIO_IN, "in_r", "Input Right"));
	p.stereo.push_back(audio(AUDIO_OUT, "out_r", "Output Right"));
}

Plugin console_eq()
{
	Plugin p;
	p.lib = "tavrene";
	p.path = "/lv2/ZAVU";
	p.name = "VA-RI Rudovoz AD";
	p.needs_map = true;
	p.gui_needs_map = true;
	p.notify_size = 2048;
	Port c;
	c.kind = ATOM_IN;
	c.symbol = "control";
	c.name = "Control";
	c.ranged = false;
	p.ports.push_back(c);
	Port n;
	n.kind = ATOM_OUT;
	n.symbol = "notify";
	n.name = "Notify";
	n.ranged = false;
	p.ports.push_back(n);
	const double freqs[8] = {100, 200, 400, 800, 1600, 3200, 6400, 12800};
	for (int k = 0; k < 8; ++k) {
		std::string b = "band" + std::to_string(k + 1), B = "Band " + std::to_string(k + 1);
		p.ports.push_back(ctl(b + "_on", B + " On", 0, 0, 1, TOGGLED));
		Port t = ctl(b + "_type", B + " Type", 9, 0, 12, INTEGER | ENUM);
		t.points = band_types();
		p.ports.push_back(t);
		p.ports.push_back(ctl(b + "_gain", B + " Gain", 0, -18, 18));
		p.ports.push_back(ctl(b + "_freq", B + " Frequency", freqs[k], 20, 20000, LOG));
		p.ports.push_back(ctl(b + "_q", B + " Q", 1, 0.1, 100, LOG));
	}
	for (int s = 0; s < 2; ++s) {
		std::string b = s ? "secb" : "seca", B = s ? "Section B" : "Section A";
		p.ports.push_back(ctl(b + "_on", B + " On", 0, 0, 1, TOGGLED));
		Port t = ctl(b + "_shape", B + " Shape", s ? 6 : 2, 0, 17, INTEGER | ENUM);
		t.points = section_shapes();
		p.ports.push_back(t);
		p.ports.push_back(ctl(b + "_gain", B + " Gain", 0, -18, 18));
		p.ports.push_back(ctl(b + "_freq", B + " Frequency", s ? 12000 : 60, 20, 15000, LOG));
		p.ports.push_back(ctl(b + "_width", B + " Width", 1, 0.1, 100, LOG));
	}
	p.ports.push_back(ctl("trim", "Trim", 0, -20, 20));
	p.ports.push_back(out("level_in", "Input Level", 0, 1));
	p.ports.push_back(out("level_out", "Output Level", 0, 1));
	add_audio_ports(p);
	return p;
}

void character_controls(Plugin& p, double max_ratio, int notes, int latency_max)
{
	p.ports.push_back(ctl("body_in", "Body In", 1, 0, 1, TOGGLED));
	p.ports.push_back(ctl("body_bell", "Body Bell Shape", 1, 0, 1, TOGGLED));
	p.ports.push_back(ctl("body_gain", "Body Gain", 0, -12, 12));
	p.ports.push_back(ctl("body_ratio", "Body Ratio", 1, 0.5, max_ratio, LOG));
	p.ports.push_back(ctl("body_q", "Body Q", 0.7, 0.1, 10, LOG));
	p.ports.push_back(ctl("clarity_in", "Clarity In", 1, 0, 1, TOGGLED));
	p.ports.push_back(ctl("clarity_bell", "Clarity Bell Shape", 1, 0, 1, TOGGLED));
	p.ports.push_back(ctl("clarity_gain", "Clarity Gain", 0, -12, 12));
	p.ports.push_back(ctl("clarity_ratio", "Clarity Ratio", 4, 0.5, max_ratio, LOG));
	p.ports.push_back(ctl("clarity_q", "Clarity Q", 0.7, 0.1, 10, LOG));
	for (int k = 0; k < notes; ++k)
		p.ports.push_back(out("level" + std::to_string(k), "Note Level " + std::to_string(k), -200, 128));
	p.ports.push_back(out("note", "Detected Note", 0, notes - 1, INTEGER));
	p.ports.push_back(out("latency", "Latency", 0, latency_max, INTEGER | LATENCY));
	add_audio_ports(p);
}

Plugin vocal_eq()
{
	Plugin p;
	p.lib = "paldrin";
	p.path = "/lv2/VocalEq";
	p.name = "RA-ZI Doriv Idirazizu";
	character_controls(p, 8.979696, 50, 8192);
	return p;
}

Plugin bass_eq()
{
	Plugin p;
	p.lib = "rintosh";
	p.path = "/lv2/BassEq";
	p.name = "VQ-BC Bass Character";
	character_controls(p, 20.158737, 64, 4096);
	return p;
}

Plugin mastering_eq()
{
	Plugin p;
	p.lib = "quorvel";
	p.path = "/lv2/vq-me";
	p.name = "VQ-ME Mastering Equalizer";
	p.ports.push_back(ctl("trim", "Output Trim", 0, -20, 20));
	p.ports.push_back(ctl("lpf_in", "LPF In", 0, 0, 1, TOGGLED));
	p.ports.push_back(ctl("lpf_freq", "LPF Frequency", 20000, 315, 20000, LOG));
	p.ports.push_back(ctl("hpf_in", "HPF In", 0, 0, 1, TOGGLED));
	p.ports.push_back(ctl("hpf_freq", "HPF Frequency", 20, 20, 1200, LOG));
	const char* labels[31] = {"20", "25", "31.5", "40", "50", "63", "80", "100", "125", "160", "200",
	                          "250", "315", "400", "500", "630", "800", "1k", "1.25k", "1.6k", "2k",
	                          "2.5k", "3.15k", "4k", "5k", "6.3k", "8k", "10k", "12.5k", "16k", "20k"};
	for (int k = 0; k < 31; ++k)
		p.ports.push_back(ctl("band" + std::to_string(k), std::string("Band ") + labels[k] + " Hz", 0, -15, 15));
	add_audio_ports(p);
	return p;
}

Plugin graphic_eq()
{
	Plugin p;
	p.lib = "tembrel";
	p.path = "/lv2/vq-eq";
	p.name = "VQ-EQ Equalizer";
	p.ports.push_back(ctl("trim", "Trim", 0, -20, 20));
	const char* labels[10] = {"31", "63", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"};
	for (int k = 0; k < 10; ++k)
		p.ports.push_back(ctl("band" + std::to_string(k), std::string("Band ") + labels[k] + " Hz", 0, -15, 15));
	add_audio_ports(p);
	return p;
}

void write_port(std::ostream& o, const Port& p, int index, const std::string& stereo_symbol_suffix,
                int notify_size)
{
	o << "\t\t[\n";
	switch (p.kind) {
	case CTL_IN: o << "\t\t\ta lv2:InputPort, lv2:ControlPort ;\n"; break;
	case CTL_OUT: o << "\t\t\ta lv2:OutputPort, lv2:ControlPort ;\n"; break;
	case AUDIO_IN: o << "\t\t\ta lv2:InputPort, lv2:AudioPort ;\n"; break;
	case AUDIO_OUT: o << "\t\t\ta lv2:OutputPort, lv2:AudioPort ;\n"; break;
	case ATOM_IN:
		o << "\t\t\ta lv2:InputPort, atom:AtomPort ;\n\t\t\tatom:bufferType atom:Sequence ;\n"
		  << "\t\t\tatom:supports atom:Object ;\n\t\t\tlv2:designation lv2:control ;\n";
		break;
	case ATOM_OUT:
		o << "\t\t\ta lv2:OutputPort, atom:AtomPort ;\n\t\t\tatom:bufferType atom:Sequence ;\n"
		  << "\t\t\tatom:supports atom:Object ;\n\t\t\tlv2:designation lv2:control ;\n"
		  << "\t\t\trsz:minimumSize " << notify_size << " ;\n";
		break;
	}
	o << "\t\t\tlv2:index " << index << " ;\n";
	o << "\t\t\tlv2:symbol \"" << p.symbol << stereo_symbol_suffix << "\" ;\n";
	o << "\t\t\tlv2:name \"" << p.name << "\"";
	if (p.ranged && (p.kind == CTL_IN || p.kind == CTL_OUT)) {
		o << " ;\n\t\t\tlv2:default " << num(p.def) << " ;\n";
		o << "\t\t\tlv2:minimum " << num(p.min) << " ;\n";
		o << "\t\t\tlv2:maximum " << num(p.max);
		std::vector<std::string> props;
		if (p.props & TOGGLED) props.push_back("lv2:toggled");
		if (p.props & INTEGER) props.push_back("lv2:integer");
		if (p.props & ENUM) props.push_back("lv2:enumeration");
		if (p.props & LOG) props.push_back("pprop:logarithmic");
		if (p.props & LATENCY) props.push_back("lv2:reportsLatency");
		if (!props.empty()) {
			o << " ;\n\t\t\tlv2:portProperty ";
			for (size_t i = 0; i < props.size(); ++i)
				o << (i ? ", " : "") << props[i];
		}
		if (p.props & LATENCY)
			o << " ;\n\t\t\tlv2:designation lv2:latency";
		for (size_t i = 0; i < p.points.size(); ++i)
			o << " ;\n\t\t\tlv2:scalePoint [ rdfs:label \"" << p.points[i].second << "\" ; rdf:value "
			  << num(p.points[i].first) << " ]";
	}
	o << "\n\t\t]";
}

void write_plugin(std::ostream& o, const Plugin& p, const std::string& base, bool stereo)
{
	o << "<" << base << p.path << (stereo ? "/stereo" : "/mono") << ">\n";
	o << "\ta lv2:Plugin, lv2:EQPlugin ;\n";
	o << "\tdoap:name \"" << p.name << (stereo ? " (Stereo)" : " (Mono)") << "\" ;\n";
	o << "\tlv2:project <" << base << "/lv2> ;\n";
	o << "\tlv2:optionalFeature lv2:hardRTCapable ;\n";
	if (p.needs_map)
		o << "\tlv2:requiredFeature urid:map ;\n";
	o << "\tui:ui <" << base << p.path << "/gui> ;\n";
	o << "\tlv2:port\n";
	int index = 0;
	std::vector<const Port*> all;
	for (auto& port : p.ports)
		all.push_back(&port);
	if (stereo)
		for (auto& port : p.stereo)
			all.push_back(&port);
	for (size_t i = 0; i < all.size(); ++i) {
		write_port(o, *all[i], index++, "", p.notify_size);
		o << (i + 1 < all.size() ? " ,\n" : " .\n\n");
	}
}

void write_gui(std::ostream& o, const Plugin& p, const std::string& base)
{
	o << "<" << base << p.path << "/gui>\n";
	o << "\ta ui:X11UI ;\n";
	o << "\tui:binary <" << p.lib << ".so> ;\n";
	o << "\tlv2:requiredFeature ui:touch, ui:parent";
	if (p.gui_needs_map)
		o << ", urid:map";
	o << " ;\n\tlv2:optionalFeature ui:resize, opts:options, ui:idleInterface ;\n";
	o << "\tlv2:extensionData ui:idleInterface";
	for (int stereo = 0; stereo < 2; ++stereo) {
		std::string uri = base + p.path + (stereo ? "/stereo" : "/mono");
		int index = 0;
		for (auto& port : p.ports) {
			if (port.kind == CTL_OUT)
				o << " ;\n\tui:portNotification [ ui:plugin <" << uri << "> ; lv2:symbol \"" << port.symbol
				  << "\" ; ui:protocol ui:floatProtocol ]";
			if (port.kind == ATOM_OUT)
				o << " ;\n\tui:portNotification [ ui:plugin <" << uri << "> ; lv2:symbol \"" << port.symbol
				  << "\" ; ui:notifyType atom:Blank, atom:Object ]";
			++index;
		}
	}
	o << " .\n";
}

const char* PREFIXES =
	"@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
	"@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
	"@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
	"@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
	"@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
	"@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
	"@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
	"@prefix rsz:   <http://lv2plug.in/ns/ext/resize-port#> .\n"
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
	Plugin p;
	if (which == "tavrene") p = console_eq();
	else if (which == "paldrin") p = vocal_eq();
	else if (which == "quorvel") p = mastering_eq();
	else if (which == "rintosh") p = bass_eq();
	else if (which == "tembrel") p = graphic_eq();
	else {
		std::fprintf(stderr, "unknown plug-in %s\n", which.c_str());
		return 2;
	}
	std::ofstream manifest(dir + "/manifest.ttl");
	manifest << PREFIXES;
	for (int stereo = 0; stereo < 2; ++stereo)
		manifest << "<" << base << p.path << (stereo ? "/stereo" : "/mono") << ">\n\ta lv2:Plugin ;\n\tlv2:binary <"
		         << p.lib << ".so> ;\n\trdfs:seeAlso <" << p.lib << ".ttl> .\n\n";
	manifest << "<" << base << p.path << "/gui>\n\ta ui:X11UI ;\n\tui:binary <" << p.lib
	         << ".so> ;\n\trdfs:seeAlso <" << p.lib << ".ttl> .\n";
	std::ofstream desc(dir + "/" + p.lib + ".ttl");
	desc << PREFIXES;
	desc << "<" << base << "/lv2>\n\ta doap:Project ;\n\tdoap:name \"Praxel plug-in line\" .\n\n";
	write_plugin(desc, p, base, false);
	write_plugin(desc, p, base, true);
	write_gui(desc, p, base);
	if (!manifest || !desc) {
		std::fprintf(stderr, "cannot write to %s\n", dir.c_str());
		return 1;
	}
	return 0;
}

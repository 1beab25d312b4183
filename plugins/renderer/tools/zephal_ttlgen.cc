// Writes manifest.ttl and zu-zephal.ttl of the renderer's bundle.
// Usage: zephal_ttlgen <uri-base> <output-dir>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Each row is a symbol suffix and a display name. The row order sets the port indices 132 to 143,
// so it has to match the order of the plug-in's speaker outputs.
const char* const SPEAKERS[12][2] = {
	{"L", "Left"}, {"R", "Right"}, {"C", "Centre"}, {"LFE", "LFE"},
	{"Lss", "Left Side Surround"}, {"Rss", "Right Side Surround"},
	{"Lrs", "Left Rear Surround"}, {"Rrs", "Right Rear Surround"},
	{"Ltf", "Left Top Front"}, {"Rtf", "Right Top Front"},
	{"Ltr", "Left Top Rear"}, {"Rtr", "Right Top Rear"}};
// Same layout, for ports 146 to 151.
const char* const AUX[6][2] = {
	{"L", "Left"}, {"R", "Right"}, {"C", "Centre"}, {"LFE", "LFE"}, {"Ls", "Left Surround"}, {"Rs", "Right Surround"}};

const char* PREFIXES =
	"@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
	"@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
	"@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
	"@prefix log:   <http://lv2plug.in/ns/ext/log#> .\n"
	"@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
	"@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
	"@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
	"@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
	"@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
	"@prefix rsz:   <http://lv2plug.in/ns/ext/resize-port#> .\n"
	"@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

// Writes the separating comma before the port, not after it, so each call extends the list left
// open by the one before and the last port needs no special case.
void audio(std::ostream& o, bool input, int index, const std::string& symbol, const std::string& name)
{
	o << " ,\n\t\t[\n\t\t\ta lv2:" << (input ? "Input" : "Output") << "Port, lv2:AudioPort ;\n"
	  << "\t\t\tlv2:index " << index << " ;\n\t\t\tlv2:symbol \"" << symbol << "\" ;\n\t\t\tlv2:name \"" << name
	  << "\"\n\t\t]";
}

} // namespace

int main(int argc, char** argv)
{
	// Wrong usage returns 2, a failed write 1, so a build script can tell them apart.
	if (argc != 3) {
		std::fprintf(stderr, "usage: %s <uri-base> <output-dir>\n", argv[0]);
		return 2;
	}
	// The base is joined to suffixes that begin with a slash, so it is given without one at its
	// end. It must equal the ZEPHAL_URI_BASE the plug-in is built with, or the option and
	// interface URIs declared here differ from those in zephal.h.
	const std::string base = argv[1], dir = argv[2];
	// Hosts read the manifest first and follow seeAlso for the rest. Both file names in it are
	// relative, so the binary and zu-zephal.ttl belong in the same directory as the manifest.
	std::ofstream manifest(dir + "/manifest.ttl");
	manifest << PREFIXES << "<urn:velmor:zu-zephal>\n\ta lv2:Plugin ;\n\tlv2:binary <zu-zephal.so> ;\n"
	         << "\trdfs:seeAlso <zu-zephal.ttl> .\n";

	std::ofstream o(dir + "/zu-zephal.ttl");
	o << PREFIXES;
	// the project's maker is what hosts show beside the plug-in's name
	o << "<" << base << "/lv2>\n\ta doap:Project ;\n\tdoap:name \"Praxel plug-ins\" ;\n\tdoap:maintainer [ foaf:name \"Praxel\" ] .\n\n";
	// The host's thread-count option and export interface, declared for validators.
	o << "<" << base << "/lv2/threads/#concurrency>\n\ta rdf:Property ;\n\trdfs:label \"processing threads\" .\n\n";
	o << "<" << base << "/lv2/export#interface>\n\ta lv2:ExtensionData .\n\n";
	// The subject must be the same URI as in the manifest and in ZEPHAL_URI, since hosts look the
	// plug-in up by it. The statement stays open through all the ports below.
	o << "<urn:velmor:zu-zephal>\n\ta lv2:Plugin, lv2:SpatialPlugin ;\n"
	  << "\tdoap:name \"ZU Zephal Object Renderer\" ;\n"
	  << "\tlv2:project <" << base << "/lv2> ;\n"
	  << "\tlv2:requiredFeature urid:map ;\n"
	  << "\tlv2:optionalFeature log:log, opts:options ;\n"
	  << "\topts:supportedOption <" << base << "/lv2/threads/#concurrency> ;\n"
	  << "\tlv2:extensionData <" << base << "/lv2/export#interface> ;\n"
	  << "\tlv2:port\n";
	o << "\t\t[\n\t\t\ta lv2:InputPort, atom:AtomPort ;\n\t\t\tatom:bufferType atom:Sequence ;\n"
	  << "\t\t\tatom:supports atom:Object ;\n\t\t\tlv2:designation lv2:control ;\n"
	  << "\t\t\tlv2:index 0 ;\n\t\t\tlv2:symbol \"control\" ;\n\t\t\tlv2:name \"Control\"\n\t\t] ,\n";
	o << "\t\t[\n\t\t\ta lv2:OutputPort, atom:AtomPort ;\n\t\t\tatom:bufferType atom:Sequence ;\n"
	  << "\t\t\trsz:minimumSize 64 ;\n"
	  << "\t\t\tlv2:index 1 ;\n\t\t\tlv2:symbol \"notify\" ;\n\t\t\tlv2:name \"Notify\"\n\t\t] ,\n";
	o << "\t\t[\n\t\t\ta lv2:InputPort, lv2:ControlPort ;\n"
	  << "\t\t\tlv2:index 2 ;\n\t\t\tlv2:symbol \"reserved\" ;\n\t\t\tlv2:name \"Reserved\" ;\n"
	  << "\t\t\tlv2:default 0.0 ;\n\t\t\tlv2:minimum 0.0 ;\n\t\t\tlv2:maximum 1.0 ;\n"
	  << "\t\t\tlv2:portProperty lv2:connectionOptional, pprop:notOnGUI\n\t\t] ,\n";
	// The last port written by hand, so it ends without a comma: audio() supplies the next one.
	o << "\t\t[\n\t\t\ta lv2:OutputPort, lv2:ControlPort ;\n"
	  << "\t\t\tlv2:index 3 ;\n\t\t\tlv2:symbol \"latency\" ;\n\t\t\tlv2:name \"Latency\" ;\n"
	  << "\t\t\tlv2:default 0.0 ;\n\t\t\tlv2:minimum 0.0 ;\n\t\t\tlv2:maximum 16384.0 ;\n"
	  << "\t\t\tlv2:portProperty lv2:reportsLatency, lv2:integer ;\n\t\t\tlv2:designation lv2:latency\n\t\t]";
	// Continues after the four ports above. Inputs take 4 to 131, speakers 132 to 143, headphones
	// 144 and 145, aux 146 to 151, which are the port indices in zephal.h; a port added or moved
	// here must change there too.
	int index = 4;
	for (int i = 0; i < 128; ++i)
		audio(o, true, index++, "in_" + std::to_string(i + 1), "Input " + std::to_string(i + 1));
	// LV2 symbols must be unique within a plug-in. L occurs among the speakers, headphones and aux
	// alike, and the prefixes keep out_L, hp_L and aux_L apart.
	for (auto& s : SPEAKERS)
		audio(o, false, index++, std::string("out_") + s[0], std::string("Speaker ") + s[1]);
	audio(o, false, index++, "hp_L", "Headphone Left");
	audio(o, false, index++, "hp_R", "Headphone Right");
	for (auto& s : AUX)
		audio(o, false, index++, std::string("aux_") + s[0], std::string("Aux ") + s[1]);
	// Ends the port list and with it the whole plug-in statement.
	o << " .\n";
	// Stream errors persist, so one check here is enough for a directory that does not exist: both
	// opens fail, the writes in between do nothing, and the tool returns 1.
	if (!manifest || !o) {
		std::fprintf(stderr, "cannot write to %s\n", dir.c_str());
		return 1;
	}
	return 0;
}

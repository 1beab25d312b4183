// Writes manifest.ttl and <bundle>.ttl for one of the meter bundles from
// the plug-ins' own port tables, so the Turtle never disagrees with the code.
//   meters_ttlgen <bundle> <output dir>
#include "dsp/plugin.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <set>

using namespace meters;

// Writes the LV2 description of one bundle as two Turtle files. main walks the catalogue, skips
// plug-ins of other bundles and writes a short manifest entry and a full description for each
// match, with kind_classes turning a port's kind into its LV2 classes. GUIs are gathered in a map
// on the way and written after the loop, since several plug-ins may name the same one.
static const char* kind_classes(PortKind k)
{
	switch (k) {
	case PortKind::AudioIn: return "lv2:InputPort , lv2:AudioPort";
	case PortKind::AudioOut: return "lv2:OutputPort , lv2:AudioPort";
	case PortKind::ControlIn: return "lv2:InputPort , lv2:ControlPort";
	case PortKind::ControlOut: return "lv2:OutputPort , lv2:ControlPort";
	case PortKind::AtomIn: return "lv2:InputPort , atom:AtomPort";
	case PortKind::AtomOut: return "lv2:OutputPort , atom:AtomPort";
	}
	return "";
}

int main(int argc, char** argv)
{
	if (argc < 3) {
		fprintf(stderr, "usage: %s <bundle> <dir>\n", argv[0]);
		return 2;
	}
	const std::string bundle = argv[1], dir = argv[2];
	const std::string prefixes =
	    "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
	    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
	    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
	    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
	    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
	    "@prefix rsz:   <http://lv2plug.in/ns/ext/resize-port#> .\n"
	    "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
	    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
	    "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n\n";
	std::ofstream man(dir + "/manifest.ttl"), ttl(dir + "/" + bundle + ".ttl");
	man << prefixes;
	ttl << prefixes;
	// the bundle's project: its maker is what hosts show beside a plug-in's name
	const std::string project = "urn:praxel:lv2/" + bundle + "/project";
	ttl << "<" << project << ">\n\ta doap:Project ;\n\tdoap:name \"Praxel meters\" ;\n\tdoap:maintainer [ foaf:name \"Praxel\" ] .\n\n";
	std::map<std::string, bool> guis; // GUI URI -> needs instance access
	for (const PluginInfo& p : catalogue()) {
		if (p.bundle != bundle)
			continue;
		// The manifest entry holds just the type, the binary and a pointer to the bundle's own
		// file, where the ports and features are described.
		man << "<" << p.uri << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << bundle << "_dsp.so> ;\n\trdfs:seeAlso <"
		    << bundle << ".ttl> .\n\n";
		// A key seen for the first time starts as false, and the OR keeps a true value once any
		// plug-in sharing this GUI needs instance access.
		guis[p.gui_uri] = guis[p.gui_uri] || p.gui_needs_instance_access;
		ttl << "<" << p.uri << ">\n\ta lv2:Plugin , lv2:AnalyserPlugin ;\n\tdoap:name \"" << p.name
		    << "\" ;\n\tdoap:license <http://opensource.org/licenses/GPL-2.0> ;\n";
		ttl << "\tlv2:project <" << project << "> ;\n";
		ttl << "\tlv2:optionalFeature lv2:hardRTCapable ;\n";
		if (p.needs_map)
			ttl << "\tlv2:requiredFeature urid:map ;\n";
		ttl << "\tui:ui <" << p.gui_uri << "> ;\n\tlv2:port";
		for (size_t i = 0; i < p.ports.size(); ++i) {
			const PortInfo& pi = p.ports[i];
			// The LV2 index is the position in the port table, so reordering the table renumbers
			// the ports for hosts and for the GUI. Only the first port goes without the separating
			// comma.
			ttl << (i ? " , " : " ") << "[\n\t\ta " << kind_classes(pi.kind) << " ;\n\t\tlv2:index " << i
			    << " ;\n\t\tlv2:symbol \"" << pi.symbol << "\" ;\n\t\tlv2:name \"" << pi.name << "\"";
			if (pi.kind == PortKind::ControlIn || pi.kind == PortKind::ControlOut) {
				// std::to_string gives fixed notation with six decimals, so .5 is written as
				// 0.500000.
				ttl << " ;\n\t\tlv2:default " << std::to_string(pi.def) << " ;\n\t\tlv2:minimum "
				    << std::to_string(pi.min) << " ;\n\t\tlv2:maximum " << std::to_string(pi.max);
				if (pi.props)
					ttl << " ;\n\t\tlv2:portProperty " << pi.props;
			}
			if (pi.kind == PortKind::AtomIn || pi.kind == PortKind::AtomOut)
				ttl << " ;\n\t\tatom:bufferType atom:Sequence ;\n\t\trsz:minimumSize 65536";
			// A second lv2:portProperty beside one from props is valid Turtle: repeating a
			// predicate adds a value and replaces nothing.
			if (pi.optional)
				ttl << " ;\n\t\tlv2:portProperty lv2:connectionOptional";
			ttl << "\n\t]";
		}
		ttl << " .\n\n";
	}
	for (const auto& [gui, ia] : guis) {
		man << "<" << gui << ">\n\ta ui:X11UI ;\n\tui:binary <" << bundle << ".so> ;\n\trdfs:seeAlso <" << bundle
		    << ".ttl> .\n\n";
		ttl << "<" << gui << ">\n\ta ui:X11UI ;\n\tlv2:optionalFeature ui:resize , ui:idleInterface , urid:map , "
		    << "opts:options ;\n\tlv2:extensionData ui:idleInterface";
		// The feature is spelled as a full URI because the prefix list has no entry for it.
		if (ia)
			ttl << " ;\n\tlv2:requiredFeature <http://lv2plug.in/ns/ext/instance-access>";
		ttl << " .\n\n";
	}
	return 0;
}

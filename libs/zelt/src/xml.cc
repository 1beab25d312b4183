#include "zelt/xml.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <ostream>
#include <vector>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

using namespace ZELT;

/* ---------------------------------------------------------------- XMLProperty */

XMLProperty::XMLProperty(const std::string& name, const std::string& value) : _name(name), _value(value) {}

/* ---------------------------------------------------------------- XMLNode */

XMLNode::XMLNode(const std::string& name) : _name(name), _is_content(false) {}

XMLNode::XMLNode(const std::string& name, const std::string& content) : _name(name), _is_content(false)
{
	if (!content.empty()) {
		add_content(content);
	}
}

XMLNode::XMLNode(const XMLNode& other) : _is_content(false)
{
	copy_from(other);
}

XMLNode&
XMLNode::operator=(const XMLNode& other)
{
	if (&other != this) {
		/* other may be one of our own descendants: copy first, then replace */
		XMLNode tmp(other);
		clear_lists();
		_name = tmp._name;
		_is_content = tmp._is_content;
		_content = tmp._content;
		_children.swap(tmp._children);
		_proplist.swap(tmp._proplist);
	}
	return *this;
}

XMLNode::~XMLNode()
{
	clear_lists();
}

void
XMLNode::copy_from(const XMLNode& other)
{
	_name = other._name;
	_is_content = other._is_content;
	_content = other._content;
	for (auto* c : other._children) {
		_children.push_back(new XMLNode(*c));
	}
	for (auto* p : other._proplist) {
		_proplist.push_back(new XMLProperty(*p));
	}
}

void
XMLNode::clear_lists()
{
	for (auto* c : _children) {
		delete c;
	}
	_children.clear();
	for (auto* p : _proplist) {
		delete p;
	}
	_proplist.clear();
}

bool
XMLNode::operator==(const XMLNode& other) const
{
	if (_name != other._name || _is_content != other._is_content || _content != other._content) {
		return false;
	}
	if (_proplist.size() != other._proplist.size() || _children.size() != other._children.size()) {
		return false;
	}
	for (size_t i = 0; i < _proplist.size(); ++i) {
		if (_proplist[i]->name() != other._proplist[i]->name() || _proplist[i]->value() != other._proplist[i]->value()) {
			return false;
		}
	}
	for (size_t i = 0; i < _children.size(); ++i) {
		if (!(*_children[i] == *other._children[i])) {
			return false;
		}
	}
	return true;
}

std::string
XMLNode::content() const
{
	if (_is_content) {
		return _content;
	}
	std::string s;
	for (auto* c : _children) {
		if (c->is_content()) {
			s += c->_content;
		}
	}
	return s;
}

const std::string&
XMLNode::set_content(const std::string& c)
{
	if (_is_content || _children.empty()) {
		if (!_is_content && !c.empty()) {
			/* an element without children gets one text child */
			add_content(c);
			return c;
		}
		_is_content = true;
		_content = c;
		return _content;
	}
	/* replace the text children of an element */
	for (auto i = _children.begin(); i != _children.end();) {
		if ((*i)->is_content()) {
			delete *i;
			i = _children.erase(i);
		} else {
			++i;
		}
	}
	add_content(c);
	return c;
}

XMLNode*
XMLNode::add_content(const std::string& c)
{
	XMLNode* n = new XMLNode(std::string());
	n->_is_content = true;
	n->_content = c;
	_children.push_back(n);
	return n;
}

XMLNodeList
XMLNode::children(const std::string& name) const
{
	if (name.empty()) {
		return _children;
	}
	XMLNodeList l;
	for (auto* c : _children) {
		if (!c->is_content() && c->name() == name) {
			l.push_back(c);
		}
	}
	return l;
}

XMLNode*
XMLNode::child(const char* name) const
{
	if (!name) {
		return nullptr;
	}
	for (auto* c : _children) {
		if (!c->is_content() && c->name() == name) {
			return c;
		}
	}
	return nullptr;
}

XMLNode*
XMLNode::add_child(const char* name)
{
	XMLNode* n = new XMLNode(name ? name : "");
	_children.push_back(n);
	return n;
}

XMLNode*
XMLNode::add_child_nocopy(XMLNode& n)
{
	_children.push_back(&n);
	return &n;
}

XMLNode*
XMLNode::add_child_copy(const XMLNode& n)
{
	XMLNode* copy = new XMLNode(n);
	_children.push_back(copy);
	return copy;
}

void
XMLNode::remove_nodes(const std::string& name)
{
	_children.erase(std::remove_if(_children.begin(), _children.end(),
	                               [&](XMLNode* c) { return !c->is_content() && c->name() == name; }),
	                _children.end());
}

void
XMLNode::remove_nodes_and_delete(const std::string& name)
{
	for (auto i = _children.begin(); i != _children.end();) {
		if (!(*i)->is_content() && (*i)->name() == name) {
			delete *i;
			i = _children.erase(i);
		} else {
			++i;
		}
	}
}

void
XMLNode::remove_nodes_and_delete(const std::string& prop, const std::string& value)
{
	for (auto i = _children.begin(); i != _children.end();) {
		if ((*i)->has_property_with_value(prop, value)) {
			delete *i;
			i = _children.erase(i);
		} else {
			++i;
		}
	}
}

void
XMLNode::remove_node_and_delete(const std::string& name, const std::string& prop, const std::string& value)
{
	for (auto i = _children.begin(); i != _children.end(); ++i) {
		if (!(*i)->is_content() && (*i)->name() == name && (*i)->has_property_with_value(prop, value)) {
			delete *i;
			_children.erase(i);
			return;
		}
	}
}

bool
XMLNode::remove_child_and_delete(XMLNode* n)
{
	auto i = std::find(_children.begin(), _children.end(), n);
	if (i == _children.end()) {
		return false;
	}
	delete *i;
	_children.erase(i);
	return true;
}

void
XMLNode::clear_children()
{
	for (auto* c : _children) {
		delete c;
	}
	_children.clear();
}

XMLProperty const*
XMLNode::property(const char* name) const
{
	if (!name) {
		return nullptr;
	}
	for (auto* p : _proplist) {
		if (p->name() == name) {
			return p;
		}
	}
	return nullptr;
}

XMLProperty*
XMLNode::property(const char* name)
{
	return const_cast<XMLProperty*>(static_cast<const XMLNode*>(this)->property(name));
}

bool
XMLNode::has_property_with_value(const std::string& name, const std::string& value) const
{
	const XMLProperty* p = property(name.c_str());
	return p && p->value() == value;
}

bool
XMLNode::set_property(const char* name, const std::string& value)
{
	if (!name || !*name) {
		return false;
	}
	XMLProperty* p = property(name);
	if (p) {
		p->set_value(value);
	} else {
		_proplist.push_back(new XMLProperty(name, value));
	}
	return true;
}

void
XMLNode::append_new_property(const char* name, const std::string& value)
{
	_proplist.push_back(new XMLProperty(name, value));
}

bool
XMLNode::get_property(const char* name, std::string& value) const
{
	const XMLProperty* p = property(name);
	if (!p) {
		return false;
	}
	value = p->value();
	return true;
}

std::string
XMLNode::attribute_value(const char* name) const
{
	const XMLProperty* p = property(name);
	return p ? p->value() : std::string();
}

void
XMLNode::remove_property(const std::string& name)
{
	for (auto i = _proplist.begin(); i != _proplist.end(); ++i) {
		if ((*i)->name() == name) {
			delete *i;
			_proplist.erase(i);
			return;
		}
	}
}

void
XMLNode::remove_property_recursively(const std::string& name)
{
	remove_property(name);
	for (auto* c : _children) {
		c->remove_property_recursively(name);
	}
}

void
XMLNode::remove_all_properties()
{
	for (auto* p : _proplist) {
		delete p;
	}
	_proplist.clear();
}

void
XMLNode::dump(std::ostream& os, const std::string& indent) const
{
	if (_is_content) {
		os << indent << "\"" << _content << "\"\n";
		return;
	}
	os << indent << "<" << _name;
	for (auto* p : _proplist) {
		os << " " << p->name() << "=\"" << p->value() << "\"";
	}
	if (_children.empty()) {
		os << "/>\n";
		return;
	}
	os << ">\n";
	for (auto* c : _children) {
		c->dump(os, indent + "  ");
	}
	os << indent << "</" << _name << ">\n";
}

/* ---------------------------------------------------------------- libxml2 glue */

namespace {

/* Deeper than any document of ours nests (libxml2's own default limit, which its "huge"
 * mode lifts together with the text size limit we do need): a file nested deeper is
 * damaged or hostile, and refusing it keeps every recursive walk over a tree bounded. */
const int max_depth = 256;

/* What a parse found, hung off the parser context's _private. */
struct ParseState
{
	std::string message;   /* the first problem, with its line */
	bool refused = false;  /* we stopped the parser ourselves: the document is unusable */
	bool validate = false; /* the document is checked against its DTD after parsing */
};

void
collect_errors(void* data, xmlErrorPtr err)
{
	/* data is the parser context (its user data) */
	xmlParserCtxtPtr ctxt = static_cast<xmlParserCtxtPtr>(data);
	ParseState* st = ctxt ? static_cast<ParseState*>(ctxt->_private) : nullptr;
	if (!st || !err || !err->message || !st->message.empty()) {
		return; /* the first error is the telling one */
	}
	std::string m = err->message;
	while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) {
		m.pop_back();
	}
	/* some messages end with the line of the element they are about: where
	 * that is the line given in front, it is said once */
	const std::string same_line = " line " + std::to_string(err->line);
	if (m.size() > same_line.size() && m.compare(m.size() - same_line.size(), same_line.size(), same_line) == 0) {
		m.erase(m.size() - same_line.size());
	}
	st->message = string_compose("line %1: %2", err->line, m);
}

void
refuse(xmlParserCtxtPtr ctxt, const std::string& why)
{
	ParseState* st = static_cast<ParseState*>(ctxt->_private);
	if (!st->refused) {
		st->refused = true;
		st->message = string_compose("line %1: %2", xmlSAX2GetLineNumber(ctxt), why);
	}
	xmlStopParser(ctxt);
}

/* Entities (internal or external) are refused the moment one is declared, before anything
 * could be substituted or loaded: an expansion bomb never starts to grow. */
void
refuse_entity_declaration(void* data, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
	refuse(static_cast<xmlParserCtxtPtr>(data), "documents that declare entities are not accepted");
}

/* An attribute value as the parser hands it over: references are resolved already, except
 * that every '&' it holds is written "&#38;" (libxml2 resolves that one when it builds its
 * own attribute nodes, and entities are never declared in the documents we accept). */
std::string
attribute_text(const xmlChar* value, const xmlChar* end)
{
	std::string v(reinterpret_cast<const char*>(value), static_cast<size_t>(end - value));
	if (v.find('&') == std::string::npos) {
		return v;
	}
	std::string out;
	out.reserve(v.size());
	for (size_t i = 0; i < v.size(); ++i) {
		if (v.compare(i, 5, "&#38;") == 0) {
			out += '&';
			i += 4;
		} else {
			out += v[i];
		}
	}
	return out;
}

void
start_element(void* data, const xmlChar* localname, const xmlChar* prefix, const xmlChar* URI, int nb_namespaces,
              const xmlChar** namespaces, int nb_attributes, int nb_defaulted, const xmlChar** attributes)
{
	xmlParserCtxtPtr ctxt = static_cast<xmlParserCtxtPtr>(data);
	ParseState* st = static_cast<ParseState*>(ctxt->_private);
	if (ctxt->nodeNr >= max_depth) {
		refuse(ctxt, string_compose("elements nest deeper than %1 levels", max_depth));
		return;
	}
	if (st->validate) {
		/* the checker needs libxml2's own attribute nodes, namespaces and all */
		xmlSAX2StartElementNs(data, localname, prefix, URI, nb_namespaces, namespaces, nb_attributes, nb_defaulted, attributes);
		return;
	}
	/* libxml2 appends each attribute by walking the element's list (the square of their
	 * count): the element is made without them and they are added here, each in constant
	 * time, handing xmlNewProp the list from its last entry. Only their names and values
	 * are ever read from this tree. */
	const int depth = ctxt->nodeNr;
	xmlSAX2StartElementNs(data, localname, prefix, URI, nb_namespaces, namespaces, 0, 0, nullptr);
	xmlNodePtr node = ctxt->node;
	if (ctxt->nodeNr != depth + 1 || !node) {
		return; /* the element was not made (the parser has said why) */
	}
	xmlAttrPtr first = nullptr;
	xmlAttrPtr last = nullptr;
	for (int i = 0; i < nb_attributes; ++i) {
		const xmlChar** a = attributes + 5 * i; /* localname, prefix, URI, value, end */
		const std::string v = attribute_text(a[3], a[4]);
		node->properties = last;
		xmlAttrPtr p = xmlNewProp(node, a[0], reinterpret_cast<const xmlChar*>(v.c_str()));
		if (p) {
			first = first ? first : p;
			last = p;
		}
	}
	node->properties = first;
}

/* A DTD named outside the document is never loaded (see the parse options); one that is
 * there anyway, or entities that came in some other way, are refused too. */
bool
declares_entities(xmlDocPtr doc)
{
	if (doc->intSubset && (doc->intSubset->entities || doc->intSubset->pentities)) {
		return true;
	}
	if (doc->extSubset) {
		return true;
	}
	return false;
}

/* The properties of a converted element come from libxml2, which has already refused
 * duplicates: they are appended as they are (looking each up first would make an element
 * with many attributes cost the square of their count). */
void
append_properties(XMLNode* node, xmlNodePtr n)
{
	for (xmlAttrPtr a = n->properties; a; a = a->next) {
		/* mostly the value is one text: taken as it is, not copied out first
		 * (a large session has hundreds of thousands of them) */
		xmlNodePtr t = a->children;
		if (t && !t->next && t->type == XML_TEXT_NODE && t->content) {
			node->append_new_property(reinterpret_cast<const char*>(a->name), std::string(reinterpret_cast<const char*>(t->content)));
			continue;
		}
		xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
		node->append_new_property(reinterpret_cast<const char*>(a->name),
		                          v ? std::string(reinterpret_cast<const char*>(v)) : std::string());
		if (v) {
			xmlFree(v);
		}
	}
}

/* Converts without recursion: the depth is bounded while parsing, but the walk need not
 * lean on that. */
XMLNode*
convert(xmlNodePtr top)
{
	XMLNode* root = new XMLNode(reinterpret_cast<const char*>(top->name));
	append_properties(root, top);
	struct Level
	{
		xmlNodePtr next; /* the next libxml2 child to convert */
		XMLNode* node;   /* where it goes */
	};
	std::vector<Level> stack;
	stack.push_back({top->children, root});
	while (!stack.empty()) {
		Level& l = stack.back();
		xmlNodePtr c = l.next;
		if (!c) {
			stack.pop_back();
			continue;
		}
		l.next = c->next;
		switch (c->type) {
			case XML_ELEMENT_NODE: {
				XMLNode* child = new XMLNode(reinterpret_cast<const char*>(c->name));
				append_properties(child, c);
				l.node->add_child_nocopy(*child);
				stack.push_back({c->children, child}); /* l is not used after this */
				break;
			}
			case XML_TEXT_NODE:
			case XML_CDATA_SECTION_NODE:
				if (c->content) {
					l.node->add_content(reinterpret_cast<const char*>(c->content));
				}
				break;
			default:
				break;
		}
	}
	return root;
}

/* Text that XML 1.0 can carry: control characters other than tab, newline and carriage
 * return are dropped, and bytes that are not valid UTF-8 become U+FFFD, so that whatever a
 * user typed never makes a file unreadable. */
std::string
xml_safe(const std::string& in)
{
	std::string out;
	out.reserve(in.size());
	const unsigned char* p = reinterpret_cast<const unsigned char*>(in.data());
	size_t n = in.size();
	for (size_t i = 0; i < n;) {
		unsigned char c = p[i];
		if (c < 0x80) {
			if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') {
				out += static_cast<char>(c);
			}
			++i;
			continue;
		}
		size_t len = 0;
		uint32_t cp = 0;
		if ((c & 0xe0) == 0xc0) {
			len = 2;
			cp = c & 0x1f;
		} else if ((c & 0xf0) == 0xe0) {
			len = 3;
			cp = c & 0x0f;
		} else if ((c & 0xf8) == 0xf0) {
			len = 4;
			cp = c & 0x07;
		}
		bool ok = len > 0 && i + len <= n;
		for (size_t k = 1; ok && k < len; ++k) {
			if ((p[i + k] & 0xc0) != 0x80) {
				ok = false;
			} else {
				cp = (cp << 6) | (p[i + k] & 0x3f);
			}
		}
		/* no overlong forms, no surrogates, nothing past U+10FFFF, no U+FFFE/FFFF */
		if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
		           (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff || cp == 0xfffe || cp == 0xffff)) {
			ok = false;
		}
		if (ok) {
			out.append(in, i, len);
			i += len;
		} else {
			out += "\xef\xbf\xbd";
			++i;
		}
	}
	return out;
}

void
writenode(xmlDocPtr doc, const XMLNode* n, xmlNodePtr parent, bool root)
{
	xmlNodePtr node;
	if (root) {
		node = xmlNewDocNode(doc, nullptr, reinterpret_cast<const xmlChar*>(n->name().c_str()), nullptr);
		xmlDocSetRootElement(doc, node);
	} else {
		node = xmlNewChild(parent, nullptr, reinterpret_cast<const xmlChar*>(n->name().c_str()), nullptr);
	}
	/* Our properties are unique already. xmlNewProp walks the element's attribute list to
	 * append, so the list is handed to it from its last entry (and set back whole after):
	 * writing many attributes stays linear in their count. */
	xmlAttrPtr first = nullptr;
	xmlAttrPtr last = nullptr;
	for (auto* p : n->properties()) {
		std::string v = xml_safe(p->value());
		node->properties = last;
		xmlAttrPtr a = xmlNewProp(node, reinterpret_cast<const xmlChar*>(p->name().c_str()), reinterpret_cast<const xmlChar*>(v.c_str()));
		if (a) {
			if (!first) {
				first = a;
			}
			last = a;
		}
	}
	node->properties = first;
	for (auto* c : n->children()) {
		if (c->is_content()) {
			std::string t_text = xml_safe(c->content());
			xmlNodePtr t = xmlNewDocText(doc, reinterpret_cast<const xmlChar*>(t_text.c_str()));
			xmlAddChild(node, t);
		} else {
			writenode(doc, c, node, false);
		}
	}
}

/* large sessions carry long texts (automation, MIDI): no size limit on them; entities,
 * which such limits also guard against, are refused as they are declared, and the depth
 * limit that goes with these options is ours (max_depth) */
const int parse_options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA | XML_PARSE_NOWARNING | XML_PARSE_HUGE;

} // namespace

/* ---------------------------------------------------------------- XMLTree */

XMLTree::XMLTree() : _root(nullptr), _compression(0) {}

XMLTree::XMLTree(const std::string& fn) : _filename(fn), _root(nullptr), _compression(0)
{
	read_internal(false);
}

XMLTree::XMLTree(XMLNode* root) : _root(root), _compression(0) {}

XMLTree::XMLTree(const XMLTree& other)
    : _filename(other._filename), _root(other._root ? new XMLNode(*other._root) : nullptr), _compression(other._compression)
{
}

XMLTree&
XMLTree::operator=(const XMLTree& other)
{
	if (&other != this) {
		XMLNode* r = other._root ? new XMLNode(*other._root) : nullptr;
		delete _root;
		_root = r;
		_filename = other._filename;
		_compression = other._compression;
	}
	return *this;
}

XMLTree::~XMLTree()
{
	delete _root;
}

XMLNode*
XMLTree::set_root(XMLNode* n)
{
	if (n != _root) {
		delete _root;
		_root = n;
	}
	return _root;
}

const std::string&
XMLTree::set_filename(const std::string& fn)
{
	_filename = fn;
	return _filename;
}

void
XMLTree::set_compression(int c)
{
	_compression = std::max(0, std::min(9, c));
}

static bool
validate_document(xmlDocPtr doc, std::string& message)
{
	xmlValidCtxtPtr v = xmlNewValidCtxt();
	if (!v) {
		message = "out of memory";
		return false;
	}
	v->error = nullptr;
	v->warning = nullptr;
	bool ok = xmlValidateDocument(v, doc) == 1;
	xmlFreeValidCtxt(v);
	return ok;
}

static XMLNode*
parse_document(const std::string* text, const std::string& filename, bool validate, std::string& message)
{
	static std::once_flag init_once;
	std::call_once(init_once, [] { xmlInitParser(); });

	xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
	if (!ctxt) {
		message = "out of memory";
		return nullptr;
	}
	if (ctxt->sax) {
		ctxt->sax->serror = collect_errors;
		ctxt->sax->entityDecl = refuse_entity_declaration;
		ctxt->sax->startElementNs = start_element;
	}
	ParseState state;
	state.validate = validate;
	ctxt->_private = &state;
	int options = parse_options;
	xmlDocPtr doc;
	if (text) {
		doc = xmlCtxtReadMemory(ctxt, text->data(), static_cast<int>(text->size()), filename.empty() ? nullptr : filename.c_str(),
		                        nullptr, options);
	} else {
		doc = xmlCtxtReadFile(ctxt, filename.c_str(), nullptr, options);
	}

	XMLNode* root = nullptr;
	message = state.message;
	if (!doc || state.refused) {
		if (message.empty()) {
			message = "not a well-formed document";
		}
	} else if (declares_entities(doc)) {
		message = "documents that declare entities or external definitions are not accepted";
	} else if (validate && !(doc->intSubset && !doc->intSubset->ExternalID && !doc->intSubset->SystemID)) {
		message = "the document must carry its definition (DTD) inside itself to be checked";
	} else if (validate && !validate_document(doc, message)) {
		if (message.empty()) {
			message = "the document does not match its definition";
		}
	} else {
		xmlNodePtr r = xmlDocGetRootElement(doc);
		if (!r) {
			message = "the document has no root element";
		} else {
			root = convert(r);
		}
	}
	if (doc) {
		xmlFreeDoc(doc);
	}
	xmlFreeParserCtxt(ctxt);
	return root;
}

bool
XMLTree::read_internal(bool validate)
{
	std::string message;
	if (_filename.empty()) {
		ZELT::error << "XML: no file name given to read" << endmsg;
		return false;
	}
	if (!is_regular_file(_filename)) {
		ZELT::error << string_compose("XML: cannot read %1: no such file", _filename) << endmsg;
		return false;
	}
	if (validate) {
		/* the DTD must be inside the document: make sure nothing is ever loaded */
		std::string text;
		if (!read_file(_filename, text)) {
			ZELT::error << string_compose("XML: cannot read %1", _filename) << endmsg;
			return false;
		}
		XMLNode* r = parse_document(&text, _filename, true, message);
		if (!r) {
			ZELT::error << string_compose("XML: %1: %2", _filename, message) << endmsg;
			return false;
		}
		set_root(r);
		return true;
	}
	XMLNode* r = parse_document(nullptr, _filename, false, message);
	if (!r) {
		ZELT::error << string_compose("XML: %1: %2", _filename, message) << endmsg;
		return false;
	}
	set_root(r);
	return true;
}

bool
XMLTree::read_buffer(const std::string& text)
{
	std::string message;
	if (!read_buffer(text, message)) {
		ZELT::error << string_compose("XML: %1", message) << endmsg;
		return false;
	}
	return true;
}

bool
XMLTree::read_buffer(const std::string& text, std::string& error)
{
	XMLNode* r = parse_document(&text, std::string(), false, error);
	if (!r) {
		return false;
	}
	error.clear();
	_filename.clear();
	set_root(r);
	return true;
}

static xmlDocPtr
make_doc(const XMLNode* root)
{
	xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
	if (root) {
		writenode(doc, root, doc->children, true);
	}
	return doc;
}

std::string
XMLTree::write_buffer() const
{
	xmlDocPtr doc = make_doc(_root);
	xmlChar* buf = nullptr;
	int size = 0;
	xmlDocDumpFormatMemoryEnc(doc, &buf, &size, "UTF-8", 1);
	std::string s;
	if (buf) {
		s.assign(reinterpret_cast<const char*>(buf), static_cast<size_t>(size));
		xmlFree(buf);
	}
	xmlFreeDoc(doc);
	return s;
}

bool
XMLTree::write() const
{
	if (_filename.empty()) {
		ZELT::error << "XML: no file name given to write" << endmsg;
		return false;
	}
	if (!_root) {
		ZELT::error << string_compose("XML: nothing to write to %1", _filename) << endmsg;
		return false;
	}
	if (_compression == 0) {
		return write_file_atomically(_filename, write_buffer());
	}
	/* compressed: libxml2 writes the temporary file, which then replaces the target */
	std::string tmp = _filename + ".tmp-XXXXXX";
	std::vector<char> tmpl(tmp.begin(), tmp.end());
	tmpl.push_back('\0');
	int fd = ::mkstemp(tmpl.data());
	if (fd < 0) {
		ZELT::error << string_compose("XML: cannot write %1: %2", _filename, strerror(errno)) << endmsg;
		return false;
	}
	::close(fd);
	tmp = tmpl.data();
	xmlDocPtr doc = make_doc(_root);
	xmlSetDocCompressMode(doc, _compression);
	int r = xmlSaveFormatFileEnc(tmp.c_str(), doc, "UTF-8", 1);
	xmlFreeDoc(doc);
	if (r < 0 || ::rename(tmp.c_str(), _filename.c_str()) != 0) {
		ZELT::error << string_compose("XML: cannot write %1", _filename) << endmsg;
		::unlink(tmp.c_str());
		return false;
	}
	return true;
}

void
XMLTree::debug(std::ostream& os) const
{
	if (_root) {
		_root->dump(os);
	}
}

#pragma once

/* XML documents: XMLNode (an element or a text node, with properties and children) and
 * XMLTree (reading and writing whole documents through libxml2).
 *
 * Parsing never loads external entities or DTDs and never touches the network; a document
 * that declares entities is refused as soon as the declaration is read, and one that nests
 * elements deeper than 256 levels is refused too.
 */

#include <cstdint>
#include <iosfwd>
#include <list>
#include <string>
#include <vector>

#include "zelt/string_convert.h"

namespace ZELT {
class ID;
}

class XMLNode;

class XMLProperty
{
public:
	XMLProperty(const std::string& name, const std::string& value = std::string());

	const std::string& name() const { return _name; }
	const std::string& value() const { return _value; }
	void set_value(const std::string& v) { _value = v; }

private:
	std::string _name;
	std::string _value;
};

typedef std::vector<XMLNode*> XMLNodeList;
typedef XMLNodeList::iterator XMLNodeIterator;
typedef XMLNodeList::const_iterator XMLNodeConstIterator;
typedef std::vector<XMLProperty*> XMLPropertyList;
typedef XMLPropertyList::iterator XMLPropertyIterator;
typedef XMLPropertyList::const_iterator XMLPropertyConstIterator;

/** An element (with a name, properties in insertion order and children) or a text node
 *  (`is_content()`, its text in `content()`). A node owns its children; copying is deep. */
class XMLNode
{
public:
	explicit XMLNode(const std::string& name);
	XMLNode(const std::string& name, const std::string& content);
	XMLNode(const XMLNode& other);
	XMLNode& operator=(const XMLNode& other);
	~XMLNode();

	/** Same name, content, properties (in order) and children (recursively). */
	bool operator==(const XMLNode& other) const;
	bool operator!=(const XMLNode& other) const { return !(*this == other); }

	const std::string& name() const { return _name; }
	void set_name(const std::string& n) { _name = n; }

	bool is_content() const { return _is_content; }
	/** Text of a text node; for an element, the text of its text children, joined. */
	std::string content() const;
	/** Makes this a text node holding @p c when it has no element children; for an
	 *  element, replaces its text children by one holding @p c. */
	const std::string& set_content(const std::string& c);
	/** Appends a text child. */
	XMLNode* add_content(const std::string& c = std::string());

	/* children */
	const XMLNodeList& children() const { return _children; }
	/** The children called @p name (all children when @p name is empty), in order. */
	XMLNodeList children(const std::string& name) const;
	/** The first child called @p name, or null. */
	XMLNode* child(const char* name) const;
	XMLNode* child(const std::string& name) const { return child(name.c_str()); }

	/** A new child element called @p name, owned by this node. */
	XMLNode* add_child(const char* name);
	XMLNode* add_child(const std::string& name) { return add_child(name.c_str()); }
	/** Takes ownership of @p n and appends it. */
	XMLNode* add_child_nocopy(XMLNode& n);
	/** Appends a deep copy of @p n. */
	XMLNode* add_child_copy(const XMLNode& n);

	/** Removes (without deleting) the children called @p name; the caller takes them over. */
	void remove_nodes(const std::string& name);
	/** Removes and deletes the children called @p name. */
	void remove_nodes_and_delete(const std::string& name);
	/** Removes and deletes the children whose property @p prop has the value @p value. */
	void remove_nodes_and_delete(const std::string& prop, const std::string& value);
	/** Removes and deletes the first child called @p name whose @p prop is @p value. */
	void remove_node_and_delete(const std::string& name, const std::string& prop, const std::string& value);
	/** Removes and deletes @p n if it is a child of this node; false when it is not. */
	bool remove_child_and_delete(XMLNode* n);
	void clear_children();

	/* properties */
	const XMLPropertyList& properties() const { return _proplist; }
	XMLProperty const* property(const char* name) const;
	XMLProperty const* property(const std::string& name) const { return property(name.c_str()); }
	XMLProperty* property(const char* name);
	XMLProperty* property(const std::string& name) { return property(name.c_str()); }
	bool has_property(const char* name) const { return property(name) != nullptr; }
	bool has_property_with_value(const std::string& name, const std::string& value) const;

	/** Sets (adds or replaces) property @p name to @p value. Returns false only for an
	 *  empty name. */
	bool set_property(const char* name, const std::string& value);
	bool set_property(const char* name, const char* value) { return set_property(name, std::string(value ? value : "")); }
	/** Any value with a text form (numbers, bool, enumerations, ID, ...). */
	template <typename T>
	bool set_property(const char* name, const T& value)
	{
		return set_property(name, ZELT::to_string(value));
	}
	bool set_property(const std::string& name, const std::string& value) { return set_property(name.c_str(), value); }
	template <typename T>
	bool set_property(const std::string& name, const T& value)
	{
		return set_property(name.c_str(), ZELT::to_string(value));
	}

	/** Appends property @p name without looking for one of that name first: for readers
	 *  that know their names are unique (a parsed element), where set_property would cost
	 *  the square of the count. */
	void append_new_property(const char* name, const std::string& value);

	/** Reads property @p name into @p value. False (and @p value untouched) when the
	 *  property is missing or its text does not convert. */
	bool get_property(const char* name, std::string& value) const;
	template <typename T>
	bool get_property(const char* name, T& value) const
	{
		const XMLProperty* p = property(name);
		if (!p) {
			return false;
		}
		/* plain values start from zero (the caller's may be unset); others from a copy,
		 * so that types without a default constructor work */
		if constexpr (std::is_arithmetic<T>::value || std::is_enum<T>::value) {
			T tmp{};
			if (!ZELT::string_to(p->value(), tmp)) {
				return false;
			}
			value = tmp;
		} else {
			T tmp(value);
			if (!ZELT::string_to(p->value(), tmp)) {
				return false;
			}
			value = tmp;
		}
		return true;
	}
	template <typename T>
	bool get_property(const std::string& name, T& value) const
	{
		return get_property(name.c_str(), value);
	}

	/** Value of property @p name, or the empty string. */
	std::string attribute_value(const char* name) const;

	void remove_property(const std::string& name);
	void remove_property_recursively(const std::string& name);
	void remove_all_properties();

	/** Writes an indented, human readable form (for debugging). */
	void dump(std::ostream& os, const std::string& indent = std::string()) const;

private:
	void copy_from(const XMLNode& other);
	void clear_lists();

	std::string _name;
	bool _is_content;
	std::string _content;
	XMLNodeList _children;
	XMLPropertyList _proplist;
};

/** A whole document. Reading failures (missing file, malformed text, entity declarations)
 *  are reported on ZELT::error and leave the tree's previous root in place. */
class XMLTree
{
public:
	XMLTree();
	explicit XMLTree(const std::string& filename);
	/** Takes ownership of @p root. */
	explicit XMLTree(XMLNode* root);
	XMLTree(const XMLTree&);
	XMLTree& operator=(const XMLTree&);
	~XMLTree();

	XMLNode* root() const { return _root; }
	/** Replaces the root by @p n (owned from now on; null drops it). */
	XMLNode* set_root(XMLNode* n);

	const std::string& filename() const { return _filename; }
	const std::string& set_filename(const std::string& fn);

	/** zlib compression level for writing (0 = none). */
	int compression() const { return _compression; }
	void set_compression(int c);

	/** Reads the file set with set_filename (or @p fn). Returns false on failure. */
	bool read() { return read_internal(false); }
	bool read(const std::string& fn)
	{
		set_filename(fn);
		return read_internal(false);
	}
	/** Reads and validates against the document's DTD; the DTD must be inside the
	 *  document (an internal subset), nothing is ever fetched. */
	bool read_and_validate() { return read_internal(true); }
	/** Parses a document held in memory. */
	bool read_buffer(const std::string& text);
	/** The same, telling the caller alone what is wrong ("line 614: ..."): nothing is
	 *  logged, for a reader that says it once in words of its own. */
	bool read_buffer(const std::string& text, std::string& error);

	/** Writes to the file set with set_filename (or @p fn). Returns false on failure. */
	bool write() const;
	bool write(const std::string& fn)
	{
		set_filename(fn);
		return write();
	}
	/** The document as text (UTF-8, with the XML declaration). */
	std::string write_buffer() const;

	void debug(std::ostream& os) const;

private:
	bool read_internal(bool validate);

	std::string _filename;
	XMLNode* _root;
	int _compression;
};

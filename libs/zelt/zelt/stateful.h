#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "zelt/destructible.h"
#include "zelt/id.h"
#include "zelt/properties.h"
#include "zelt/signals.h"
#include "zelt/xml.h"

namespace ZELT {

class Command;

/** An object with an identity, an XML state, typed properties with change tracking, and a
 *  slot for "extra" XML that other parts of the program store with it.
 *
 *  Property changes are announced through `PropertyChanged` by `send_change()`; between
 *  `suspend_property_changes()` and the matching `resume_property_changes()` they are
 *  collected and announced once at the end. (Both nest.)
 */
class Stateful
{
public:
	Stateful();
	virtual ~Stateful();

	Stateful(const Stateful&) = delete;
	Stateful& operator=(const Stateful&) = delete;

	/** A newly allocated node that the caller owns. */
	virtual XMLNode& get_state() const = 0;
	virtual int set_state(const XMLNode& node, int version) = 0;

	/* identity */
	const ID& id() const { return _id; }
	/** Reads the "id" property of @p node (or, while ID regeneration is on in this thread,
	 *  gives the object a new ID). Returns false when the node has no usable id. */
	bool set_id(const XMLNode& node);
	void set_id(const std::string& text);
	void reset_id() { _id.reset(); }

	/* extra XML */
	/** Takes ownership of @p node and keeps it under the extra-XML root, replacing a node
	 *  of the same name. */
	void add_extra_xml(XMLNode& node);
	/** The kept node called @p name, or null (or a new empty one with @p add_if_missing). */
	XMLNode* extra_xml(const std::string& name, bool add_if_missing = false);
	/** Keeps a copy of the child "Extra" of @p node (replacing what was kept). */
	void save_extra_xml(const XMLNode& node);
	/** The extra-XML root ("Extra"), or null. */
	const XMLNode* extra_xml_root() const { return _extra_xml; }

	/* properties */
	void add_property(PropertyBase& p);
	const OwnedPropertyList& properties() const { return *_properties; }

	/** Forgets the remembered values of all properties. */
	virtual void clear_changes();
	/** For objects that own other stateful objects: clear theirs. */
	virtual void clear_owned_changes();
	bool changed() const;
	/** The (old, new) pairs of the properties changed since clear_changes(); caller owns. */
	PropertyList* get_changes_as_properties(Command* cmd) const;
	/** Commands for the changes of owned objects (added to @p cmds; caller owns them). */
	virtual void rdiff(std::vector<Command*>& cmds) const;

	/** Applies the current values of @p changes to the matching own properties and
	 *  announces the ids that changed (see apply_change). Returns them. */
	virtual PropertyChange apply_changes(const PropertyList& changes);

	/* announcing changes */
	Signal<void(const PropertyChange&)> PropertyChanged;

	virtual void suspend_property_changes();
	virtual void resume_property_changes();
	bool property_changes_suspended() const { return _stateful_frozen.load() > 0; }

	/* versions of the saved state */
	static int current_state_version;
	/** The version of the state being loaded (set by the loader). */
	static int loading_state_version;

	/** While on (in the calling thread), set_id() gives objects new IDs instead of the
	 *  saved ones: used to make copies of objects from their state. */
	static void set_regenerate_xml_and_string_ids_in_this_thread(bool yn);
	static bool regenerate_xml_or_string_ids();

protected:
	/** Sets every registered property that @p node carries; returns those that changed
	 *  (without announcing them). */
	PropertyChange set_values(const XMLNode& node);
	/** Takes the values of @p values for the matching registered properties (construction
	 *  from a property list); returns those that changed, without announcing them. */
	PropertyChange set_values(const PropertyList& values);
	/** Writes every registered property as a property of @p node. */
	void add_properties(XMLNode& node) const;

	/** Announces @p what now, or later when changes are suspended. */
	void send_change(const PropertyChange& what);

	/** Applies one property's current value; returns true when it changed something.
	 *  The default finds the own property of the same id and takes the value. */
	virtual bool apply_change(const PropertyBase& p);

	/** Called at the end of a suspension, before the collected changes are announced. */
	virtual void mid_thaw(const PropertyChange&) {}

	/** "Instant" state: small XML nodes kept in the file "instant.xml" of a folder and
	 *  rewritten at every change. add_instant_xml keeps a copy of @p node (replacing a
	 *  node of the same name) and, with a folder given, writes the file (through a
	 *  temporary file). instant_xml reads the file on first use; null when absent. */
	void add_instant_xml(const XMLNode& node, const std::string& directory_path);
	XMLNode* instant_xml(const std::string& name, const std::string& directory_path);

	XMLNode* _extra_xml;
	XMLNode* _instant_xml;
	mutable std::mutex _lock;
	PropertyChange _pending_changed;
	OwnedPropertyList* _properties;

private:
	ID _id;
	std::atomic<int> _stateful_frozen;
};

/** A Stateful that also announces its destruction. */
class StatefulDestructible : public Stateful, public Destructible
{
};

} // namespace ZELT

#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "zelt/command.h"
#include "zelt/destructible.h"
#include "zelt/stateful.h"
#include "zelt/xml.h"

namespace ZELT {

/** Reaches the object of a memento command (overridable for objects found in other ways
 *  than by reference, e.g. when reading a history back). */
template <typename T>
class MementoCommandBinder : public Destructible
{
public:
	virtual T* get() const = 0;
	virtual std::string type_name() const { return typeid(T).name(); }
	/** Adds what identifies the object to @p node. */
	virtual void add_state(XMLNode* node) = 0;
};

/** Binds to an object by reference. When the object is Destructible, its destruction
 *  drops the binder (and so the command). */
template <typename T>
class SimpleMementoCommandBinder : public MementoCommandBinder<T>
{
public:
	explicit SimpleMementoCommandBinder(T& obj) : _object(&obj)
	{
		if constexpr (std::is_base_of<Destructible, T>::value) {
			static_cast<Destructible&>(obj).Destroyed.connect_same_thread(_object_death, [this] { object_died(); });
		}
	}
	T* get() const override { return _object; }
	void add_state(XMLNode* node) override
	{
		if constexpr (std::is_base_of<Stateful, T>::value) {
			node->set_property("obj-id", static_cast<const Stateful*>(_object)->id().to_s());
		}
	}

private:
	void object_died()
	{
		_object = nullptr;
		_object_death.disconnect();
		this->drop_references();
	}
	T* _object;
	ScopedConnection _object_death;
};

/** Undo and redo by restoring a saved XML state of an object (`set_state`).
 *  Either of @p before and @p after may be null (nothing happens in that direction).
 *  Owns both nodes. */
template <typename T>
class MementoCommand : public Command
{
public:
	MementoCommand(T& obj, XMLNode* before, XMLNode* after)
	    : MementoCommand(new SimpleMementoCommandBinder<T>(obj), before, after)
	{
	}

	/** Takes ownership of @p binder. */
	MementoCommand(MementoCommandBinder<T>* binder, XMLNode* before, XMLNode* after)
	    : _binder(binder), _before(before), _after(after)
	{
		_binder->DropReferences.connect_same_thread(*this, [this] { binder_dying(); });
	}

	~MementoCommand() override
	{
		drop_connections();
		delete _before;
		delete _after;
	}

	void operator()() override
	{
		T* obj = _binder ? _binder->get() : nullptr;
		if (_after && obj) {
			obj->set_state(*_after, Stateful::current_state_version);
		}
	}

	void undo() override
	{
		T* obj = _binder ? _binder->get() : nullptr;
		if (_before && obj) {
			obj->set_state(*_before, Stateful::current_state_version);
		}
	}

	XMLNode& get_state() const override
	{
		std::string name;
		if (_before && _after) {
			name = "MementoCommand";
		} else if (_before) {
			name = "MementoUndoCommand";
		} else {
			name = "MementoRedoCommand";
		}
		XMLNode* node = new XMLNode(name);
		if (_binder) {
			_binder->add_state(node);
			node->set_property("type-name", _binder->type_name());
		}
		if (_before) {
			node->add_child_copy(*_before);
		}
		if (_after) {
			node->add_child_copy(*_after);
		}
		return *node;
	}

	XMLNode* before() const { return _before; }
	XMLNode* after() const { return _after; }

private:
	void binder_dying()
	{
		/* the object is gone: this command can do nothing more */
		drop_references();
	}

	std::unique_ptr<MementoCommandBinder<T>> _binder;
	XMLNode* _before;
	XMLNode* _after;
};

} // namespace ZELT

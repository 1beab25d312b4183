#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "zelt/signals.h"
#include "zelt/stateful.h"

namespace ZELT {

/** Something with a value that a user or a control surface can set: a gain, a mute, a
 *  plug-in parameter. Subclasses say how the value is kept (`set_value`, `get_value`)
 *  and how it maps to an interface position 0…1 (`internal_to_interface`,
 *  `interface_to_internal`; linear between lower() and upper() by default).
 *
 *  Make them with std::make_shared (or a std::shared_ptr that owns them), so that
 *  `shared_from_this()` works.
 */
class Controllable : public StatefulDestructible, public std::enable_shared_from_this<Controllable>
{
public:
	enum Flag {
		Toggle = 0x01,
		GainLike = 0x02,
		RealTime = 0x04,
		NotAutomatable = 0x08,
		InlineControl = 0x10,
		HiddenControl = 0x20,
	};

	/** How a change reaches the group (route group, VCA) of the control. */
	enum GroupControlDisposition {
		InverseGroup = 0, ///< the group follows if the control's group is not active, and the other way round
		NoGroup = 1,      ///< this control only
		UseGroup = 2,     ///< the control's group follows
		ForGroup = 3,     ///< the change comes from the group itself
	};

	explicit Controllable(const std::string& name, Flag f = Flag(0));
	~Controllable() override;

	virtual void set_value(double value, GroupControlDisposition gcd) = 0;
	virtual double get_value() const = 0;
	/** The value to write into saved state. */
	virtual double get_save_value() const { return get_value(); }

	virtual double lower() const { return 0.0; }
	virtual double upper() const { return 1.0; }
	virtual double normal() const { return 0.0; }

	/** Maps a value to 0…1 (and back). */
	virtual double internal_to_interface(double value, bool rotary = false) const;
	virtual double interface_to_internal(double fraction, bool rotary = false) const;

	/** The current value as an interface position. */
	virtual float get_interface(bool rotary = false) const;
	/** Sets the value from an interface position (clamped to 0…1). */
	virtual void set_interface(float fraction, bool rotary = false, GroupControlDisposition gcd = NoGroup);

	/** The value as a user reads it ("-6.0 dB" for a gain; the number by default). */
	virtual std::string get_user_string() const;

	const std::string& name() const { return _name; }
	virtual bool set_name(const std::string& n);

	Flag flags() const { return _flags; }
	void set_flags(Flag f);
	void set_flag(Flag f);
	void clear_flag(Flag f);
	bool is_toggle() const { return _flags & Toggle; }
	bool is_gain_like() const { return _flags & GainLike; }

	bool touching() const { return _touching; }
	void set_touching(bool yn) { _touching = yn; }

	/** "Controllable" with "name", "id", "flags" and "value". */
	XMLNode& get_state() const override;
	/** Reads name, id and flags; a subclass sets the value (see `get_save_value`). */
	int set_state(const XMLNode& node, int version) override;

	/** Emitted by subclasses when the value changed: (whether to tell a surface, how). */
	Signal<void(bool, GroupControlDisposition)> Changed;
	Signal<void()> LearningFinished;

	static Signal<void(std::weak_ptr<Controllable>)> StartLearning;
	static Signal<void(std::weak_ptr<Controllable>)> StopLearning;
	/** The GUI widget under the pointer shows this control (empty when none). */
	static Signal<void(std::weak_ptr<Controllable>)> GUIFocusChanged;
	/** A control was touched (by a surface or the GUI). */
	static Signal<void(std::weak_ptr<Controllable>)> ControlTouched;

	/** The living controllable with @p id, if any. */
	static std::shared_ptr<Controllable> by_id(const ID& id);
	/** The living controllables. */
	static std::set<Controllable*> registered_controllables();

protected:
	std::string _name;

private:
	Flag _flags;
	bool _touching;
	static std::mutex _registry_lock;
	static std::set<Controllable*> _registry;
};

inline Controllable::Flag operator|(Controllable::Flag a, Controllable::Flag b)
{
	return static_cast<Controllable::Flag>(static_cast<int>(a) | static_cast<int>(b));
}

} // namespace ZELT

#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

/* Collects what the message channels say while it lives. */
class MessageCatcher : public ZELT::Receiver
{
public:
	MessageCatcher()
	{
		listen_to(ZELT::error);
		listen_to(ZELT::warning);
		listen_to(ZELT::info);
	}
	~MessageCatcher() override { hangup(); }

	std::vector<std::string> errors, warnings, infos;

	bool said(const std::string& part) const
	{
		for (auto const* l : {&errors, &warnings, &infos}) {
			for (auto const& m : *l) {
				if (m.find(part) != std::string::npos) {
					return true;
				}
			}
		}
		return false;
	}

protected:
	void receive(ZELT::Transmitter::Channel c, const char* text) override
	{
		switch (c) {
			case ZELT::Transmitter::Error: errors.push_back(text); break;
			case ZELT::Transmitter::Warning: warnings.push_back(text); break;
			default: infos.push_back(text); break;
		}
	}
};

/* A folder of its own for a test, removed afterwards. A death test run in a
 * program of its own (the "threadsafe" style) runs the test again there up
 * to the statement, and ends without removing what it made: there, its
 * folders go inside the newest folder of the program that started it. */
class TempDir
{
public:
	TempDir()
	    : _death_test(!GTEST_FLAG_GET(internal_run_death_test).empty())
	    , _path(ZELT::make_temporary_directory("zelt-test", _death_test ? within() : std::string()))
	{
		if (!_death_test && !_path.empty()) {
			const char* was = getenv(parent_dir);
			_had_parent = was != nullptr;
			_parent = was ? was : "";
			setenv(parent_dir, _path.c_str(), 1);
		}
	}
	~TempDir()
	{
		ZELT::remove_directory(_path);
		if (!_death_test && !_path.empty()) {
			if (_had_parent) {
				setenv(parent_dir, _parent.c_str(), 1);
			} else {
				unsetenv(parent_dir);
			}
		}
	}
	TempDir(TempDir const&) = delete;
	TempDir& operator=(TempDir const&) = delete;
	const std::string& path() const { return _path; }
	std::string file(const std::string& name) const { return ZELT::build_path(_path, name); }

private:
	/* names the newest folder to the death tests' programs */
	static constexpr const char* parent_dir = "ZELT_TEST_PARENT_DIR";
	const bool _death_test;
	const std::string _path;
	bool _had_parent = false;
	std::string _parent;

	/* the folder of the program that started this death test's (empty: the
	 * temporary folder) */
	static std::string within()
	{
		const char* p = getenv(parent_dir);
		return p && ZELT::is_directory(p) ? std::string(p) : std::string();
	}
};
